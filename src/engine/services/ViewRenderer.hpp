#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/GameObject.hpp"

namespace torvane {

// The 3D view: its scene, its render into the shared surface and the back-buffer copy.
class ViewRenderer {
public:
    virtual ~ViewRenderer() = default;
    virtual bool hasSurface() const = 0;
    virtual void render() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // RGBA pixels of the back buffer, width x height; false leaves `pixels` untouched.
    virtual bool copyBackBuffer(std::vector<std::uint8_t>& pixels) = 0;
    // The scene point under a point of the view (its pixels, from its top left) at a depth in
    // front of the camera; none where the view has no camera to ask.
    virtual std::optional<glm::vec3> unproject(double /*viewX*/, double /*viewY*/, double /*depth*/) const
    {
        return std::nullopt;
    }

    // Direct children of the 3D scene.
    virtual bool sceneHolds(const GameObject& object) const = 0;
    virtual void addToScene(const GameObjectPtr& object) = 0;
    virtual void removeFromScene(const GameObject& object) = 0;
    // Clean: the scene lets go of everything still in it, so nothing of an earlier run stays drawn
    // or keeps its GPU copies.
    virtual void clearScene() = 0;
};

}  // namespace torvane
