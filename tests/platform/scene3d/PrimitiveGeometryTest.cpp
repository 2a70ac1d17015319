/*
 * Builds the primitive shapes and checks their generated meshes without drawing anything. Two
 * tables drive most of it: one states the vertex count, triangle count and bounds a freshly made
 * shape must have, the other changes a single dimension and states what the shape must look like
 * afterwards. Rows hold a factory instead of a geometry, so each test run works on an object of
 * its own and a change made by one test can't leak into another. The plain tests at the end cover
 * unsupported dimensions, limits on values and cloning.
 */
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/ConeGeometry.hpp"
#include "platform/scene3d/CylinderGeometry.hpp"
#include "platform/scene3d/PlaneGeometry.hpp"
#include "platform/scene3d/SphereGeometry.hpp"
#include "platform/scene3d/TorusGeometry.hpp"

using namespace torvane::scene3d;

namespace {

// One row of the table of fresh shapes. The expected numbers are worked out by hand from the
// segment counts, so a change in how a shape shares or splits its vertices shows up here.
struct PrimitiveCase {
    std::string name;
    std::function<std::shared_ptr<Geometry>()> make;
    std::size_t vertices;
    std::size_t triangles;
    glm::vec3 min;
    glm::vec3 max;
};

// GoogleTest finds this through argument-dependent lookup when it prints a parameter, so it has to
// stay in the namespace of the struct. A failure then names the row.
std::ostream& operator<<(std::ostream& os, const PrimitiveCase& c) { return os << c.name; }

// The tolerance is absolute, which leaves room for float rounding in generated coordinates. EXPECT
// lets all three axes report in one run.
void expectNear(const glm::vec3& a, const glm::vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

}  // namespace

class PrimitiveTableTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTableTest, HasTheExpectedCountsAndBounds)
{
    const auto& c = GetParam();
    const auto g = c.make();
    EXPECT_EQ(g->vertexCount(), c.vertices);
    EXPECT_EQ(g->triangleCount(), c.triangles);
    expectNear(g->bounds().min(), c.min);
    expectNear(g->bounds().max(), c.max);
}

// Every generated face must be wound so that its face normal agrees with the vertex normals;
// otherwise culling would hide it from the front.
TEST_P(PrimitiveTableTest, FacesWindOutwardsWithUnitNormals)
{
    const auto g = GetParam().make();
    for (const auto& sub : g->subGeometries()) {
        const auto& idx = sub->indices();
        const auto& n = sub->normals();
        // Positions and normals hold three floats a vertex and uvs two. These sizes are asserted
        // before the loops because the code below indexes the normals by vertex number and would
        // read past the end of a short array.
        ASSERT_EQ(n.size(), sub->positions().size());
        ASSERT_EQ(sub->uvs().size(), sub->vertexCount() * 2);
        for (std::size_t t = 0; t < idx.size(); t += 3) {
            const glm::vec3 a = sub->vertex(idx[t]), b = sub->vertex(idx[t + 1]), c = sub->vertex(idx[t + 2]);
            // The three vertex normals are summed without normalising, since only the sign of the
            // dot product counts. On curved shapes the normals differ per corner, and the sum
            // gives one direction to compare the face with. The strict comparison also rejects a
            // triangle with no area: its cross product is zero, so the dot product is 0 and fails.
            // A sphere's pole row therefore can't hold collapsed halves of quads.
            glm::vec3 vn(0.0f);
            for (int k = 0; k < 3; ++k)
                vn += glm::vec3(n[idx[t + k] * 3], n[idx[t + k] * 3 + 1], n[idx[t + k] * 3 + 2]);
            ASSERT_GT(glm::dot(glm::cross(b - a, c - a), vn), 0.0f) << "triangle " << t / 3;
        }
        // Runs over the vertices and not the indices, so a vertex that no triangle uses is checked
        // too.
        for (std::size_t i = 0; i < sub->vertexCount(); ++i)
            ASSERT_NEAR(glm::length(glm::vec3(n[i * 3], n[i * 3 + 1], n[i * 3 + 2])), 1.0f, 1e-4f);
    }
}

