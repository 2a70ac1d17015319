#pragma once

#include <memory>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/gfx/Device.hpp"
#include "platform/scene3d/Camera.hpp"
#include "platform/scene3d/RayPicker.hpp"

namespace torvane::scene3d {

class Renderer;

// A rectangle of the shared surface that shows a scene through a camera, and turns pointer
// input over it into the 3D pointer events of the meshes under the pointer. Screen coordinates
// are surface pixels with the origin at the top left.
class View {
public:
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
    };

    explicit View(std::shared_ptr<Node> scene = nullptr, std::shared_ptr<Camera> camera = nullptr);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const std::shared_ptr<Node>& scene() const { return scene_; }
    // Null gives a fresh empty scene or a fresh camera: a view always has both.
    void setScene(std::shared_ptr<Node> scene);
    const std::shared_ptr<Camera>& camera() const { return camera_; }
    void setCamera(std::shared_ptr<Camera> camera);

    // The surface the view draws into; the rectangle follows it until setRect is called.
    // render() takes the size from the device as well.
    void setSurfaceSize(int width, int height);
    void setRect(const Rect& rect);
    const Rect& rect() const { return rect_; }

    // Draws into the device's surface. No clear, no present: the frame does both.
    void render(gfx::Device& device);
    // Empty unless rendering is impossible (the shading program did not build).
    std::string renderError() const;
    // Null until the first render.
    const Renderer* renderer() const { return renderer_.get(); }
    Renderer* renderer() { return renderer_.get(); }

    // The ray from the camera through a screen point.
    Ray rayAt(const glm::vec2& screen) const;
    // The scene point under a screen point at a distance along the camera's forward axis.
    glm::vec3 unproject(const glm::vec2& screen, float depth) const;
    // The nearest mouse-enabled mesh under a screen point inside the rectangle.
    std::optional<PickHit> pickAt(const glm::vec2& screen) const;

    // Pointer input. Over and out follow the pointer between meshes; a click is a press and a
    // release over the same mesh.
    void pointerMove(const glm::vec2& screen);
    void pointerDown(const glm::vec2& screen);
    void pointerUp(const glm::vec2& screen);
    void pointerDoubleClick(const glm::vec2& screen);
    void pointerWheel(const glm::vec2& screen, float delta);
    // The pointer left the surface: the mesh it was over gets its out event.
    void pointerLeave();
    std::shared_ptr<Mesh> meshUnderPointer() const { return over_.lock(); }

private:
    void updateAspect();
    glm::vec2 toNdc(const glm::vec2& screen) const;
    std::optional<PickHit> hitForPointer(const glm::vec2& screen);
    void updateOver(const std::optional<PickHit>& hit, const glm::vec2& screen);
    static void send(PointerEventType type, const PickHit& hit, const glm::vec2& screen, float delta = 0);

    std::shared_ptr<Node> scene_;
    std::shared_ptr<Camera> camera_;
    Rect rect_;
    bool rectSet_ = false;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    std::unique_ptr<Renderer> renderer_;
    std::weak_ptr<Mesh> over_;
    std::weak_ptr<Mesh> pressed_;
};

}  // namespace torvane::scene3d
