#pragma once

#include <memory>

#include "engine/GameObject.hpp"
#include "platform/js/Handle.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/js/Value.hpp"

namespace torvane {

// A game object as the engine sees it, over a script value: a plain script object (a code
// class's model) or the wrapper of a C++ object. Members and optional operations are looked up
// by name, so both read the same. An object made by a factory is owned here.
class ScriptGameObject final : public GameObject {
public:
    explicit ScriptGameObject(js::Value value);
    explicit ScriptGameObject(std::shared_ptr<js::ScriptObject> owned) : owned_(std::move(owned)) {}

    // The script value; for an owned object its wrapper in the current heap.
    js::Value value() const;
    js::ScriptObject* native() const;
    // A wrapper whose C++ object is gone: it has no members and does nothing.
    bool released() const { return wrapsNative_ && !handle_; }

    std::string_view className() const override;
    std::optional<int> id() const override;
    std::string name() const override;
    std::string guid() const override;
    std::optional<std::string> level() const override;
    void setLevel(const std::string& level) override;
    bool hasMember(std::string_view name) const override;
    std::string textOf(std::string_view name) const override { return text(name); }
    void setText(std::string_view name, const std::string& value) override;
    void invoke(std::string_view method) override;
    bool has(Operation op) const override;
    void call(Operation op) override;
    std::vector<std::shared_ptr<GameObject>> children() const override;
    bool canHoldChildren() const override;
    void addChild(const std::shared_ptr<GameObject>& child) override;
    void detachFromParent() override;
    bool hasCollisionBody() const override;
    bool hasProperty(std::string_view name) const override;
    double getNumber(std::string_view name) const override;
    void setNumber(std::string_view name, double value) override;
    std::optional<ScaledExtents> scaledExtents() const override;
    bool hasVisible() const override;
    void setVisible(bool visible) override;
    // The layer of a native 2D object.
    OverlayRegistry* layer() const override;

    static const char* operationName(Operation op);

private:
    std::string text(std::string_view member) const;

    js::Value value_;
    std::shared_ptr<js::ScriptObject> owned_;
    bool wrapsNative_ = false;
    js::ObjectHandle handle_;
};

}  // namespace torvane
