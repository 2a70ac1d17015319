#pragma once

#include <map>
#include <optional>
#include <string>

namespace torvane::physics {
class Collider;
}
namespace torvane::scene3d {
class Node;
}

namespace torvane {

// What the physics step leaves for a script to read: who touched the object and what its rays
// hit. Each flag stays set until a script reads it. Meshes and containers share it.
class CollisionHits {
public:
    // The shown object behind a body or character, null for one that has none.
    static scene3d::Node* ownerOf(const physics::Collider& collider);
    // The per-player guid of a mesh or container, "" for anything else.
    static std::string playerGuidOf(const scene3d::Node& object);
    static std::string effectedByPlayerGuidOf(const scene3d::Node& object);
    // It or one of its parents is a copy made for another player.
    static bool isMultiplayerInstance(const scene3d::Node& object);

    void mark(const std::string& name)
    {
        collisionHitList[name] = true;
        collisionHit = true;
    }
    // A name's flag, or with none the any-hit flag; read once, then false.
    bool IsCollideObject(const std::optional<std::string>& name);
    // The named flags go; the any-hit flag stays.
    void ResetCollision() { collisionHitList.clear(); }
    // The name of the last ray hit, read once.
    std::optional<std::string> takeRayHitObject();

    std::map<std::string, bool> collisionHitList;
    bool collisionHit = false;
    std::optional<std::string> rayHitObject;
};

}  // namespace torvane
