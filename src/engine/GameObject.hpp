#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace torvane {

class OverlayRegistry;

// The optional operations of the script object protocol, by their script names.
enum class Operation { Init, Play, Pause, Stop, Remove, clean, dispose, AddToScene, RemoveFromScene };

// Local extents of an object already multiplied by its scale.
struct ScaledExtents {
    glm::dvec3 min{0.0};
    glm::dvec3 max{0.0};
};

// What the engine reads and calls of a game object. A C++ object answers from its class table,
// a plain script object from its members; either way the engine looks an operation up before
// calling it, so no common base is asked of game objects beyond this view.
class GameObject {
public:
    virtual ~GameObject() = default;

    virtual std::string_view className() const = 0;

    virtual std::optional<int> id() const { return std::nullopt; }
    virtual std::string name() const { return {}; }
    virtual std::string guid() const { return {}; }
    virtual std::optional<std::string> level() const { return std::nullopt; }
    virtual void setLevel(const std::string& /*level*/) {}

    virtual bool hasMember(std::string_view /*name*/) const { return false; }
    virtual std::string textOf(std::string_view /*name*/) const { return {}; }
    virtual void setText(std::string_view /*name*/, const std::string& /*value*/) {}
    // Calls a method without arguments when the object has it ("Reset" of a material record).
    virtual void invoke(std::string_view /*method*/) {}

    virtual bool has(Operation /*op*/) const { return false; }
    virtual void call(Operation /*op*/) {}

    // Display tree: children that carry an id are removed with their parent.
    virtual std::vector<std::shared_ptr<GameObject>> children() const { return {}; }
    virtual bool canHoldChildren() const { return false; }
    virtual void addChild(const std::shared_ptr<GameObject>& /*child*/) {}
    virtual void detachFromParent() {}

    // Set when both `collision` and `body` are set.
    virtual bool hasCollisionBody() const { return false; }

    // Numeric properties by script name: tweens drive them through the setters.
    virtual bool hasProperty(std::string_view /*name*/) const { return false; }
    virtual double getNumber(std::string_view /*name*/) const { return 0.0; }
    virtual void setNumber(std::string_view /*name*/, double /*value*/) {}

    // Null for objects without `scaleX`, or without `bounds` and `minX`.
    virtual std::optional<ScaledExtents> scaledExtents() const { return std::nullopt; }

    // 2D objects: the overlay layer they sit on, if any.
    virtual OverlayRegistry* layer() const { return nullptr; }
    // 2D objects: the scene point in front of the camera under the object, if there is a view.
    virtual std::optional<glm::vec3> pointInScene() const { return std::nullopt; }
    virtual bool hasVisible() const { return false; }
    virtual void setVisible(bool /*visible*/) {}

    // Calls the operation when the object has it; answers whether it did.
    bool callIfPresent(Operation op)
    {
        if (!has(op)) {
            return false;
        }
        call(op);
        return true;
    }
};

using GameObjectPtr = std::shared_ptr<GameObject>;

}  // namespace torvane
