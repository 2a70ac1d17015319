/*
 * Guards the UV settings against non-finite values, keeping the old ones, and copies settings
 * between sub-meshes; the copied material is shared, not cloned.
 */
#include "platform/scene3d/SubMesh.hpp"

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

void SubMesh::setUvScale(const glm::vec2& s)
{
    if (isFinite(s)) uvScale_ = s;
}
void SubMesh::setUvOffset(const glm::vec2& o)
{
    if (isFinite(o)) uvOffset_ = o;
}

void SubMesh::copySettingsFrom(const SubMesh& other)
{
    material_ = other.material_;
    uvScale_ = other.uvScale_;
    uvOffset_ = other.uvOffset_;
}

}  // namespace torvane::scene3d
