#pragma once

#include <vector>

#include "platform/raster/Picture.hpp"
#include "platform/scene3d/Geometry.hpp"

namespace torvane::scene3d {

// The sizes and elevation range of a height-field terrain mesh.
struct TerrainSize {
    float width = 5000;        // along X
    float height = 255;        // the elevation a height-map value of 255 stands for
    float depth = 5000;        // along Z
    int segmentsW = 60;        // cells along X
    int segmentsH = 60;        // cells along Z
    float maxElevation = 255;  // height-map values are clamped into min..max before scaling
    float minElevation = 0;
};

// A grid mesh whose heights come from the red channel of a height-map picture: value v (0..255)
// clamped to the elevation range stands at v / 255 * height. The grid lies centred on the
// origin in X and Z; the picture's top row is the far (+Z) edge, as on a plane, and UVs span
// the picture once. The vertex heights are kept so that physics and `heightAt` see exactly
// what is drawn.
class TerrainGeometry : public Geometry {
public:
    static constexpr int kMaxSegments = 1024;

    // Segment counts are kept within 1..kMaxSegments; negative or non-finite lengths become 0.
    // An empty height map gives a flat grid at height 0.
    TerrainGeometry(const raster::Picture& heightMap, TerrainSize size);

    const TerrainSize& size() const { return size_; }
    int columns() const { return size_.segmentsW + 1; }
    int rows() const { return size_.segmentsH + 1; }
    // Row-major, row 0 at z = -depth / 2, column 0 at x = -width / 2.
    const std::vector<float>& heights() const { return heights_; }

    // Height of the drawn surface at a local point, interpolated over the grid's own triangles;
    // outside the grid the nearest edge answers.
    float heightAt(float x, float z) const;

    std::optional<float> dimension(Dimension d) const override;

private:
    float sample(const raster::Picture& map, float u, float v) const;
    float gridHeight(int column, int row) const { return heights_[static_cast<std::size_t>(row) * columns() + column]; }

    TerrainSize size_;
    std::vector<float> heights_;
};

}  // namespace torvane::scene3d
