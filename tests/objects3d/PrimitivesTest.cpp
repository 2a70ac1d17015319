/*
 * Checks the geometry that primitives generate, the properties that rebuild it and the collision
 * shapes taken from it. Objects come either from the factory table or straight from their
 * constructors, and properties are set by name as a project would set them. Vertex and triangle
 * counts are written as formulas over the segment numbers, so a changed default or limit shows up
 * as a wrong count.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/FactoryTable.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/MyCone.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyCylinder.hpp"
#include "objects3d/MyGroup.hpp"
#include "objects3d/MyPlane.hpp"
#include "objects3d/MySphere.hpp"
#include "objects3d/MyTorus.hpp"
#include "objects3d/PrimitiveFactories.hpp"

using namespace torvane;

namespace {

// Factory name, made object's class, vertex and triangle counts of the default geometry and
// its bounds.
struct Shape {
    const char* factory;
    const char* className;
    std::size_t vertices;
    std::size_t triangles;
    glm::vec3 min, max;
};

// A grid of w by h segments has (w + 1) x (h + 1) vertices, as seams are doubled. The sphere's 16
// x 12 grid has one triangle instead of two per segment at each pole, so 16 x (2 x 12 - 2) = 16 x
// 22. A cap adds 17 rim vertices and a centre, 18 in all, and 16 triangles. The cube shares no
// vertices between faces: 6 x 4 = 24.
const Shape kDefaults[] = {
    {"cube", "MyCube", 24, 12, {-50, -50, -50}, {50, 50, 50}},
    {"sphere", "MySphere", 17 * 13, 16 * 22, {-50, -50, -50}, {50, 50, 50}},
    {"cylinder", "MyCylinder", 17 * 2 + 2 * 18, 16 * 2 + 2 * 16, {-50, -50, -50}, {50, 50, 50}},
    {"cone", "MyCone", 17 * 2 + 18, 16 * 2, {-50, -50, -50}, {50, 50, 50}},
    {"torus", "MyTorus", 33 * 17, 2 * 32 * 16, {-150, -50, -150}, {150, 50, 150}},
    {"plane", "MyPlane", 4, 2, {-50, 0, -50}, {50, 0, 50}},
    {"group", "MyGroup", 0, 0, {0, 0, 0}, {0, 0, 0}},
};

void expectNear(const glm::vec3& a, const glm::vec3& b, const std::string& what)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-3) << what << " axis " << i;
}

// Gives null both for an unknown name and for an object that is not a mesh.
std::shared_ptr<MyMesh> make(FactoryTable& table, const std::string& name)
{
    return std::dynamic_pointer_cast<MyMesh>(table.make(name));
}

}  // namespace

TEST(PrimitivesTest, EngineFactoriesMakeEachPrimitiveWithItsGeometry)
{
    torvane::testing::EngineHarness h;
    auto table = std::make_unique<FactoryTable>();
    PrimitiveFactories::addTo(*table);
    FactoryTable& t = *table;
    for (const Shape& s : kDefaults) {
        auto mesh = make(t, s.factory);
        ASSERT_NE(mesh, nullptr) << s.factory;
        EXPECT_EQ(mesh->className(), s.className);
        EXPECT_EQ(mesh->geometry()->vertexCount(), s.vertices) << s.factory;
        EXPECT_EQ(mesh->geometry()->triangleCount(), s.triangles) << s.factory;
        // The group has no vertices and therefore no bounds to compare.
        if (s.vertices > 0) {
            expectNear(mesh->bounds().min(), s.min, s.factory);
            expectNear(mesh->bounds().max(), s.max, s.factory);
        }
        // Building the default geometry must not count as a change to the object.
        EXPECT_FALSE(mesh->isDirty);
        EXPECT_NE(make(t, s.factory), mesh);  // a new object on every call
    }
    EXPECT_EQ(t.make("teapot"), nullptr);
}

TEST(PrimitivesTest, SegmentsRegenerateTheGeometryWithinEachKindsLimits)
{
    struct Case {
        std::shared_ptr<MyMesh> mesh;
        const char* property;
        double value;
        double readBack;
        std::size_t vertices;
        std::size_t triangles;
    };
    // Values are clamped before the geometry is rebuilt: cube height segments 100 become 64,
    // sphere width segments 1 become 2, and a plane goes up to 200. For the cube with segmentsW 3,
    // two pairs of faces have 3 quads each and one pair has 1, so 2 x (3 + 3 + 1) quads make 28
    // triangles. The torus ignores segmentsW: it reads back 0 and keeps its default counts.
    const Case cases[] = {
        {std::make_shared<MyCube>(), "segmentsW", 3, 3, 2 * (4 * 2 + 4 * 2 + 2 * 2), 4 * (3 + 3 + 1)},
        {std::make_shared<MyCube>(), "segmentsH", 100, 64, 2 * (2 * 65 + 2 * 2 + 65 * 2), 4 * (64 + 1 + 64)},
        {std::make_shared<MySphere>(), "segmentsW", 1, 2, 3 * 13, 2 * 22},
        {std::make_shared<MySphere>(), "segmentsH", 2, 2, 17 * 3, 16 * 2},
        {std::make_shared<MySphere>(), "segmentsH", 100, 64, 17 * 65, 16 * 126},
        {std::make_shared<MyCylinder>(), "segmentsW", 0, 2, 3 * 2 + 2 * 4, 2 * 2 + 2 * 2},
        {std::make_shared<MyCone>(), "segmentsH", 3, 3, 17 * 4 + 18, 16 * 6},
        {std::make_shared<MyPlane>(), "segmentsW", 150, 150, 151 * 2, 300},
        {std::make_shared<MyPlane>(), "segmentsW", 300, 200, 201 * 2, 400},
        {std::make_shared<MyPlane>(), "segmentsH", 0, 1, 4, 2},
        {std::make_shared<MyTorus>(), "segmentsW", 8, 0, 33 * 17, 2 * 32 * 16},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.mesh->className()) + "." + c.property + " = " + std::to_string(c.value);
        c.mesh->setProperty(c.property, c.value);
        EXPECT_EQ(c.mesh->getProperty(c.property).toNumber(), c.readBack) << what;
        EXPECT_EQ(c.mesh->geometry()->vertexCount(), c.vertices) << what;
        EXPECT_EQ(c.mesh->geometry()->triangleCount(), c.triangles) << what;
    }
}

TEST(PrimitivesTest, PlaneSegmentsAreNotNetworkState)
{
    MyPlane plane;
    plane.setProperty("segmentsW", 4);
    EXPECT_FALSE(plane.isDirty);
    MySphere sphere;
    // The same value on a sphere does mark the object, which shows that the plane is the
    // exception.
    sphere.setProperty("segmentsW", 4);
    EXPECT_TRUE(sphere.isDirty);
}

TEST(PrimitivesTest, SizeChangesRegenerate)
{
    MyCylinder cylinder;
    cylinder.setProperty("height", 300);
    // Sizes are full extents centred on the origin, so a height of 300 ends at 150.
    expectNear(cylinder.bounds().max(), {50, 150, 50}, "cylinder");
    MyPlane plane;
    plane.setProperty("height", 40);  // runs along z
    expectNear(plane.bounds().max(), {50, 0, 20}, "plane");
    MyCube cube;
    cube.setProperty("width", 10);
    cube.setProperty("height", 20);
    expectNear(cube.bounds().max(), {5, 10, 50}, "cube");
}

TEST(PrimitivesTest, CollisionShapesTakeTheGeometryUnscaledAndCutToTheLimit)
{
    MyTorus torus;
    // The body shape is a cylinder around the whole ring, hole included: radius 150 and height 100
    // match the default bounds.
    const auto ring = torus.baseShape();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->kind, BodyShape::Kind::Cylinder);
    EXPECT_EQ(ring->radius, 150);
    EXPECT_EQ(ring->height, 100);

    MyCylinder cylinder;
    // Narrowing only the top leaves the bottom at 50, and the shape takes the wider end.
    cylinder.myGeometry->setDimension(scene3d::Dimension::TopRadius, 20);
    EXPECT_EQ(cylinder.getProperty("maxRadius").toNumber(), 50);
    EXPECT_EQ(cylinder.baseShape()->radius, 50);
    EXPECT_EQ(cylinder.baseShape()->height, 100);

    MyCube cube;
    cube.setProperty("scaleX", 2);
    EXPECT_EQ(cube.baseShape()->size, glm::vec3(100, 100, 100));  // the body carries the scale
    cube.setProperty("scaleY", 1000);
    // The size is cut so that size times scale stays at 98000: 100 x 1000 would exceed it, so 98
    // remains.
    EXPECT_NEAR(cube.baseShape()->size.y, 98, 1e-3);

    MySphere sphere;
    sphere.setProperty("scaleZ", 4000);
    // The same limit applies to the radius: 50 x 4000 is too large, and 98000 / 4000 = 24.5.
    EXPECT_NEAR(sphere.baseShape()->radius, 24.5, 1e-3);

    MyCone cone;
    EXPECT_EQ(cone.baseShape()->kind, BodyShape::Kind::Cone);
    // A flat plane and an empty group offer no base shape, so callers must handle an empty result.
    EXPECT_FALSE(MyPlane().baseShape());
    EXPECT_FALSE(MyGroup().baseShape());
}
