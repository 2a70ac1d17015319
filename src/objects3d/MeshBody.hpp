#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace torvane {

// What a mesh object asks of the physics it carries: a rigid body or a character (ghost object
// and controller). The physics binding implements it; the mesh keeps one through a pointer and
// pushes its transform setters into it, so the shown mesh and the body never disagree.
// Values are display units and degrees.
class MeshBody {
public:
    virtual ~MeshBody() = default;

    // A character moves with the mesh; a rigid body leads and the mesh follows it.
    virtual bool isCharacter() const = 0;
    // A dynamic body (collision on, not static) or a character: either casts shadows by default.
    virtual bool moves() const = 0;

    virtual void setPosition(const glm::vec3& position) = 0;
    virtual void setRotation(const glm::vec3& degrees) = 0;
    // Collision shape and shown mesh alike.
    virtual void setScale(const glm::vec3& scale) = 0;
    // The mesh's whole local transform, after moves along its own axes.
    virtual void setTransform(const glm::mat4& transform) = 0;

    // Back to where the mesh is drawn in the world (a parent moved, or the mesh joined one).
    virtual void follow() = 0;

    // The mesh's shape changed (a child joined it): the body is built again over it.
    virtual void rebuild() = 0;
    // `Init`: back into the world when it is not there, with the stored gravity and velocities.
    virtual void restore() = 0;
    // Out of the world and released; the mesh drops its pointer right after.
    virtual void release() = 0;
};

}  // namespace torvane
