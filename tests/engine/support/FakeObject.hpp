/*
 * Stands in for game objects and event objects, so engine code can be driven without a real scene.
 * A test fills the public fields, hands the object over, and then reads the order of calls from
 * the shared log or looks at the fields that changed. Operations go through call(), which checks
 * the object's own set, logs, and then may throw or run a hook. Numbers and texts live in two maps
 * whose keys decide which members exist.
 */
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/EventObject.hpp"
#include "engine/GameObject.hpp"

namespace torvane::testing {

using Log = std::vector<std::string>;

inline const char* opName(Operation op)
{
    switch (op) {
    case Operation::Init: return "Init";
    case Operation::Play: return "Play";
    case Operation::Pause: return "Pause";
    case Operation::Stop: return "Stop";
    case Operation::Remove: return "Remove";
    case Operation::clean: return "clean";
    case Operation::dispose: return "dispose";
    case Operation::AddToScene: return "AddToScene";
    case Operation::RemoveFromScene: return "RemoveFromScene";
    }
    return "?";
}

// A game object with just the members a test gives it; calls go to the shared log as
// "<name>.<operation>".
class FakeObject : public GameObject {
public:
    FakeObject(Log* log, std::string name, std::set<Operation> ops = {})
        : log_(log), name_(std::move(name)), ops_(std::move(ops))
    {}

    // Not owned, so the log must outlive the object. Null turns logging off, while the throw and
    // the hook in call() still work.
    Log* log_;

    std::string_view className() const override { return className_; }
    std::optional<int> id() const override { return id_; }
    std::string name() const override
    {
        // A "name" text takes over from name_ here, but the object's own log lines keep using
        // name_, so a rename through setText does not change their prefix.
        auto it = texts.find("name");
        return it == texts.end() ? name_ : it->second;
    }
    std::string guid() const override { return guid_; }
    std::optional<std::string> level() const override { return level_; }
    void setLevel(const std::string& level) override { level_ = level; }
    bool hasMember(std::string_view name) const override
    {
        return props.contains(std::string(name)) || texts.contains(std::string(name));
    }
    std::string textOf(std::string_view name) const override
    {
        auto it = texts.find(std::string(name));
        return it == texts.end() ? std::string() : it->second;
    }
    void setText(std::string_view name, const std::string& value) override
    {
        // Only a text already in the map can be set; other names are dropped, so a setter never
        // adds a member that hasMember() would report.
        if (auto it = texts.find(std::string(name)); it != texts.end()) {
            it->second = value;
        }
    }
    void invoke(std::string_view method) override
    {
        // Unlike call(), this has no check against ops_: any method name is logged.
        if (log_) {
            log_->push_back(name_ + "." + std::string(method));
        }
    }
    bool has(Operation op) const override { return ops_.contains(op); }
    void call(Operation op) override
    {
        // An operation outside ops_ leaves no log line and never reaches onCall.
        if (!has(op)) {
            return;
        }
        if (log_) {
            log_->push_back(name_ + "." + opName(op));
        }
        // The log line is already written, so a test sees the failed clean as well; the throw
        // skips onCall.
        if (op == Operation::clean && throwOnClean) {
            throw std::runtime_error("clean failed");
        }
        if (onCall) {
            onCall(op);
        }
    }
    std::vector<GameObjectPtr> children() const override { return children_; }
    bool canHoldChildren() const override { return holdsChildren; }
    void addChild(const GameObjectPtr& child) override { children_.push_back(child); }
    // Raises a flag only; no parent's children_ list is touched.
    void detachFromParent() override { detached = true; }
    bool hasCollisionBody() const override { return body; }
    bool hasProperty(std::string_view name) const override { return props.contains(std::string(name)); }
    double getNumber(std::string_view name) const override
    {
        auto it = props.find(std::string(name));
        // A missing property also reads as 0.0; hasProperty() tells it from a stored zero.
        return it == props.end() ? 0.0 : it->second;
    }
    void setNumber(std::string_view name, double value) override
    {
        // As a script setter: unknown members and NaN are ignored.
        auto it = props.find(std::string(name));
        if (it != props.end() && value == value) {
            it->second = value;
        }
    }
    std::optional<ScaledExtents> scaledExtents() const override { return extents; }
    OverlayRegistry* layer() const override { return layer_; }
    bool hasVisible() const override { return true; }
    void setVisible(bool v) override { visible = v; }

    std::string className_ = "MyMesh";
    std::optional<int> id_;
    std::string name_;
    std::string guid_;
    std::optional<std::string> level_;
    std::set<Operation> ops_;
    std::vector<GameObjectPtr> children_;
    std::map<std::string, double> props;
    std::map<std::string, std::string> texts;
    std::optional<ScaledExtents> extents;
    OverlayRegistry* layer_ = nullptr;
    bool holdsChildren = false;
    bool detached = false;
    bool body = false;
    bool visible = true;
    bool throwOnClean = false;
    std::function<void(Operation)> onCall;
};

// An event object that counts its calls and may run a hook.
class FakeEvent : public EventObject {
public:
    void event(const js::Value*) override
    {
        // Counted before the hook runs, so a hook that reads calls sees the present call included,
        // and one that throws is still counted.
        ++calls;
        if (hook) {
            hook();
        }
    }
    int calls = 0;
    std::function<void()> hook;
};

}  // namespace torvane::testing
