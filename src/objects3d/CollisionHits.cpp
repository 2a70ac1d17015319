#include "objects3d/CollisionHits.hpp"

#include "objects3d/MyMesh.hpp"
#include "objects3d/MyObjectContainer3D.hpp"
#include "platform/physics/Collider.hpp"

namespace torvane {

scene3d::Node* CollisionHits::ownerOf(const physics::Collider& collider)
{
    return static_cast<scene3d::Node*>(collider.user());
}

std::string CollisionHits::playerGuidOf(const scene3d::Node& object)
{
    if (const auto* mesh = dynamic_cast<const MyMesh*>(&object)) {
        return mesh->playerGuid();
    }
    if (const auto* container = dynamic_cast<const MyObjectContainer3D*>(&object)) {
        return container->playerGuid();
    }
    return {};
}

std::string CollisionHits::effectedByPlayerGuidOf(const scene3d::Node& object)
{
    if (const auto* mesh = dynamic_cast<const MyMesh*>(&object)) {
        return mesh->effectedByPlayerGuid;
    }
    if (const auto* container = dynamic_cast<const MyObjectContainer3D*>(&object)) {
        return container->effectedByPlayerGuid;
    }
    return {};
}

bool CollisionHits::isMultiplayerInstance(const scene3d::Node& object)
{
    for (const scene3d::Node* at = &object; at; at = at->parent()) {
        if (const auto* mesh = dynamic_cast<const MyMesh*>(at)) {
            if (mesh->multiPlayerInstance || mesh->originalMultiPlayerInstance) {
                return true;
            }
        } else if (const auto* container = dynamic_cast<const MyObjectContainer3D*>(at)) {
            if (container->multiPlayerInstance || container->originalMultiPlayerInstance) {
                return true;
            }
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
    rayHitObject.reset();
    return name;
}

}  // namespace torvane
