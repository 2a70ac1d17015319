#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/Ray.hpp"

namespace torvane::scene3d {

struct PickHit {
    std::shared_ptr<Mesh> mesh;
    float distance = 0.0f;  // along the scene ray
    glm::vec3 scenePosition{0.0f};
    glm::vec3 sceneNormal{0.0f};  // of the face met, facing the ray's origin
    glm::vec3 localPosition{0.0f};
    glm::vec2 uv{0.0f};
    std::size_t subMeshIndex = 0;
    std::size_t triangleIndex = 0;
};

enum class PickScope { MouseEnabledOnly, AllMeshes };

// Finds the nearest mesh triangle along a ray through a scene tree. Invisible subtrees are
// skipped; each mesh is first tested by its bounds, then triangle by triangle.
class RayPicker {
public:
    // With the camera's pose, camera-facing meshes are tested turned as they are drawn.
    static std::optional<PickHit> pick(Node& root, const Ray& sceneRay, PickScope scope = PickScope::MouseEnabledOnly,
                                       const glm::mat4* cameraPose = nullptr);
};

}  // namespace torvane::scene3d
