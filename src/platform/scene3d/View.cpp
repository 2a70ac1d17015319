/*
 * Draws a scene through a camera into a rectangle of the surface and turns pointer positions into
 * mesh events. Rendering first syncs the surface size and the lens ratio, then hands over to the
 * renderer. Each pointer call that carries a position goes through hitForPointer, which picks a
 * mesh and settles the out and over events before the caller sends its own. The hovered and
 * pressed meshes are held weakly, so a destroyed mesh counts as none.
 */
#include "platform/scene3d/View.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>

#include "platform/scene3d/Finite.hpp"
#include "platform/scene3d/Renderer.hpp"

namespace torvane::scene3d {

View::View(std::shared_ptr<Node> scene, std::shared_ptr<Camera> camera)
{
    setScene(std::move(scene));
    setCamera(std::move(camera));
}

View::~View() = default;

void View::setScene(std::shared_ptr<Node> scene) { scene_ = scene ? std::move(scene) : std::make_shared<Node>(); }

void View::setCamera(std::shared_ptr<Camera> camera)
{
    camera_ = camera ? std::move(camera) : std::make_shared<Camera>();
    updateAspect();
}

void View::setSurfaceSize(int width, int height)
{
    surfaceWidth_ = std::max(width, 0);
    surfaceHeight_ = std::max(height, 0);
    if (!rectSet_) rect_ = {0, 0, static_cast<float>(surfaceWidth_), static_cast<float>(surfaceHeight_)};
    updateAspect();
}

void View::setRect(const Rect& rect)
{
    // A rectangle with a NaN or infinite part is ignored as a whole and the previous one stays.
    if (!isFinite(rect.x) || !isFinite(rect.y) || !isFinite(rect.width) || !isFinite(rect.height)) return;
    rect_ = {rect.x, rect.y, std::max(rect.width, 0.0f), std::max(rect.height, 0.0f)};
    rectSet_ = true;
    updateAspect();
}

void View::updateAspect()
{
    // An empty rectangle leaves the lens ratio as it was, which avoids a division by zero.
    if (rect_.width > 0 && rect_.height > 0) camera_->lens()->setAspectRatio(rect_.width / rect_.height);
}

void View::render(gfx::Device& device)
{
    if (device.surfaceWidth() != surfaceWidth_ || device.surfaceHeight() != surfaceHeight_)
        setSurfaceSize(device.surfaceWidth(), device.surfaceHeight());
    if (rect_.width <= 0 || rect_.height <= 0) return;
    // The renderer belongs to one device, so drawing to another device replaces it.
    if (!renderer_ || &renderer_->device() != &device) renderer_ = std::make_unique<Renderer>(device);
    // The camera is shared, so other code may have set its lens ratio since the last frame.
    updateAspect();
    // GL counts rows from the bottom of the surface.
    const int height = static_cast<int>(std::lround(rect_.height));
    // On a surface 600 high, a rectangle at y = 100 with height 200 starts 600 - 100 - 200 = 300
    // rows from the bottom.
    const int bottom = surfaceHeight_ - static_cast<int>(std::lround(rect_.y)) - height;
    renderer_->render(
        *scene_, *camera_,
        {static_cast<int>(std::lround(rect_.x)), bottom, static_cast<int>(std::lround(rect_.width)), height});
}

std::string View::renderError() const { return renderer_ ? renderer_->error() : std::string(); }

glm::vec2 View::toNdc(const glm::vec2& screen) const
{
    const float w = rect_.width > 0 ? rect_.width : 1.0f;
    const float h = rect_.height > 0 ? rect_.height : 1.0f;
    // With x = 0 and width 800, screen x = 200 becomes -0.5. The y term is flipped because screen
    // rows grow downward.
    return {(screen.x - rect_.x) / w * 2.0f - 1.0f, 1.0f - (screen.y - rect_.y) / h * 2.0f};
}

Ray View::rayAt(const glm::vec2& screen) const
{
    const glm::vec3 nearPoint = unproject(screen, camera_->lens()->near());
    const glm::vec3 farPoint = unproject(screen, camera_->lens()->far());
    return Ray(nearPoint, glm::normalize(farPoint - nearPoint));
}

glm::vec3 View::unproject(const glm::vec2& screen, float depth) const
{
    const glm::vec2 ndc = toNdc(screen);
    const auto& lens = *camera_->lens();
    const float halfHeight = std::tan(glm::radians(lens.fieldOfView()) / 2.0f);
    // The view looks along +Z. With a 90 degree field of view halfHeight is 1, so a point at the
    // top edge at depth 10 has y = 10.
    const glm::vec3 inView(ndc.x * halfHeight * lens.aspectRatio() * depth, ndc.y * halfHeight * depth, depth);
    return glm::vec3(camera_->scenePose() * glm::vec4(inView, 1.0f));
}

std::optional<PickHit> View::pickAt(const glm::vec2& screen) const
{
    if (!isFinite(screen) || screen.x < rect_.x || screen.y < rect_.y || screen.x >= rect_.x + rect_.width ||
        screen.y >= rect_.y + rect_.height)
        return std::nullopt;
    // The ray starts on the near plane, so the far limit below is measured from there as well.
    const Ray ray = rayAt(screen);
    const glm::mat4 cameraPose = camera_->scenePose();
    auto hit = RayPicker::pick(*scene_, ray, PickScope::MouseEnabledOnly, &cameraPose);
    // What lies beyond the far plane is not on screen, so it cannot be touched.
    if (hit && hit->distance > glm::length(unproject(screen, camera_->lens()->far()) - ray.origin()))
        return std::nullopt;
    return hit;
}

void View::send(PointerEventType type, const PickHit& hit, const glm::vec2& screen, float delta)
{
    PointerEvent e;
    e.type = type;
    e.mesh = hit.mesh.get();
    e.scenePosition = hit.scenePosition;
    e.sceneNormal = hit.sceneNormal;
    e.localPosition = hit.localPosition;
    e.uv = hit.uv;
    e.screen = screen;
    e.delta = delta;
    hit.mesh->dispatchPointerEvent(e);
}

std::optional<PickHit> View::hitForPointer(const glm::vec2& screen)
{
    auto hit = pickAt(screen);
    updateOver(hit, screen);
    return hit;
}

void View::updateOver(const std::optional<PickHit>& hit, const glm::vec2& screen)
{
    const std::shared_ptr<Mesh> old = over_.lock();
    const std::shared_ptr<Mesh> now = hit ? hit->mesh : nullptr;
    if (old == now) return;
    // Stored before the events go out, so a handler that asks for the mesh under the pointer gets
    // the new one.
    over_ = now;
    if (old) {
        // The pointer no longer touches the old mesh, so the hit carries the mesh alone and its
        // other fields keep their defaults.
        PickHit left;
        left.mesh = old;
        send(PointerEventType::MouseOut, left, screen);
    }
    if (now) send(PointerEventType::MouseOver, *hit, screen);
}

void View::pointerMove(const glm::vec2& screen)
{
    if (const auto hit = hitForPointer(screen)) send(PointerEventType::MouseMove, *hit, screen);
}

void View::pointerDown(const glm::vec2& screen)
{
    const auto hit = hitForPointer(screen);
    pressed_ = hit ? hit->mesh : nullptr;
    if (hit) send(PointerEventType::MouseDown, *hit, screen);
}

void View::pointerUp(const glm::vec2& screen)
{
    const auto hit = hitForPointer(screen);
    const std::shared_ptr<Mesh> pressed = pressed_.lock();
    // Cleared before the early return, so a release over empty space also ends the press and a
    // later release cannot become a click.
    pressed_.reset();
    if (!hit) return;
    send(PointerEventType::MouseUp, *hit, screen);
    if (pressed == hit->mesh) send(PointerEventType::Click, *hit, screen);
}

void View::pointerDoubleClick(const glm::vec2& screen)
{
    if (const auto hit = hitForPointer(screen)) send(PointerEventType::DoubleClick, *hit, screen);
}

void View::pointerWheel(const glm::vec2& screen, float delta)
{
    if (const auto hit = hitForPointer(screen))
        send(PointerEventType::MouseWheel, *hit, screen, isFinite(delta) ? delta : 0.0f);
}

void View::pointerLeave() { updateOver(std::nullopt, {}); }

}  // namespace torvane::scene3d
