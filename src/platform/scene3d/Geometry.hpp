#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/scene3d/Bounds.hpp"
#include "platform/scene3d/SubGeometry.hpp"

namespace torvane::scene3d {

// Named parameters of the primitive geometries, so that callers can ask a geometry whether it
// has, say, a width without knowing its kind.
enum class Dimension {
    Width,
    Height,
    Depth,
    Radius,
    TopRadius,
    BottomRadius,
    TubeRadius,
    SegmentsW,
    SegmentsH,
    SegmentsD
};

// A shape made of sub-geometries. Meshes share geometries; a change shows in every mesh.
class Geometry {
public:
    Geometry() = default;
    virtual ~Geometry() = default;
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    const std::vector<std::shared_ptr<SubGeometry>>& subGeometries() const;
    void addSubGeometry(std::shared_ptr<SubGeometry> sub);
    void removeSubGeometry(const SubGeometry& sub);

    std::size_t vertexCount() const;
    std::size_t triangleCount() const;
    Bounds bounds() const;

    void scaleUv(float u, float v);
    void translate(const glm::vec3& offset);
    void applyTransform(const glm::mat4& m);
    void invertFaces();

    // A primitive answers for its parameters; any other geometry has none.
    virtual std::optional<float> dimension(Dimension) const { return std::nullopt; }
    // False when the geometry has no such parameter or the value is not finite.
    virtual bool setDimension(Dimension, float) { return false; }
    bool hasDimension(Dimension d) const { return dimension(d).has_value(); }

    // A plain geometry holding copies of the current sub-geometries.
    virtual std::shared_ptr<Geometry> clone() const;
    void dispose();

protected:
    // Primitives build their vertices on first use after a parameter change.
    void invalidate() { stale_ = true; }
    virtual void build(SubGeometry&) const {}

private:
    mutable std::vector<std::shared_ptr<SubGeometry>> subs_;
    mutable bool stale_ = false;
};

}  // namespace torvane::scene3d
