/*
 * Checks how impulses, forces, velocities, gravity and turning set on a cube reach its rigid body,
 * first through direct C++ calls and then through script. A cube gets its body when collision is
 * switched on, so gravity and rotation are set before that. Impulses and velocity setters show on
 * the body at once, while a force needs a harness frame to step the world. Object positions are in
 * display units and body velocities in physics units, 100 to 1.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "objects3d/MyCube.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/js/Heap.hpp"

using namespace torvane;
using torvane::testing::PhysicsHarness;

namespace {

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Weightless cubes, so only what the test applies moves them.
class PhysicsForcesTest : public ::testing::Test {
protected:
    // Gravity on axis 1 (Y) is zeroed and the rotation set before collision makes the body, so the
    // body starts out turned and weightless. The cube joins the engine last, under the name that
    // other objects can target.
    std::shared_ptr<MyCube> weightless(const std::string& name, double rotationY = 0)
    {
        auto c = std::make_shared<MyCube>();
        c->setRotationY(rotationY);
        c->setGravity(1, 0);
        c->setCollision(true);
        return h.add(c, name);
    }

    PhysicsHarness h;
};

}  // namespace

TEST_F(PhysicsForcesTest, ImpulseChangesTheVelocityByImpulseOverMassInItsDirection)
{
    struct Case {
        const char* name;
        double rotationY;
        glm::vec3 xyz;
        glm::vec3 local;
        bool useLocal;
        const char* target;
        glm::vec3 velocity;  // for power 5 and mass 2
    };
    // The speed is power over mass, 5 / 2 = 2.5, and the vector gives only a direction: (0, 10, 0)
    // yields 2.5, not 25. At rotationY 90 the body's forward is +X and its right is -Z. A zero
    // vector means forward only when useLocal is set; otherwise nothing happens. An unknown target
    // also gives nothing, even though that case passes a usable (0, 1, 0).
    const Case cases[] = {
        {"world vector", 0, {0, 10, 0}, {0, 0, 0}, false, "", {0, 2.5f, 0}},
        {"no local vector: straight ahead", 90, {0, 0, 0}, {0, 0, 0}, true, "", {2.5f, 0, 0}},
        {"local forward turns with the body", 90, {0, 0, 0}, {0, 0, 1}, true, "", {2.5f, 0, 0}},
        {"local right turns with the body", 90, {0, 0, 0}, {1, 0, 0}, true, "", {0, 0, -2.5f}},
        {"towards a named object", 0, {0, 0, 0}, {0, 0, 0}, false, "mark", {-2.5f, 0, 0}},
        {"towards a name nobody has", 0, {0, 1, 0}, {0, 0, 0}, false, "ghost", {0, 0, 0}},
        {"zero direction", 0, {0, 0, 0}, {0, 0, 0}, false, "", {0, 0, 0}},
    };
    auto mark = std::make_shared<MyCube>();
    mark->setX(-1000);
    h.add(mark, "mark");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto body = std::make_shared<MyCube>();
        body->mass = 2;
        body->setRotationY(c.rotationY);
        body->setGravity(1, 0);
        body->setCollision(true);
        body->ApplyCenteralImpulse(c.xyz.x, c.xyz.y, c.xyz.z, c.local.x, c.local.y, c.local.z, 5, c.useLocal, c.target);
        expectNear(body->rigidBody()->linearVelocity(), c.velocity);
        // Switching collision off drops the body, so the next case's body does not share the
        // origin with this one.
        body->setCollision(false);
    }
}

TEST_F(PhysicsForcesTest, ForceActsThroughTheNextStep)
{
    auto c = weightless("c");
    c->ApplyCenteralForce(0, 0, 1, 0, 0, 0, 60, false);
    // The force is only stored so far; the velocity stays zero until a step applies it.
    expectNear(c->rigidBody()->linearVelocity(), glm::vec3(0));
    h.frames(1);
    expectNear(c->rigidBody()->linearVelocity(), glm::vec3(0, 0, 1), 1e-2f);  // 60 over 1/60 s, mass 1
    EXPECT_GT(c->z(), 0);
}

TEST_F(PhysicsForcesTest, VelocitySettersKeepTheOtherAxes)
{
    auto c = weightless("c");
    c->setLinearVelocity(0, 3);
    c->setLinearVelocity(1, 5);
    expectNear(c->rigidBody()->linearVelocity(), glm::vec3(3, 5, 0));
    c->setAngularVelocity(0, 1);
    c->setAngularVelocity(1, 2);
    expectNear(c->rigidBody()->angularVelocity(), glm::vec3(1, 2, 0));
    // The object reads back the same physics units it was given, per axis.
    EXPECT_NEAR(c->speed(0), 3, 1e-4);
    c->StopMotion();
    expectNear(c->rigidBody()->linearVelocity(), glm::vec3(0));
    expectNear(c->rigidBody()->angularVelocity(), glm::vec3(0));
}

TEST_F(PhysicsForcesTest, HeadingOfTheMovementStaysWhenTheBodyStops)
{
    auto c = weightless("c");
    EXPECT_EQ(c->speedYAngle(), 0);
    c->setLinearVelocity(0, 40);
    EXPECT_NEAR(c->speedYAngle(), 90, 1e-4);
    // With no velocity left there is no direction to compute, so the last heading, +X or 90
    // degrees, has to be remembered rather than fall back to 0.
    c->StopMotion();
    EXPECT_NEAR(c->speedYAngle(), 90, 1e-4);
}

TEST_F(PhysicsForcesTest, StoredGravityReachesTheBodyAtTheNextInit)
{
    auto c = std::make_shared<MyCube>();
    c->setGravity(1, -20);
    EXPECT_EQ(c->gravity(1), -20);
    c->setCollision(true);
    // The body already got -20 when collision made it. Overwriting it with -10 behind the object's
    // back means the last check can pass only if Init writes the stored value again.
    c->rigidBody()->setGravity(glm::vec3(0, -10, 0));
    c->Init();
    EXPECT_EQ(c->rigidBody()->gravity(), glm::vec3(0, -20, 0));
}

TEST_F(PhysicsForcesTest, RotateTowardsFacesTheTargetWithTheGivenOffsets)
{
    auto target = std::make_shared<MyCube>();
    target->setX(100);
    target->setZ(100);
    h.add(target, "target");

    // This cube has no body, so the turn lands directly on the object. From the origin, (100, 0,
    // 100) lies at 45 degrees about Y, and an offset of 10 is added to that, giving 55.
    auto plain = std::make_shared<MyCube>();
    plain->RotateTowards("target", 0, 0, 0, true, true, true);
    EXPECT_NEAR(plain->rotationY(), 45, 1.0);
    plain->RotateTowards("target", 0, 10, 0, false, true, false);
    EXPECT_NEAR(plain->rotationY(), 55, 1.0);
    // A name nobody has leaves the rotation alone; the offset of 90 is not applied by itself
    // either.
    plain->RotateTowards("nobody", 0, 90, 0, true, true, true);
    EXPECT_NEAR(plain->rotationY(), 55, 1.0);

    auto moving = weightless("moving");
    moving->RotateTowards("target", 0, 0, 0, true, true, true);
    // With a body the turn must reach the body at once. The frame that follows checks that
    // stepping the world leaves object and body agreeing on 45 degrees instead of restoring the
    // old rotation.
    EXPECT_NEAR(moving->rigidBody()->rotation().y, 45, 1.0);
    h.frames(1);
    EXPECT_NEAR(moving->rotationY(), 45, 1.0);
    expectNear(moving->rigidBody()->forward(), glm::normalize(glm::vec3(1, 0, 1)), 1e-2f);
}

TEST_F(PhysicsForcesTest, ScriptCallsReachTheBodyWithTheArgumentsGeneratedCodePasses)
{
    js::Heap heap;
    auto c = std::make_shared<MyCube>();
    c->setRotationY(90);
    h.add(c, "c");
    heap.defineGlobal("c", c->wrapper(heap));
    // The flag is null until collision is first assigned, which differs from the false it holds
    // after being switched off.
    EXPECT_TRUE(heap.evaluate("c.collisionFlag").isNull());
    heap.evaluate("c.gravityY = 0; c.mass = 2; c.collision = true;");
    ASSERT_NE(c->rigidBody(), nullptr);
    EXPECT_EQ(heap.evaluate("c.collisionFlag").toBoolean(), true);
    EXPECT_EQ(heap.evaluate("c.gravityY").toNumber(), 0);
    // An impulse whose x, y and z were all left empty: along the object's forward vector.
    heap.evaluate("c.ApplyCenteralImpulse(0, 0, 0, 0, 0, 0, 4, true, null);");
    // Power 4 over mass 2 gives 2, along +X because the cube is turned 90 degrees. The null target
    // counts as no target, not as an unknown name.
    expectNear(c->rigidBody()->linearVelocity(), glm::vec3(2, 0, 0));
    EXPECT_NEAR(heap.evaluate("c.speedX").toNumber(), 2, 1e-4);
    EXPECT_NEAR(heap.evaluate("c.speedYAngle").toNumber(), 90, 1e-3);
    heap.evaluate("c.StopMotion(); c.ApplyCenteralForce(0, 1, 0, 0, 0, 0, 120, false, null);");
    h.frames(1);
    // A force of 120 for 1/60 s on mass 2 gives 120 / 60 / 2 = 1.
    EXPECT_NEAR(heap.evaluate("c.linearVelocityY").toNumber(), 1, 1e-2);
    heap.evaluate("c.collision = false;");
    EXPECT_EQ(c->rigidBody(), nullptr);
    EXPECT_EQ(heap.evaluate("c.collisionFlag").toBoolean(), false);
}

// One unit rule for what a project sets on a body: physics units, 100 display units each.
// A weightless cube given linearVelocityX 3 crosses 3 x 100 x 19 / 60 = 95 display units in 19
// frames; an impulse of power 5 lifts a cube of mass 1 against gravity 10 by 5^2 / 20 = 1.25
// units; a force of 60 for one step gives it a velocity of 1.
TEST_F(PhysicsForcesTest, ProjectNumbersMoveBodiesInPhysicsUnits)
{
    js::Heap heap;
    auto drifting = weightless("drifting");
    auto hopping = std::make_shared<MyCube>();
    hopping->setX(500);
    hopping->setCollision(true);
    h.add(hopping, "hopping");
    auto pushed = weightless("pushed");
    // The three cubes stand 500 apart so that they cannot touch while they move.
    pushed->setX(-500);
    heap.defineGlobal("drifting", drifting->wrapper(heap));
    heap.defineGlobal("hopping", hopping->wrapper(heap));
    heap.defineGlobal("pushed", pushed->wrapper(heap));
    heap.evaluate(
        "drifting.linearVelocityX = 3;"
        "hopping.ApplyCenteralImpulse(0, 10, 0, 0, 0, 0, 5, false, null);"
        "pushed.ApplyCenteralForce(0, 0, 1, 0, 0, 0, 60, false, null);");
    double peak = 0;
    for (int i = 0; i < 19; ++i) {
        h.frames(1);
        peak = std::max(peak, hopping->y());
    }
    EXPECT_NEAR(drifting->x(), 95, 2);
    EXPECT_NEAR(heap.evaluate("drifting.linearVelocityX").toNumber(), 3, 1e-4);
    EXPECT_NEAR(heap.evaluate("pushed.speedZ").toNumber(), 1, 1e-2);
    // The force builds the speed of 1 during the first step, leaving 18 full steps at 100 display
    // units per second, which is 30. The tolerance of 3 also admits a first step that already
    // moves at full speed, 31.7.
    EXPECT_NEAR(pushed->z(), 100 * 18 / 60.0, 3);
    // At speed 5 against gravity 10 the top comes after 0.5 s, or 30 frames. The first 19 are too
    // few, so 30 more carry the cube past its peak, which is kept as a running maximum.
    for (int i = 0; i < 30; ++i) {
        h.frames(1);
        peak = std::max(peak, hopping->y());
    }
    EXPECT_NEAR(peak, 125, 6);
}