// Rows without a count note follow the same sums: sphere_coarse has (4+1)(2+1) = 15 vertices and 2
// * 4 * (2 - 1) = 8 triangles, and plane_segmented has (3+1)(2+1) = 12 vertices and 2 * 3 * 2 = 12
// triangles. The lambda at the end turns each row's name into the test name, so names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PrimitiveTableTest,
    ::testing::Values(
        PrimitiveCase{"box", [] { return std::make_shared<BoxGeometry>(); }, 24, 12, {-50, -50, -50}, {50, 50, 50}},
        PrimitiveCase{"box_segmented",
                      [] { return std::make_shared<BoxGeometry>(200, 100, 50, 2, 3, 4); },
                      // 2 * ((2+1)(3+1) + (2+1)(4+1) + (4+1)(3+1)); 4 * (2*3 + 2*4 + 4*3)
                      94,
                      104,
                      {-100, -50, -25},
                      {100, 50, 25}},
        PrimitiveCase{"sphere",
                      [] { return std::make_shared<SphereGeometry>(); },
                      // (16+1)(12+1); the pole rows are fans: 2 * 16 * (12 - 1)
                      221,
                      352,
                      {-50, -50, -50},
                      {50, 50, 50}},
        PrimitiveCase{"sphere_coarse",
                      [] { return std::make_shared<SphereGeometry>(10, 4, 2); },
                      15,
                      8,
                      {-10, -10, -10},
                      {10, 10, 10}},
        PrimitiveCase{"cylinder",
                      [] { return std::make_shared<CylinderGeometry>(); },
                      // side (16+1)(1+1) + two caps of 1 + 17; 2*16 + 16 + 16
                      70,
                      64,
                      {-50, -50, -50},
                      {50, 50, 50}},
        PrimitiveCase{"cylinder_tapered",
                      [] { return std::make_shared<CylinderGeometry>(20, 50, 100, 8, 2); },
                      // side 9 * 3 + caps 10 + 10; 2*8*2 + 8 + 8
                      47,
                      48,
                      {-50, -50, -50},
                      {50, 50, 50}},
        PrimitiveCase{"cone",
                      [] { return std::make_shared<ConeGeometry>(); },
                      // side 17 * 2 + bottom cap 18; the apex row is one triangle a cell: 16 + cap 16
                      52,
                      32,
                      {-50, -50, -50},
                      {50, 50, 50}},
        PrimitiveCase{"torus",
                      [] { return std::make_shared<TorusGeometry>(); },
                      33 * 17,
                      2 * 32 * 16,
                      {-150, -50, -150},
                      {150, 50, 150}},
        PrimitiveCase{"plane", [] { return std::make_shared<PlaneGeometry>(); }, 4, 2, {-50, 0, -50}, {50, 0, 50}},
        PrimitiveCase{"plane_segmented",
                      [] { return std::make_shared<PlaneGeometry>(300, 100, 3, 2); },
                      12,
                      12,
                      {-150, 0, -50},
                      {150, 0, 50}}),
    [](const auto& info) { return info.param.name; });

// One row of the table of changes: build the shape, set one dimension to the value, then compare.
// Segment counts travel as floats too, because setDimension takes every dimension through the same
// call.
struct ChangeCase {
    std::string name;
    std::function<std::shared_ptr<Geometry>()> make;
    Dimension dimension;
    float value;
    std::size_t vertices;
    glm::vec3 max;
};

std::ostream& operator<<(std::ostream& os, const ChangeCase& c) { return os << c.name; }

class PrimitiveChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(PrimitiveChangeTest, ParameterChangeRegeneratesTheSameSubGeometry)
{
    const auto& c = GetParam();
    const auto g = c.make();
    // Held across the change so the later comparison is one of identity: the shape must refill
    // this object, not put a new one in its place.
    const auto sub = g->subGeometries().front();
    const auto version = sub->version();
    ASSERT_TRUE(g->setDimension(c.dimension, c.value));
    EXPECT_EQ(g->dimension(c.dimension), c.value);
    EXPECT_EQ(g->subGeometries().front(), sub);
    // Only growth is required, so a regeneration may raise the version by more than one step.
    EXPECT_GT(sub->version(), version);
    EXPECT_EQ(g->vertexCount(), c.vertices);
    expectNear(g->bounds().max(), c.max);
}

