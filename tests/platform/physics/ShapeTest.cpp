/*
 * Checks the sizes shapes report, the input they refuse and the surfaces they present to a falling
 * ball. The contact tests go through ballRestsAt, which builds a fresh world for each drop and
 * returns the height of the ball's centre. An expected height there is therefore the top of the
 * ground plus the ball's radius of 50.
 */
#include "platform/physics/Shape.hpp"

#include <limits>
#include <set>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"
#include "platform/physics/Units.hpp"

namespace torvane::physics {
namespace {

using testing_support::boxAt;
using testing_support::runSteps;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Where a ball of radius 50 dropped from y 600 at (x, z) comes to rest on a static shape.
float ballRestsAt(std::shared_ptr<Shape> ground, glm::vec3 groundAt, float x = 0, float z = 0)
{
    // Declared before both bodies so that it is destroyed after them; they are created in it.
    PhysicsWorld world;
    auto body = RigidBody::create(world, std::move(ground), 0);
    body->setPosition(groundAt);
    body->addToWorld();
    auto ball = RigidBody::create(world, Shape::sphere(50), 1);
    ball->setPosition({x, 600, z});
    ball->addToWorld();
    runSteps(world, 240);
    return ball->position().y;
}

TEST(ShapeTest, ShapesReportTheSizesTheyWereMadeWith)
{
    const auto box = Shape::box(100, 50, 20);
    EXPECT_EQ(box->size().width, 100);
    EXPECT_EQ(box->size().height, 50);
    EXPECT_EQ(box->size().depth, 20);
    EXPECT_EQ(Shape::sphere(30)->size().radius, 30);
    EXPECT_EQ(Shape::cone(30, 80)->size().height, 80);
    EXPECT_EQ(Shape::cylinder(30, 80)->size().radius, 30);

    box->setScale({2, 2, 2});
    EXPECT_EQ(box->size().width, 100) << "sizes stay unscaled";

    // A set drops duplicates, so four entries prove that no two kinds share a name.
    std::set<std::string> names;
    for (const auto& shape : {Shape::box(1, 1, 1), Shape::sphere(1), Shape::cone(1, 1), Shape::cylinder(1, 1)})
        names.insert(shape->kindName());
    EXPECT_EQ(names.size(), 4u);
}

// Zero, negative, NaN and infinite heights must all end at kMinSize. Infinity counts as bad input
// here, not as a very large box, and NaN needs care because it compares false with any bound.
class DegenerateBox : public testing::TestWithParam<float> {};

TEST_P(DegenerateBox, BecomesTheThinnestBoxWithAFittingMargin)
{
    const auto shape = Shape::box(100, GetParam(), 100);
    EXPECT_EQ(shape->size().height, Shape::kMinSize);
    // Bullet stores a box's half extents with the collision margin already taken off. A margin
    // larger than half the thickness would leave a negative extent, so the margin has to shrink
    // with a thin box, while the extent including it stays at half of kMinSize.
    const auto& box = static_cast<const btBoxShape&>(shape->native());
    const btVector3 half = box.getHalfExtentsWithoutMargin();
    EXPECT_GE(half.y(), 0) << "Bullet would see a box turned inside out";
    EXPECT_NEAR(box.getHalfExtentsWithMargin().y(), Units::toPhysics(Shape::kMinSize / 2), 1e-6);

    // A zero scale flattens the box by another route, after creation, and must not push the stored
    // extent below zero either.
    shape->setScale({1, 0, 1});
    EXPECT_GE(static_cast<const btBoxShape&>(shape->native()).getHalfExtentsWithoutMargin().y(), 0);
}

INSTANTIATE_TEST_SUITE_P(Heights, DegenerateBox,
                         testing::Values(0.0f, -5.0f, kNaN, std::numeric_limits<float>::infinity()));

TEST(ShapeTest, BallRestsOnTheShapesItFallsOn)
{
    // A box 100 high centred on y 0 has its top at 50, and the radius adds 50, which gives 100.
    EXPECT_NEAR(ballRestsAt(Shape::box(1000, 100, 1000), {0, 0, 0}), 100, 1.0f);
    EXPECT_NEAR(ballRestsAt(Shape::cylinder(500, 100), {0, 0, 0}), 100, 1.0f);

    // A compound's child stands at its own position.
    auto raised = Shape::compound();
    // The child's top is 200 + 50 = 250, so the ball rests at 300; were the child's offset
    // ignored, it would rest at 100. The second child spans x 400 to 600, clear of the ball's
    // path.
    ASSERT_TRUE(raised->addChild(Shape::box(200, 100, 200), {0, 200, 0}));
    ASSERT_TRUE(raised->addChild(Shape::box(200, 100, 200), {500, 0, 0}));
    EXPECT_NEAR(ballRestsAt(raised, {0, 0, 0}), 300, 1.0f);
}

TEST(ShapeTest, CompoundRefusesItselfAndNonCompoundsTakeNoChildren)
{
    auto outer = Shape::compound();
    auto inner = Shape::compound();
    ASSERT_TRUE(outer->addChild(inner, {0, 0, 0}));
    // Outer already holds inner, so this would close a cycle; adding a compound to itself is the
    // shortest such cycle.
    EXPECT_FALSE(inner->addChild(outer, {0, 0, 0}));
    EXPECT_FALSE(outer->addChild(outer, {0, 0, 0}));
    EXPECT_FALSE(outer->addChild(nullptr, {0, 0, 0}));
    EXPECT_FALSE(outer->addChild(Shape::sphere(1), {kNaN, 0, 0}));
    EXPECT_FALSE(Shape::sphere(1)->addChild(Shape::sphere(1), {0, 0, 0}));
    // The count shows that the refused calls left nothing behind.
    EXPECT_EQ(outer->childCount(), 1u);
}

TEST(ShapeTest, TriangleMeshHoldsABall)
{
    const std::vector<glm::vec3> corners{{-500, 0, -500}, {500, 0, -500}, {500, 0, 500}, {-500, 0, 500}};
    const std::vector<std::uint32_t> first{0, 2, 1};
    const std::vector<std::uint32_t> second{0, 3, 2};
    // The parts share the diagonal from corner 0 to corner 2 and together make a square. The ball
    // falls at (-200, 200), which lies in the second triangle, so a mesh built from the first part
    // alone would let it through.
    const MeshPart parts[] = {{corners, first}, {corners, second}};
    auto mesh = Shape::triangleMesh(parts);
    ASSERT_TRUE(mesh);
    EXPECT_NEAR(ballRestsAt(mesh, {0, 100, 0}, -200, 200), 150, 1.5f);
}

TEST(ShapeTest, TriangleMeshRefusesBadGeometry)
{
    const std::vector<glm::vec3> corners{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const std::vector<glm::vec3> broken{{0, 0, 0}, {kNaN, 0, 0}, {0, 0, 1}};
    // With three corners the valid indices are 0 to 2, so 3 is one past the end. The partial list
    // below has two indices, too few for a triangle.
    const std::vector<std::uint32_t> outOfRange{0, 1, 3};
    const std::vector<std::uint32_t> partial{0, 1};
    const std::vector<std::uint32_t> fine{0, 1, 2};
    for (const MeshPart& part :
         {MeshPart{corners, outOfRange}, MeshPart{corners, partial}, MeshPart{corners, {}}, MeshPart{broken, fine}})
        EXPECT_EQ(Shape::triangleMesh({&part, 1}), nullptr);
    EXPECT_EQ(Shape::triangleMesh({}), nullptr);
}

TEST(ShapeTest, HeightFieldHoldsABallAtItsHeight)
{
    // 3 x 3 heights over 1000 x 1000: a plateau at 200 with one low corner at row 0, column 0.
    const std::vector<float> heights{0, 200, 200, 200, 200, 200, 200, 200, 200};
    auto field = Shape::heightField(3, 3, heights, 1000, 1000);
    ASSERT_TRUE(field);
    // The four grid points around (250, 250) are all 200 high, so the ball rests at 250. This also
    // pins height 0 to the body's origin, although Bullet itself centres a height field on the
    // middle of its height range.
    EXPECT_NEAR(ballRestsAt(field, {0, 0, 0}, 250, 250), 250, 1.5f);
    EXPECT_NEAR(ballRestsAt(Shape::heightField(3, 3, heights, 1000, 1000), {0, -100, 0}, 250, 250), 150, 1.5f);
    // The low corner lies at -x, -z.
    EXPECT_LT(ballRestsAt(Shape::heightField(3, 3, heights, 1000, 1000), {0, 0, 0}, -450, -450), 150);
}

TEST(ShapeTest, HeightFieldRefusesBadGrids)
{
    const std::vector<float> four{0, 0, 0, 0};
    const std::vector<float> withNaN{0, kNaN, 0, 0};
    // A single row encloses no cell. The next call wants 2 x 3 = 6 heights and gets four.
    EXPECT_EQ(Shape::heightField(1, 4, four, 100, 100), nullptr);
    EXPECT_EQ(Shape::heightField(2, 3, four, 100, 100), nullptr);
    EXPECT_EQ(Shape::heightField(2, 2, withNaN, 100, 100), nullptr);
    // The same four heights pass as 2 x 2, so the refusals above come from the grid's dimensions.
    EXPECT_NE(Shape::heightField(2, 2, four, 100, 100), nullptr);
}

}  // namespace
}  // namespace torvane::physics
