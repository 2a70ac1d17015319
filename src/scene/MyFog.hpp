#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/GameObject.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/scene3d/FogMethod.hpp"

namespace torvane {

// The fog of a `fog` command: a fog method that materials pick by name (their `fog` member).
// It is not placed in the scene; `Clean` disposes it, and the materials that carry it stop
// showing it at once and drop it at their next `Init`.
class MyFog : public scene3d::FogMethod, public GameObject, public js::ScriptObject {
public:
    MyFog();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // ---- GameObject
    std::string_view className() const override { return classTable().name(); }
    std::string name() const override { return name_; }
    bool hasMember(std::string_view member) const override { return ScriptObject::hasMember(member); }
    std::string textOf(std::string_view member) const override;
    void setText(std::string_view member, const std::string& value) override;
    bool has(Operation op) const override { return op == Operation::dispose; }
    void call(Operation op) override;
    bool hasProperty(std::string_view member) const override;
    double getNumber(std::string_view member) const override;
    void setNumber(std::string_view member, double value) override;

    void setName(std::string name) { name_ = std::move(name); }
    // Both the fog method's and the script object's.
    void dispose() override { scene3d::FogMethod::dispose(); }

private:
    std::string name_;
};

}  // namespace torvane