// Each row changes one value from the defaults. For box_segments, two segments across the width
// give 2 * (3*2 + 3*2 + 2*2) = 32 vertices; for sphere_segments, 17 * 3 = 51. A torus tube of 10
// around a ring of 100 reaches 110 sideways and 10 up. A plane's height runs along Z, so 500 ends
// at 250.
INSTANTIATE_TEST_SUITE_P(
    Table, PrimitiveChangeTest,
    ::testing::Values(
        ChangeCase{
            "box_width", [] { return std::make_shared<BoxGeometry>(); }, Dimension::Width, 300, 24, {150, 50, 50}},
        ChangeCase{
            "box_segments", [] { return std::make_shared<BoxGeometry>(); }, Dimension::SegmentsW, 2, 32, {50, 50, 50}},
        ChangeCase{"sphere_radius",
                   [] { return std::make_shared<SphereGeometry>(); },
                   Dimension::Radius,
                   10,
                   221,
                   {10, 10, 10}},
        ChangeCase{"sphere_segments",
                   [] { return std::make_shared<SphereGeometry>(); },
                   Dimension::SegmentsH,
                   2,
                   51,
                   {50, 50, 50}},
        ChangeCase{"cylinder_top",
                   [] { return std::make_shared<CylinderGeometry>(); },
                   Dimension::BottomRadius,
                   80,
                   70,
                   {80, 50, 80}},
        ChangeCase{
            "cone_height", [] { return std::make_shared<ConeGeometry>(); }, Dimension::Height, 300, 52, {50, 150, 50}},
        ChangeCase{
            "cone_radius", [] { return std::make_shared<ConeGeometry>(); }, Dimension::Radius, 20, 52, {20, 50, 20}},
        ChangeCase{"torus_tube",
                   [] { return std::make_shared<TorusGeometry>(); },
                   Dimension::TubeRadius,
                   10,
                   561,
                   {110, 10, 110}},
        ChangeCase{
            "plane_height", [] { return std::make_shared<PlaneGeometry>(); }, Dimension::Height, 500, 4, {50, 0, 250}}),
    [](const auto& info) { return info.param.name; });

TEST(PrimitiveGeometryTest, AnswersOnlyForItsOwnParameters)
{
    TorusGeometry torus;
    EXPECT_FALSE(torus.hasDimension(Dimension::SegmentsW));
    // Setting a dimension the shape lacks is reported through the return value.
    EXPECT_FALSE(torus.setDimension(Dimension::SegmentsW, 8));
    ConeGeometry cone;
    EXPECT_FALSE(cone.hasDimension(Dimension::Width));
    EXPECT_TRUE(cone.hasDimension(Dimension::Height));
    PlaneGeometry plane;
    EXPECT_FALSE(plane.hasDimension(Dimension::Depth));
    Geometry plain;
    EXPECT_FALSE(plain.hasDimension(Dimension::Width));
}

TEST(PrimitiveGeometryTest, RefusesNonFiniteAndKeepsSegmentsInRange)
{
    BoxGeometry box;
    EXPECT_FALSE(box.setDimension(Dimension::Width, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(box.setDimension(Dimension::Width, std::numeric_limits<float>::infinity()));
    // Both refusals above must leave the default width as it was.
    EXPECT_EQ(box.width(), 100);
    // Finite values out of range are clamped, not refused: a negative size becomes 0, and segment
    // counts are held between a minimum and kMaxSegments.
    box.setDimension(Dimension::Height, -5);
    EXPECT_EQ(box.height(), 0);
    box.setDimension(Dimension::SegmentsW, 0);
    EXPECT_EQ(box.segmentsW(), 1);
    box.setDimension(Dimension::SegmentsW, 1e9f);
    EXPECT_EQ(box.segmentsW(), PrimitiveGeometry::kMaxSegments);
    SphereGeometry sphere;
    // The lower limit depends on the shape: a sphere needs at least 2 segments here where a box
    // accepts 1.
    sphere.setDimension(Dimension::SegmentsW, 1);
    EXPECT_EQ(sphere.segmentsW(), 2);
}

TEST(PrimitiveGeometryTest, CloneKeepsKindAndParameters)
{
    // Arguments differ from the defaults, so a clone that lost them would show: a default cylinder
    // has 70 vertices, this one 47.
    CylinderGeometry cylinder(20, 50, 100, 8, 2);
    auto copy = cylinder.clone();
    // Asserted because the static_cast at the end is valid only if the copy really is a cylinder.
    ASSERT_NE(dynamic_cast<CylinderGeometry*>(copy.get()), nullptr);
    EXPECT_EQ(copy->dimension(Dimension::TopRadius), 20);
    EXPECT_EQ(copy->vertexCount(), cylinder.vertexCount());
    EXPECT_EQ(static_cast<CylinderGeometry&>(*copy).maxRadius(), 50);
}
