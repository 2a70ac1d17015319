#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/scene3d/TerrainGeometry.hpp"

using namespace torvane;
using scene3d::TerrainGeometry;
using scene3d::TerrainSize;

namespace {

TerrainSize sized(float width, float depth, int segmentsW, int segmentsH)
{
    TerrainSize s;
    s.width = width;
    s.depth = depth;
    s.segmentsW = segmentsW;
    s.segmentsH = segmentsH;
    return s;
}

// Only the far right corner raised: the picture's top row is the far (+Z) edge.
raster::Picture farRightRaised()
{
    raster::Picture p(2, 2, {0, 0, 0, 255});
    p.setPixel(1, 0, {255, 0, 0, 255});
    return p;
}

}  // namespace

TEST(TerrainGeometryTest, VerticesStandWhereHeightAtSaysAndTheCellSplitIsThePhysicsOne)
{
    const TerrainGeometry g(farRightRaised(), sized(100, 100, 1, 1));
    ASSERT_EQ(g.heights().size(), 4u);
    EXPECT_EQ(g.heights()[3], 255);  // row 1 (far), column 1 (right)
    const auto& sub = *g.subGeometries().front();
    for (std::size_t i = 0; i < sub.vertexCount(); ++i) {
        const glm::vec3 v = sub.vertex(i);
        EXPECT_FLOAT_EQ(g.heightAt(v.x, v.z), v.y) << i;
    }
    // The diagonal runs from the near right to the far left corner, both low: the centre is low.
    EXPECT_FLOAT_EQ(g.heightAt(0, 0), 0);
    EXPECT_NEAR(g.heightAt(25, 25), 127.5, 1e-3);
    EXPECT_EQ(sub.triangleCount(), 2u);
    // Every face looks up.
    for (std::size_t i = 1; i < sub.normals().size(); i += 3) EXPECT_GT(sub.normals()[i], 0);
}

TEST(TerrainGeometryTest, HostileSizesAreKeptSane)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        TerrainSize size;
        float width;
        int segmentsW, segmentsH;
    };
    for (const Case& c : {Case{sized(100, 100, 0, -5), 100, 1, 1}, Case{sized(nan, 100, 5000, 3), 0, 1024, 3},
                          Case{sized(-10, 100, 2, 2), 0, 2, 2}}) {
        const TerrainGeometry g(raster::Picture(), c.size);
        EXPECT_EQ(g.size().width, c.width);
        EXPECT_EQ(g.size().segmentsW, c.segmentsW);
        EXPECT_EQ(g.size().segmentsH, c.segmentsH);
        EXPECT_EQ(g.heights().size(), std::size_t(c.segmentsW + 1) * (c.segmentsH + 1));
        EXPECT_EQ(g.heightAt(nan, 0), 0);  // no picture: flat ground
    }
}
