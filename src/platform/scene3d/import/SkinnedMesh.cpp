/*
 * Builds skinned meshes and clones them so that each copy has its own geometry while the read-only
 * skins stay shared.
 */
#include "platform/scene3d/import/SkinnedMesh.hpp"

namespace torvane::scene3d {

SkinnedMesh::SkinnedMesh(std::shared_ptr<Geometry> geometry, std::vector<std::shared_ptr<const Skin>> skins,
                         std::shared_ptr<Material> material)
    : Mesh(std::move(geometry), std::move(material)), skins_(std::move(skins))
{}

std::shared_ptr<Node> SkinnedMesh::clone() const
{
    auto copy = std::make_shared<SkinnedMesh>(geometry()->clone(), skins_);
    // Held across copyMeshStateTo and set again after it, so the copy ends on its own geometry
    // whatever that call assigns.
    auto own = copy->geometry();
    copyMeshStateTo(*copy);
    copy->setGeometry(own);
    auto& mine = const_cast<SkinnedMesh*>(this)->subMeshes();
    auto& theirs = copy->subMeshes();
    for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) theirs[i].copySettingsFrom(mine[i]);
    copy->skinning_ = skinning_;
    copy->setAnimator(nullptr);  // the copy's animator is bound by whoever owns it
    cloneChildrenInto(*copy);
    return copy;
}

}  // namespace torvane::scene3d
