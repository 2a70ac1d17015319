#pragma once

#include <string>
#include <string_view>

#include "engine/GameObject.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/js/Value.hpp"
#include "platform/scene3d/PointLight.hpp"

namespace torvane {

// A scene light from a point, made by the `pointlight` command; it may follow the camera.
class MyPointLight : public scene3d::PointLight, public GameObject, public js::ScriptObject {
public:
    MyPointLight() = default;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // ---- GameObject
    std::string_view className() const override { return classTable().name(); }
    std::string name() const override { return Node::name(); }
    std::string guid() const override { return guid_; }
    bool hasMember(std::string_view member) const override { return ScriptObject::hasMember(member); }
    std::string textOf(std::string_view member) const override;
    void setText(std::string_view member, const std::string& value) override;
    bool has(Operation op) const override { return op == Operation::Init || op == Operation::Remove; }
    void call(Operation op) override;
    bool hasProperty(std::string_view member) const override;
    double getNumber(std::string_view member) const override;
    void setNumber(std::string_view member, double value) override;

    // Below 1 is 1; the full-strength radius shrinks with it, so the light ends where it says.
    void setFallOffDistance(double v);
    void setRadiusDistance(double v);
    // Ambient strength as given (the registry gives point lights 75); the surface shader clamps
    // the lit colour, so a large value shows as full ambient light.
    void setAmbientStrength(double v);

    // Starts following the camera when asked and the engine runs; one listener however often.
    void Init() override;
    void UpdatePosition();
    void Remove() override;
    void OnGizmoAttach() {}
    void OnGizmoDeattach() {}

    // A plain value: the light's holders read it, the light itself does not.
    double shadowDistance = 0.0;
    bool attachToCamera = false;
    void setGuid(std::string guid) { guid_ = std::move(guid); }

    js::Value xmlNode;
    std::string originalGuid;

private:
    std::string guid_;
};

}  // namespace torvane
