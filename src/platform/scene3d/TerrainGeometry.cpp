/*
 * Samples a picture into a grid of heights once, at construction, then builds the mesh from that
 * grid. The sizes are cleaned first because the sampling, the cell sizes and the array length
 * depend on them. Height queries read the same grid and split cells the same way as the triangles,
 * so they agree with the mesh. Nothing here resamples the picture later.
 */
#include "platform/scene3d/TerrainGeometry.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/scene3d/MeshBuilder.hpp"

namespace torvane::scene3d {
namespace {

float length(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

int segments(int v) { return std::clamp(v, 1, TerrainGeometry::kMaxSegments); }

}  // namespace

TerrainGeometry::TerrainGeometry(const raster::Picture& heightMap, TerrainSize size) : size_(size)
{
    size_.width = length(size.width);
    // Unlike width and depth, the height keeps its sign: a negative one turns bright pixels into
    // hollows.
    size_.height = std::isfinite(size.height) ? size.height : 0.0f;
    size_.depth = length(size.depth);
    size_.segmentsW = segments(size.segmentsW);
    size_.segmentsH = segments(size.segmentsH);
    if (!std::isfinite(size_.minElevation)) size_.minElevation = 0.0f;
    if (!std::isfinite(size_.maxElevation)) size_.maxElevation = 255.0f;

    const int cols = columns();
    const int rowCount = rows();
    heights_.resize(static_cast<std::size_t>(cols) * rowCount);
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < cols; ++c) {
            const float u = static_cast<float>(c) / size_.segmentsW;
            // Row 0 is the -Z edge and reads the picture's bottom row, v = 1; the last row reads
            // the top, v = 0.
            const float v = 1.0f - static_cast<float>(r) / size_.segmentsH;
            heights_[static_cast<std::size_t>(r) * cols + c] = sample(heightMap, u, v);
        }
    }

    const float cellW = size_.width / size_.segmentsW;
    const float cellD = size_.depth / size_.segmentsH;
    MeshBuilder b;
    // A second pass, because a normal needs the heights of neighbours on all sides, including rows
    // after its own.
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < cols; ++c) {
            const glm::vec3 at(-size_.width / 2 + c * cellW, gridHeight(c, r), -size_.depth / 2 + r * cellD);
            // Smooth normals from the neighbours' heights; a flat or degenerate grid points up.
            const float dx = gridHeight(std::min(c + 1, cols - 1), r) - gridHeight(std::max(c - 1, 0), r);
            const float dz = gridHeight(c, std::min(r + 1, rowCount - 1)) - gridHeight(c, std::max(r - 1, 0));
            // Two cells wide inside the grid, one at an edge, to match the height difference. With
            // cells 10 wide and neighbours at 0 and 20, the slope is 20 / 20 = 1 and the normal
            // leans to (-1, 1, 0) before normalising.
            const float spanX = cellW * static_cast<float>(std::min(c + 1, cols - 1) - std::max(c - 1, 0));
            const float spanZ = cellD * static_cast<float>(std::min(r + 1, rowCount - 1) - std::max(r - 1, 0));
            glm::vec3 normal(spanX > 0 ? -dx / spanX : 0.0f, 1.0f, spanZ > 0 ? -dz / spanZ : 0.0f);
            normal = glm::normalize(normal);
            b.vertex(at, normal,
                     {static_cast<float>(c) / size_.segmentsW, 1.0f - static_cast<float>(r) / size_.segmentsH});
        }
    }
    for (int r = 0; r < size_.segmentsH; ++r) {
        for (int c = 0; c < size_.segmentsW; ++c) {
            const auto a = static_cast<std::uint32_t>(r * cols + c);
            const std::uint32_t right = a + 1, far = a + static_cast<std::uint32_t>(cols), farRight = far + 1;
            // The diagonal runs from the near right corner to the far left one, as the physics
            // height field splits its cells, so bodies rest on the drawn surface.
            b.triangle(a, right, far);
            b.triangle(right, farRight, far);
        }
    }
    auto sub = std::make_shared<SubGeometry>();
    b.writeTo(*sub);
    addSubGeometry(std::move(sub));
}

float TerrainGeometry::sample(const raster::Picture& map, float u, float v) const
{
    if (map.empty()) return 0.0f;
    // Scaling by width - 1 puts u = 0 and u = 1 exactly on the first and last pixels. In a picture
    // 5 wide, u = 0.3 gives 1.2: 0.8 of pixel 1 and 0.2 of pixel 2.
    const float px = u * static_cast<float>(map.width() - 1);
    const float py = v * static_cast<float>(map.height() - 1);
    const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
    const int x1 = std::min(x0 + 1, map.width() - 1), y1 = std::min(y0 + 1, map.height() - 1);
    const float fx = px - x0, fy = py - y0;
    const auto red = [&](int x, int y) { return static_cast<float>(map.pixel(x, y).r); };
    const float top = red(x0, y0) * (1 - fx) + red(x1, y0) * fx;
    const float bottom = red(x0, y1) * (1 - fx) + red(x1, y1) * fx;
    // The clamp works on the blended 0..255 value, before scaling: 200 with a maximum of 150 and a
    // height of 510 stands at 150 / 255 * 510 = 300.
    const float value = std::clamp(top * (1 - fy) + bottom * fy, size_.minElevation, size_.maxElevation);
    return value / 255.0f * size_.height;
}

float TerrainGeometry::heightAt(float x, float z) const
{
    if (!std::isfinite(x) || !std::isfinite(z)) return 0.0f;
    const float cellW = size_.width / size_.segmentsW;
    const float cellD = size_.depth / size_.segmentsH;
    // A grid of zero width has no cells to divide by, so every x falls on column 0.
    const float gx = cellW > 0 ? std::clamp((x + size_.width / 2) / cellW, 0.0f, float(size_.segmentsW)) : 0.0f;
    const float gz = cellD > 0 ? std::clamp((z + size_.depth / 2) / cellD, 0.0f, float(size_.segmentsH)) : 0.0f;
    // A point on the far edge belongs to the last cell with fraction 1: with 60 segments, gx = 60
    // gives c = 59 and fx = 1, so c + 1 stays inside the grid.
    const int c = std::min(static_cast<int>(gx), size_.segmentsW - 1);
    const int r = std::min(static_cast<int>(gz), size_.segmentsH - 1);
    const float fx = gx - c, fz = gz - r;
    const float h00 = gridHeight(c, r), h10 = gridHeight(c + 1, r), h01 = gridHeight(c, r + 1),
                h11 = gridHeight(c + 1, r + 1);
    // Same split as the mesh: below the diagonal fx + fz = 1 the near triangle, else the far one.
    if (fx + fz <= 1.0f) return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    // Measured back from the far right corner. With h11 = 8, h01 = 4, h10 = 6, fx = 0.75 and fz =
    // 0.5 this is 8 - 1 - 1 = 6. On the diagonal both formulas agree, so the surface has no step.
    return h11 + (h01 - h11) * (1.0f - fx) + (h10 - h11) * (1.0f - fz);
}

// Reports the sizes as the constructor cleaned them, not as they were requested.
std::optional<float> TerrainGeometry::dimension(Dimension d) const
{
    switch (d) {
    case Dimension::Width: return size_.width;
    case Dimension::Height: return size_.height;
    case Dimension::Depth: return size_.depth;
    case Dimension::SegmentsW: return static_cast<float>(size_.segmentsW);
    case Dimension::SegmentsH: return static_cast<float>(size_.segmentsH);
    default: return std::nullopt;
    }
}

}  // namespace torvane::scene3d
