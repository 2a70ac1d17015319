#pragma once

#include <optional>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace torvane::scene3d {

class Mesh;

enum class PointerEventType { Click, MouseDown, MouseUp, MouseMove, MouseOver, MouseOut, DoubleClick, MouseWheel };

// A pointer event on a mesh, raised by the view's picking.
struct PointerEvent {
    PointerEventType type = PointerEventType::MouseMove;
    Mesh* mesh = nullptr;
    glm::vec3 scenePosition{0.0f};  // where the ray met the mesh
    glm::vec3 sceneNormal{0.0f};    // of the face it met, unit length
    glm::vec3 localPosition{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec2 screen{0.0f};  // surface pixels, origin top left
    float delta = 0.0f;      // wheel steps
};

// "click3d", "mouseDown3d", ... : the names scripts and the engine know the events by.
std::string_view pointerEventName(PointerEventType type);
std::optional<PointerEventType> pointerEventTypeNamed(std::string_view name);

}  // namespace torvane::scene3d
