#pragma once

#include <string>
#include <string_view>

#include "engine/GameObject.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/js/Value.hpp"
#include "platform/scene3d/DirectionalLight.hpp"

namespace torvane {

// A scene light from far away, made by the `directionallight` command. Materials, the terrain
// and objects pick it by name and read its kind and `shadowDistance`.
class MyDirectionalLight : public scene3d::DirectionalLight, public GameObject, public js::ScriptObject {
public:
    MyDirectionalLight();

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

    // NaN or 0 is 0; what the holders of the light take as their near-shadow distance.
    double shadowDistance() const { return shadowDistance_; }
    void setShadowDistance(double v);
    // Ambient strength as given (the registry gives point lights 75); the surface shader clamps
    // the lit colour, so a large value shows as full ambient light.
    void setAmbientStrength(double v);

    void Init() override {}
    // Leaves the scene and lets go of what it holds.
    void Remove() override;
    // The editor marker exists only in editing hosts; the player has none to show.
    void OnGizmoAttach() {}
    void OnGizmoDeattach() {}

    void setGuid(std::string guid) { guid_ = std::move(guid); }

    js::Value xmlNode;
    std::string originalGuid;

private:
    std::string guid_;
    double shadowDistance_ = 0.0;
};

}  // namespace torvane
