/*
 * Adapts the engine's view calls to a scene-graph view drawn into a larger surface. Callers give
 * positions relative to the view rectangle, so unproject and copyBackBuffer add the rectangle's
 * corner before they reach the surface. Scene edits work on the direct children of the scene root,
 * and objects that are not scene nodes are passed over.
 */
#include "scene/SceneView.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>

namespace torvane {

SceneView::SceneView(gfx::Device& device, std::shared_ptr<scene3d::Camera> camera)
    : device_(device), view_(nullptr, std::move(camera))
{
    view_.setSurfaceSize(device_.surfaceWidth(), device_.surfaceHeight());
}

void SceneView::render()
{
    view_.render(device_);
    if (const std::string error = view_.renderError(); !error.empty()) {
        throw std::runtime_error(error);
    }
}

int SceneView::width() const { return static_cast<int>(std::lround(view_.rect().width)); }

int SceneView::height() const { return static_cast<int>(std::lround(view_.rect().height)); }

std::optional<glm::vec3> SceneView::unproject(double viewX, double viewY, double depth) const
{
    // The result is checked again below, since finite input can still give a point that is not
    // finite.
    if (!std::isfinite(viewX) || !std::isfinite(viewY) || !std::isfinite(depth)) {
        return std::nullopt;
    }
    const auto& rect = view_.rect();
    const glm::vec3 point = view_.unproject({rect.x + static_cast<float>(viewX), rect.y + static_cast<float>(viewY)},
                                            static_cast<float>(depth));
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
        return std::nullopt;
    }
    return point;
}

bool SceneView::copyBackBuffer(std::vector<std::uint8_t>& pixels)
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0) {
        return false;
    }
    // With a surface 600 high and a view 200 high whose top is at 100, the rows read start at 600
    // - 100 - 200 = 300.
    const int x = static_cast<int>(std::lround(view_.rect().x));
    const int top = static_cast<int>(std::lround(view_.rect().y));
    // GL counts rows from the bottom of the surface.
    const raster::Picture picture = device_.readPixels({x, device_.surfaceHeight() - top - h, w, h});
    const auto bytes = picture.bytes();
    pixels.assign(bytes.begin(), bytes.end());
    return true;
}

bool SceneView::sceneHolds(const GameObject& object) const
{
    const auto* node = dynamic_cast<const scene3d::Node*>(&object);
    // A node nested deeper in the scene gives false: its parent is not the root.
    return node && node->parent() == view_.scene().get();
}

void SceneView::addToScene(const GameObjectPtr& object)
{
    auto node = std::dynamic_pointer_cast<scene3d::Node>(object);
    if (!node) {
        // Plain script objects have nothing to draw.
        spdlog::debug("AddToScene: {} is not a scene object", object ? object->className() : "null");
        return;
    }
    view_.scene()->addChild(node);
}

void SceneView::removeFromScene(const GameObject& object)
{
    if (const auto* node = dynamic_cast<const scene3d::Node*>(&object)) {
        view_.scene()->removeChild(*node);
    }
}

void SceneView::clearScene()
{
    const std::shared_ptr<scene3d::Node> scene = view_.scene();
    while (!scene->children().empty()) {
        // The size is read again on each pass, so the index stays valid as the list shrinks.
        scene->removeChildAt(scene->children().size() - 1);
    }
}

}  // namespace torvane
