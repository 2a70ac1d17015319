#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "platform/scene3d/Material.hpp"
#include "platform/scene3d/SubGeometry.hpp"

namespace torvane::scene3d {

// A mesh's view of one sub-geometry: an optional material of its own and a UV scale and offset.
class SubMesh {
public:
    explicit SubMesh(std::shared_ptr<SubGeometry> sub) : subGeometry_(std::move(sub)) {}

    const std::shared_ptr<SubGeometry>& subGeometry() const { return subGeometry_; }
    // Null means the mesh's own material.
    const std::shared_ptr<Material>& material() const { return material_; }
    void setMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }
    const glm::vec2& uvScale() const { return uvScale_; }
    const glm::vec2& uvOffset() const { return uvOffset_; }
    void setUvScale(const glm::vec2& s);
    void setUvOffset(const glm::vec2& o);
    // Takes material and UV settings, not the sub-geometry.
    void copySettingsFrom(const SubMesh& other);

private:
    std::shared_ptr<SubGeometry> subGeometry_;
    std::shared_ptr<Material> material_;
    glm::vec2 uvScale_{1.0f};
    glm::vec2 uvOffset_{0.0f};
};

}  // namespace torvane::scene3d
