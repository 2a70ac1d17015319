/*
 * Reads the flags that collisions leave, clearing each one as it is read, and finds the scene node
 * behind a physics collider.
 */
#include "objects3d/CollisionHits.hpp"

#include "objects3d/SceneObject3D.hpp"
#include "platform/physics/Collider.hpp"

namespace torvane {

scene3d::Node* CollisionHits::ownerOf(const physics::Collider& collider)
{
    // The cast checks nothing at run time, so the collider's user must have been set as a
    // scene3d::Node*, as MeshCharacter and MeshRigidBody do.
    return static_cast<scene3d::Node*>(collider.user());
}

std::string CollisionHits::playerGuidOf(const scene3d::Node& object)
{
    const auto* shared = dynamic_cast<const SceneObject3D*>(&object);
    return shared ? shared->playerGuid() : std::string();
}

std::string CollisionHits::effectedByPlayerGuidOf(const scene3d::Node& object)
{
    const auto* shared = dynamic_cast<const SceneObject3D*>(&object);
    return shared ? shared->effectedByPlayerGuid : std::string();
}

bool CollisionHits::isMultiplayerInstance(const scene3d::Node& object)
{
    for (const scene3d::Node* at = &object; at; at = at->parent()) {
        const auto* shared = dynamic_cast<const SceneObject3D*>(at);
        if (shared && (shared->multiPlayerInstance || shared->originalMultiPlayerInstance)) {
            return true;
        }
    }
    return false;
}

bool CollisionHits::IsCollideObject(const std::optional<std::string>& name)
{
    if (!name) {
        const bool hit = collisionHit;
        collisionHit = false;
        return hit;
    }
    // The any-hit flag is left alone: after mark("a"), asking for "a" answers true once and asking
    // with no name still answers true once. Using find keeps unknown names out of the map.
    const auto found = collisionHitList.find(*name);
    if (found == collisionHitList.end()) {
        return false;
    }
    const bool hit = found->second;
    found->second = false;
    return hit;
}

std::optional<std::string> CollisionHits::takeRayHitObject()
{
    std::optional<std::string> name = std::move(rayHitObject);
    // A moved-from optional still counts as holding a value, so it is emptied by hand.
    rayHitObject.reset();
    return name;
}

}  // namespace torvane
