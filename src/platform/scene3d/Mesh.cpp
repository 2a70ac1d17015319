/*
 * Ties a geometry to materials, per-part settings and pointer listeners. The sub-mesh list is a
 * cache that is compared with the geometry whenever subMeshes() is called, so a change to the
 * geometry shows up at the next call. Null geometries are replaced by empty ones, which lets the
 * other methods dereference geometry_ without a check.
 */
#include "platform/scene3d/Mesh.hpp"

#include <algorithm>

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

Mesh::Mesh(std::shared_ptr<Geometry> geometry, std::shared_ptr<Material> material)
    : geometry_(geometry ? std::move(geometry) : std::make_shared<Geometry>()), material_(std::move(material))
{}

void Mesh::setGeometry(std::shared_ptr<Geometry> geometry)
{
    geometry_ = geometry ? std::move(geometry) : std::make_shared<Geometry>();
    // Settings made on the old sub-meshes are dropped here, even if the new geometry shares some
    // sub-geometries with the old one.
    subMeshes_.clear();
}

// A rebuild replaces the elements, so don't hold a SubMesh reference across a change of geometry.
// If the geometry goes from {A, B} to {B, C}, B keeps its settings and C starts with defaults.
std::vector<SubMesh>& Mesh::subMeshes()
{
    const auto& subs = geometry_->subGeometries();
    const bool same = subs.size() == subMeshes_.size() &&
                      std::equal(subs.begin(), subs.end(), subMeshes_.begin(),
                                 [](const auto& g, const SubMesh& m) { return g == m.subGeometry(); });
    if (!same) {
        // Settings follow their sub-geometry through additions and removals.
        std::vector<SubMesh> next;
        next.reserve(subs.size());
        for (const auto& g : subs) {
            next.emplace_back(g);
            auto old = std::find_if(subMeshes_.begin(), subMeshes_.end(),
                                    [&](const SubMesh& m) { return m.subGeometry() == g; });
            if (old != subMeshes_.end()) next.back().copySettingsFrom(*old);
        }
        subMeshes_ = std::move(next);
    }
    return subMeshes_;
}

std::shared_ptr<Material> Mesh::materialOf(const SubMesh& sub) const
{
    return sub.material() ? sub.material() : material_;
}

PointerListenerId Mesh::addPointerListener(PointerEventType type, std::function<void(const PointerEvent&)> fn)
{
    // Ids start at 1, so 0 can stand for "nothing was added".
    if (!fn) return 0;
    const PointerListenerId id = nextListenerId_++;
    listeners_.push_back({id, type, std::make_shared<std::function<void(const PointerEvent&)>>(std::move(fn))});
    return id;
}

void Mesh::removePointerListener(PointerListenerId id)
{
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == id; });
}

bool Mesh::hasPointerListener(PointerEventType type) const
{
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.type == type; });
}

void Mesh::dispatchPointerEvent(const PointerEvent& event)
{
    // The mesh may be released by a listener; hold it until the round is over.
    std::shared_ptr<Node> keep = weak_from_this().lock();
    // Listeners run from a copy because they may change listeners_ while it is being walked. One
    // added during the round waits for the next event. The copies share the function object, so a
    // listener that removes itself does not destroy the function it is running in.
    std::vector<Listener> round;
    for (const auto& l : listeners_)
        if (l.type == event.type) round.push_back(l);
    for (const auto& l : round) {
        const bool live =
            std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& x) { return x.id == l.id; });
        if (live) (*l.fn)(event);
    }
}

Bounds Mesh::bounds() const { return customBounds_ ? *customBounds_ : geometry_->bounds(); }

void Mesh::setBounds(const Bounds& bounds)
{
    // An empty box is accepted without looking at its corners; a non-empty one with a non-finite
    // corner leaves the earlier bounds in place.
    if (bounds.empty() || (isFinite(bounds.min()) && isFinite(bounds.max()))) customBounds_ = bounds;
}

void Mesh::copyMeshStateTo(Mesh& target) const
{
    copyNodeStateTo(target);
    target.geometry_ = geometry_;
    target.material_ = material_;
    target.customBounds_ = customBounds_;
    target.castsShadows_ = castsShadows_;
    target.facesCamera_ = facesCamera_;
    target.animator_ = animator_;
    target.mouseEnabled_ = mouseEnabled_;
    // subMeshes() may rebuild the cache, hence the const_cast. The target's geometry must be set
    // before this point, so that both lists follow the same sub-geometries and index i means the
    // same part in each.
    auto& mine = const_cast<Mesh*>(this)->subMeshes();
    auto& theirs = target.subMeshes();
    for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) theirs[i].copySettingsFrom(mine[i]);
}

std::shared_ptr<Node> Mesh::clone() const
{
    auto copy = std::make_shared<Mesh>();
    copyMeshStateTo(*copy);
    cloneChildrenInto(*copy);
    return copy;
}

void Mesh::dispose()
{
    Node::dispose();
    listeners_.clear();
    subMeshes_.clear();
    geometry_ = std::make_shared<Geometry>();
    material_.reset();
    animator_.reset();
}

}  // namespace torvane::scene3d
