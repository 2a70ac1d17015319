/*
 * Runs meshes as walking characters on a static floor and measures where their walk, strafe and
 * jump values take them. Switching the character on sizes a capsule or box, makes a controller and
 * lets it drive the mesh's position on each frame, in place of a rigid body. Speeds are in physics
 * units of 100 display units, while the positions read back are display units. Most movement tests
 * first let the character settle and then compare against the position it reached, not a fixed
 * one.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "objects3d/MeshCharacter.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyGroup.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/js/Heap.hpp"

using namespace torvane;
using scene3d::Dimension;
using torvane::testing::PhysicsHarness;

namespace {

std::shared_ptr<MyCube> box(double width, double height, double depth)
{
    auto c = std::make_shared<MyCube>();
    c->setSize(Dimension::Width, width);
    c->setSize(Dimension::Height, height);
    c->setSize(Dimension::Depth, depth);
    return c;
}

physics::CharacterController& controllerOf(MyMesh& mesh)
{
    // The cast to a reference throws std::bad_cast if the mesh's body is not a character, so call
    // this only while the character is on.
    return dynamic_cast<MeshCharacter&>(*mesh.body()).controller();
}

// A wide static floor with its top at y = 0.
class PhysicsCharacterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto floor = box(4000, 100, 4000);
        floor->setY(-50);
        floor->setStatic(true);
        floor->setCollision(true);
        h.add(floor, "floor");
    }

    // A cube of 100 walking as a character, settled on the floor.
    std::shared_ptr<MyCube> walker(const std::string& name, double x = 0)
    {
        auto c = box(100, 100, 100);
        c->setX(x);
        // Starts slightly high; the 30 frames below let it come down, so a test begins at rest and
        // on the ground, where a jump is accepted.
        c->setY(80);
        c->setCharictar(true);
        h.add(c, name);
        h.frames(30);
        return c;
    }

    PhysicsHarness h;
};

}  // namespace

TEST_F(PhysicsCharacterTest, CharacterShapeIsSizedFromTheExtentsOrTheBounds)
{
    struct Case {
        const char* name;
        std::optional<double> width, height, depth;
        const char* shape;
        double padding;
        physics::ShapeKind kind;
        physics::ShapeSize size;
    };
    // Height from the bounds gets the padding: 60 + 50 = 110 for a capsule, 60 + 100 = 160 for a
    // box. The radius is half the larger of width and depth: 80 / 2 = 40, or 60 / 2 = 30 when both
    // are given. A width without a depth is ignored, so the radius stays 40. The box has a square
    // base of 80 x 80, although the model is only 40 deep.
    const Case cases[] = {
        {"bounds and the default padding", {}, {}, {}, "Capsule", 50, physics::ShapeKind::Capsule, {0, 110, 0, 40}},
        {"width and depth given", 30, {}, 60, "Capsule", 50, physics::ShapeKind::Capsule, {0, 110, 0, 30}},
        {"only the width given", 30, {}, {}, "Capsule", 50, physics::ShapeKind::Capsule, {0, 110, 0, 40}},
        {"box with its own padding", {}, {}, {}, "Box", 100, physics::ShapeKind::Box, {80, 160, 80, 0}},
        {"camera box: no padding", {}, {}, {}, "Capsule", 0, physics::ShapeKind::Capsule, {0, 60, 0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bounds from -40 to 40 on x, -20 to 20 on z and 60 high.
        auto model = std::make_shared<MyGroup>();
        model->addChild(std::static_pointer_cast<GameObject>(box(80, 60, 40)));
        model->collisionWidth = c.width;
        model->collisionHeight = c.height;
        model->collisionDepth = c.depth;
        // The shape brings its own padding, 50 or 100, so a different padding is written after
        // this call.
        model->setCollisionShape(c.shape);
        if (c.padding == 0) {
            model->charictarHeightPadding = 0;  // as the camera controller's box has it
        }
        EXPECT_EQ(model->charictarHeightPadding, c.padding);
        model->setCharictar(true);
        ASSERT_TRUE(model->charictar());
        const physics::Shape& shape = *controllerOf(*model).shape();
        EXPECT_EQ(shape.kind(), c.kind);
        EXPECT_NEAR(shape.size().width, c.size.width, 1e-3);
        EXPECT_NEAR(shape.size().height, c.size.height, 1e-3);
        EXPECT_NEAR(shape.size().depth, c.size.depth, 1e-3);
        EXPECT_NEAR(shape.size().radius, c.size.radius, 1e-3);
        EXPECT_EQ(model->rigidBody(), nullptr);
        model->setCharictar(false);
    }
}

// A walk is physics units per physics step: 0.02 is 2 display units a frame at 60 frames a second.
TEST_F(PhysicsCharacterTest, WalkMovesForwardAndAStrafeReplacesIt)
{
    auto c = walker("hero");
    const glm::vec3 start = c->position();
    c->setWalk(0.02);
    h.frames(30);
    EXPECT_NEAR(c->z() - start.z, 60, 3);
    EXPECT_NEAR(c->x() - start.x, 0, 0.5);

    const glm::vec3 before = c->position();
    c->setWalk(0.02);
    // The walk is still set but does not count: 30 frames x 1 unit go to x and nothing to z.
    c->setStrafe(0.01);
    h.frames(30);
    EXPECT_NEAR(c->x() - before.x, 30, 2);
    EXPECT_NEAR(c->z() - before.z, 0, 0.5);

    // Turned a quarter about Y, forward is +X.
    c->setStrafe(0);
    c->setRotationY(90);
    c->setWalk(0.02);
    const glm::vec3 turned = c->position();
    h.frames(30);
    EXPECT_NEAR(c->x() - turned.x, 60, 3);
}

// The numbers a project gives its character, through the script members: the camera's walk
// 0.05 covers 300 display units a second, and a jump at the character's own speed 30 rises
// 30^2 / (2 x 30) = 15 physics units and lands two seconds later.
TEST_F(PhysicsCharacterTest, ScriptWalkAndJumpMoveAsTheirNumbersSay)
{
    js::Heap heap;
    auto c = walker("hero");
    heap.defineGlobal("hero", c->wrapper(heap));
    const glm::vec3 start = c->position();
    heap.evaluate("hero.Walk = 0.05;");
    h.seconds(1);
    EXPECT_NEAR(c->z() - start.z, 300, 10);
    // The walk is stopped first so that the jump goes straight up.
    heap.evaluate("hero.Walk = 0; hero.Jump = 30;");
    EXPECT_EQ(controllerOf(*c).jumpSpeed(), 30);
    double peak = c->y();
    // 150 frames are 2.5 seconds, longer than the two-second flight, so the loop sees both the
    // peak and the landing.
    for (int i = 0; i < 150; ++i) {
        h.frames(1);
        peak = std::max(peak, c->y());
    }
    EXPECT_NEAR(peak - start.y, 1500, 60);
    EXPECT_NEAR(c->y(), start.y, 1);
}

TEST_F(PhysicsCharacterTest, JumpActsOnlyFromTheGround)
{
    // The two stand 1000 units apart and cannot touch. The first serves as the measure: if the
    // second jump in the air did anything, their heights would part.
    auto once = walker("once", -500);
    auto twice = walker("twice", 500);
    const float ground = once->y();
    EXPECT_NEAR(twice->y(), ground, 0.5);
    once->setJump(6);
    twice->setJump(6);
    h.frames(5);
    EXPECT_GT(once->y(), ground + 10);
    twice->setJump(6);  // in the air: nothing
    // At 6 the flight lasts 2 x 6 / 30 = 0.4 seconds, or 24 frames, so these 20 and the 5 before
    // cover all of it.
    for (int i = 0; i < 20; ++i) {
        h.frames(1);
        EXPECT_NEAR(twice->y(), once->y(), 1e-3);
    }
    h.seconds(2);
    EXPECT_NEAR(once->y(), ground, 0.5);
}

TEST_F(PhysicsCharacterTest, CharacterStepsOverALowLedgeButNotAWall)
{
    auto ledge = box(400, 5, 400);
    // Half the height of 5, so the ledge stands on the floor with its top at 5. It begins at z =
    // 100, and the climber walks 3 units a frame, enough to get past 300 in two seconds.
    ledge->setY(2.5);
    ledge->setZ(300);
    ledge->setStatic(true);
    ledge->setCollision(true);
    h.add(ledge, "ledge");
    auto wall = box(400, 200, 20);
    wall->setX(1000);
    wall->setY(100);
    wall->setZ(200);
    wall->setStatic(true);
    wall->setCollision(true);
    h.add(wall, "wall");

    auto climber = walker("climber");
    auto blocked = walker("blocked", 1000);
    const float ground = climber->y();
    climber->setWalk(0.03);
    blocked->setWalk(0.03);
    h.seconds(2);
    EXPECT_GT(climber->z(), 300);
    EXPECT_NEAR(climber->y(), ground + 5, 1.5);
    // The wall's near face is at 200 - 10 = 190, and the character's centre must stop at least 40
    // short of it.
    EXPECT_LT(blocked->z(), 200 - 10 - 40);
}

TEST_F(PhysicsCharacterTest, MovingTheObjectMovesTheCharacterAndARemakeTakesTheCurrentSize)
{
    auto c = walker("hero");
    c->setX(100);
    // The controller follows at once, before any step; otherwise the next frame would pull the
    // mesh back to the old place.
    EXPECT_NEAR(controllerOf(*c).position().x, 100, 1e-3);
    h.frames(1);
    EXPECT_NEAR(c->x(), 100, 0.5);

    c->setCharictar(false);
    EXPECT_FALSE(c->charictar());
    c->collisionHeight = 300;
    c->setCharictar(true);
    // A given height is used as it is, with no padding added, and it is read only when the
    // character is made.
    EXPECT_NEAR(controllerOf(*c).shape()->size().height, 300, 1e-3);
}

TEST_F(PhysicsCharacterTest, CharacterOutsideARunIsNotMade)
{
    h.engine->Stop(ResetCamera::No, EditMode::No);
    auto c = box(100, 100, 100);
    c->setCharictar(true);
    c->setWalk(0.02);
    EXPECT_FALSE(c->charictar());
    // The value is kept although there is no character to walk.
    EXPECT_EQ(c->walk(), 0.02);
}
