#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/services/ViewRenderer.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/scene3d/Camera.hpp"
#include "platform/scene3d/View.hpp"

namespace torvane {

// The engine's 3D view on the scene graph: a scene root that holds what `AddToScene` gives it,
// seen through the scene camera and drawn into the shared surface inside the view rectangle.
// It never clears or presents: the engine's frame does both around it.
class SceneView final : public ViewRenderer {
public:
    SceneView(gfx::Device& device, std::shared_ptr<scene3d::Camera> camera);

    // The rectangle the shell gives the view, in surface pixels from the top left. Until one is
    // given the view covers the whole surface.
    void setRect(const scene3d::View::Rect& rect) { view_.setRect(rect); }
    // Picking and 3D pointer events over the same rectangle and camera.
    scene3d::View& view() { return view_; }

    bool hasSurface() const override { return true; }
    // Throws when nothing can be drawn (no shading program), so the engine counts a failure.
    void render() override;
    int width() const override;
    int height() const override;
    bool copyBackBuffer(std::vector<std::uint8_t>& pixels) override;
    std::optional<glm::vec3> unproject(double viewX, double viewY, double depth) const override;

    bool sceneHolds(const GameObject& object) const override;
    void addToScene(const GameObjectPtr& object) override;
    void removeFromScene(const GameObject& object) override;
    void clearScene() override;

private:
    gfx::Device& device_;
    scene3d::View view_;
};

}  // namespace torvane
