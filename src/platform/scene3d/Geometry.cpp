/*
 * Manages a list of sub-geometries that is built on demand. Code that needs the current vertices
 * goes through subGeometries(), which runs a pending build first, so even const calls such as
 * bounds() may build. Edits and counts then simply visit each entry.
 */
#include "platform/scene3d/Geometry.hpp"

#include <algorithm>

namespace torvane::scene3d {

const std::vector<std::shared_ptr<SubGeometry>>& Geometry::subGeometries() const
{
    if (stale_) {
        // Cleared before the build, so a build that calls subGeometries() does not start another.
        stale_ = false;
        // Rebuilt in place so meshes keep their sub-mesh settings and the GPU slot stays.
        if (subs_.empty()) subs_.push_back(std::make_shared<SubGeometry>());
        build(*subs_.front());
    }
    return subs_;
}

void Geometry::addSubGeometry(std::shared_ptr<SubGeometry> sub)
{
    // Run for its side effect: a pending build writes to the first entry, which must not be the
    // one being added.
    subGeometries();
    if (sub && std::find(subs_.begin(), subs_.end(), sub) == subs_.end()) subs_.push_back(std::move(sub));
}

void Geometry::removeSubGeometry(const SubGeometry& sub)
{
    subGeometries();
    std::erase_if(subs_, [&](const auto& s) { return s.get() == &sub; });
}

std::size_t Geometry::vertexCount() const
{
    std::size_t n = 0;
    for (const auto& s : subGeometries()) n += s->vertexCount();
    return n;
}

std::size_t Geometry::triangleCount() const
{
    std::size_t n = 0;
    for (const auto& s : subGeometries()) n += s->triangleCount();
    return n;
}

Bounds Geometry::bounds() const
{
    Bounds b;
    for (const auto& s : subGeometries()) b.extend(s->bounds());
    return b;
}

void Geometry::scaleUv(float u, float v)
{
    for (const auto& s : subGeometries()) s->scaleUv(u, v);
}

void Geometry::translate(const glm::vec3& offset)
{
    for (const auto& s : subGeometries()) s->translate(offset);
}

void Geometry::applyTransform(const glm::mat4& m)
{
    for (const auto& s : subGeometries()) s->applyTransform(m);
}

void Geometry::invertFaces()
{
    for (const auto& s : subGeometries()) s->invertFaces();
}

std::shared_ptr<Geometry> Geometry::clone() const
{
    // The copy is a plain Geometry, so a primitive's dimensions are lost unless its class
    // overrides this.
    auto copy = std::make_shared<Geometry>();
    for (const auto& s : subGeometries()) copy->subs_.push_back(s->clone());
    return copy;
}

void Geometry::dispose()
{
    // Reads subs_ directly, so a pending build is not run just to be thrown away. Clearing stale_
    // keeps the list empty until invalidate() is called.
    for (const auto& s : subs_) s->dispose();
    subs_.clear();
    stale_ = false;
}

}  // namespace torvane::scene3d
