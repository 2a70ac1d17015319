/*
 * Checks how a rigid body answers its setters, impulses, forces and gravity, and what it keeps
 * when it is reset, changes mass, leaves its world or outlives it. Most tests place a box with
 * boxAt, change it, run fixed steps of 1/60 second and compare its state with a value worked out
 * by hand. Velocity from an impulse can be read at once, whereas a force or gravity shows after a
 * step. A body of mass 0 is static, and the default gravity is 10 physics units downwards. One
 * parameterised suite feeds non-finite numbers to the setters and expects the state to stay
 * exactly as it was.
 */
#include "platform/physics/RigidBody.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"
#include "platform/physics/Units.hpp"

namespace torvane::physics {
namespace {

using testing_support::boxAt;
using testing_support::RecordingSkin;
using testing_support::runSteps;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void expectNear(glm::vec3 got, glm::vec3 want, float tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// The plane has no thickness, so it gets the thinnest box: its top is kMinSize / 2 above 0.
std::vector<glm::vec3> dropCubeOnPlane(RecordingSkin* skin)
{
    // The world is built anew on every call, so two runs share no state and their paths can be
    // compared exactly.
    PhysicsWorld world;
    auto plane = boxAt(world, {2000, 0, 2000}, {0, 0, 0}, 0);
    auto cube = boxAt(world, {100, 100, 100}, {0, 500, 0}, 1);
    cube->setSkin(skin);
    std::vector<glm::vec3> path;
    // Five seconds: the cube's bottom is about 450 above the plane, a fall of roughly 0.95
    // seconds, and the rest is for settling and falling asleep.
    for (int frame = 0; frame < 300; ++frame) {
        world.step(PhysicsWorld::kFixedStep);
        path.push_back(cube->position());
    }
    return path;
}

TEST(RigidBodyTest, CubeDroppedOntoPlaneRestsOnIt)
{
    RecordingSkin skin;
    const std::vector<glm::vec3> path = dropCubeOnPlane(&skin);
    // The resting centre is half the cube's size above the top of the thinnest box.
    const float expected = 50 + Shape::kMinSize / 2;
    EXPECT_NEAR(path.back().y, expected, 1.0f);
    EXPECT_NEAR(path.back().x, 0, 1.0f);
    // Sixty steps from the end is one second, so this compares two places a second apart.
    EXPECT_NEAR(path[path.size() - 60].y, path.back().y, 0.1f) << "still moving a second before the end";
    // Once at rest it falls asleep, and a sleeping body's skin is left alone.
    EXPECT_LT(skin.calls, 300);
    // The fall alone takes about 57 steps, so the skin must have followed it past the landing.
    EXPECT_GT(skin.calls, 60);
    EXPECT_EQ(skin.last.position, path.back());
}

// The comparison has no tolerance: all 300 positions must match to the last bit, which fails if
// the result depends on anything but the input.
TEST(RigidBodyTest, SameRunTwiceGivesSamePositions) { EXPECT_EQ(dropCubeOnPlane(nullptr), dropCubeOnPlane(nullptr)); }

TEST(RigidBodyTest, StaticBodyIsNotMovedByTheSkinOrGravity)
{
    PhysicsWorld world;
    RecordingSkin skin;
    auto floor = boxAt(world, {100, 100, 100}, {0, 300, 0}, 0);
    floor->setSkin(&skin);
    // Half a second of gravity would pull a moving body down by more than a metre's worth of
    // units, about 125, so an exact match shows that mass 0 holds it.
    runSteps(world, 30);
    EXPECT_EQ(floor->position(), glm::vec3(0, 300, 0));
    EXPECT_EQ(skin.calls, 0);
}

TEST(RigidBodyTest, ScaleEnlargesTheShape)
{
    PhysicsWorld world;
    auto ground = boxAt(world, {2000, 100, 2000}, {0, -50, 0}, 0);
    auto cube = boxAt(world, {100, 100, 100}, {0, 300, 0}, 1);
    // Doubling the scale makes the cube 200 tall, so its centre comes to rest at 100 instead of
    // 50.
    cube->setScale({2, 2, 2});
    runSteps(world, 240);
    EXPECT_NEAR(cube->position().y, 100, 1.0f);
    EXPECT_EQ(cube->scale(), glm::vec3(2));
}

class ImpulseOverMass : public testing::TestWithParam<float> {};

TEST_P(ImpulseOverMass, VelocityIsImpulseOverMass)
{
    PhysicsWorld world;
    const float mass = GetParam();
    auto body = boxAt(world, {100, 100, 100}, {0, 0, 0}, mass);
    // The velocity is read without a step in between, since an impulse acts at once: on mass 2.5,
    // 300 along Z gives 120.
    body->applyCentralImpulse({0, 10, 300});
    expectNear(body->linearVelocity(), glm::vec3(0, 10, 300) / mass, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Masses, ImpulseOverMass, testing::Values(1.0f, 2.5f, 10.0f));

// A body is placed in display units and moved in physics units: 100 display units a second
// for each unit of velocity, whether the velocity is set or comes from an impulse or a force.
TEST(RigidBodyTest, WhatMovesABodyIsPhysicsUnitsAndItsPlaceDisplayUnits)
{
    struct Case {
        const char* name;
        std::function<void(RigidBody&)> push;
        float velocity;  // along +X, after one second
    };
    const Case cases[] = {
        {"velocity 3",
         [](RigidBody& b) {
             b.setLinearVelocity({3, 0, 0});
         },
         3},
        {"impulse 6 on mass 2",
         [](RigidBody& b) {
             b.applyCentralImpulse({6, 0, 0});
         },
         3},
        {"force 6 on mass 2 for the first step",
         [](RigidBody& b) {
             // A force of 360 held for one step of 1/60 second amounts to an impulse of 6, which
             // on mass 2 gives the same velocity of 3 as the other cases.
             b.applyCentralForce({6 * 60.0f, 0, 0});
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        auto body = boxAt(world, {100, 100, 100}, {0, 0, 0}, 2);
        body->setGravity({0, 0, 0});
        c.push(*body);
        // One second at velocity 3 covers 3 physics units, which is 300 display units. One step at
        // that speed covers 5, just inside the tolerance of 6 below.
        runSteps(world, 60);
        EXPECT_NEAR(body->linearVelocity().x, c.velocity, 1e-3f);
        // The force acts through the first step only, so it covers one step less.
        EXPECT_NEAR(body->position().x, 300, 6);
    }
}

TEST(RigidBodyTest, LocalVectorsTurnWithTheBody)
{
    PhysicsWorld world;
    auto body = boxAt(world, {100, 100, 100}, {0, 0, 0}, 2);
    body->setRotation({0, 90, 0});
    expectNear(body->forward(), {1, 0, 0}, 1e-5f);
    expectNear(body->right(), {0, 0, -1}, 1e-5f);

    // The body's own +Z now points along world +X, so 100 on mass 2 gives 50 along X. The world
    // impulse that follows adds its 50 along Z without turning.
    body->applyCentralImpulse({0, 0, 100}, Frame::Local);
    expectNear(body->linearVelocity(), {50, 0, 0}, 1e-3f);
    body->applyCentralImpulse({0, 0, 100}, Frame::World);
    expectNear(body->linearVelocity(), {50, 0, 50}, 1e-3f);
}

TEST(RigidBodyTest, ForceActsThroughOneStepOnly)
{
    PhysicsWorld world;
    auto body = boxAt(world, {100, 100, 100}, {0, 0, 0}, 2);
    body->setGravity({0, 0, 0});
    body->applyCentralForce({0, 0, 600});
    // The force is held until the next step, so the velocity is still zero here.
    EXPECT_EQ(body->linearVelocity(), glm::vec3(0));
    world.step(PhysicsWorld::kFixedStep);
    expectNear(body->linearVelocity(), {0, 0, 600 / 2.0f / 60}, 1e-3f);
    // The first step gave 600 / 2 / 60 = 5. A force still in place would make it 10 after this
    // one.
    world.step(PhysicsWorld::kFixedStep);
    expectNear(body->linearVelocity(), {0, 0, 5}, 1e-3f);
}

TEST(RigidBodyTest, OwnGravitySurvivesLeavingTheWorldAndChangingMass)
{
    PhysicsWorld world;
    auto body = boxAt(world, {100, 100, 100}, {0, 0, 0}, 1);
    body->setGravity({0, -20, 0});
    body->removeFromWorld();
    body->addToWorld();
    // Passing through mass 0 makes the body static and then moving again, a change in which its
    // own gravity could be lost to the world's.
    body->setMass(0);
    EXPECT_TRUE(body->isStatic());
    body->setMass(5);
    EXPECT_FALSE(body->isStatic());
    EXPECT_EQ(body->gravity(), glm::vec3(0, -20, 0));
    // One step tells the two gravities apart: the body's own gives -20 / 60, about -0.33, where
    // the default would give half of that.
    world.step(PhysicsWorld::kFixedStep);
    expectNear(body->linearVelocity(), {0, -20 / 60.0f, 0}, 1e-3f);
}

TEST(RigidBodyTest, BodyMadeStaticStopsAndStays)
{
    PhysicsWorld world;
    auto body = boxAt(world, {100, 100, 100}, {0, 0, 0}, 1);
    // The body must be falling when its mass becomes 0, otherwise there would be no velocity for
    // the change to clear.
    runSteps(world, 10);
    body->setMass(0);
    const glm::vec3 where = body->position();
    runSteps(world, 10);
    EXPECT_EQ(body->position(), where);
    EXPECT_EQ(body->linearVelocity(), glm::vec3(0));
}

TEST(RigidBodyTest, ResetKeepsNothingOfThePreviousOwner)
{
    PhysicsWorld world;
    auto ground = boxAt(world, {2000, 100, 2000}, {0, -50, 0}, 0);
    auto body = boxAt(world, {100, 100, 100}, {0, 300, 0}, 3);
    RecordingSkin skin;
    // These count calls to the old owner's handlers, which must still be 0 after the body has gone
    // back to work.
    int owner = 0, contacts = 0, hits = 0;
    body->setSkin(&skin);
    body->setUser(&owner);
    body->setContactHandler([&](Collider&) { ++contacts; });
    body->setRayHitHandler([&](const RayHit&) { ++hits; });
    body->addRay({0, 0, 0}, {0, -1000, 0});
    // The values set from here on differ from the defaults, so whatever reset leaves behind shows
    // up in the checks.
    body->setRotation({0, 45, 0});
    body->setScale({2, 1, 1});
    body->setGravity({0, 5, 0});
    body->setDamping(0.5f, 0.5f);
    body->setFriction(0.1f);
    body->setRestitution(0.7f);
    body->setLinearVelocity({10, 0, 0});

    body->reset();

    EXPECT_FALSE(body->inWorld());
    EXPECT_EQ(body->skin(), nullptr);
    EXPECT_EQ(body->user(), nullptr);
    EXPECT_EQ(body->rayCount(), 0u);
    EXPECT_EQ(body->position(), glm::vec3(0));
    EXPECT_EQ(body->rotation(), glm::vec3(0));
    EXPECT_EQ(body->scale(), glm::vec3(1));
    EXPECT_EQ(body->linearVelocity(), glm::vec3(0));
    EXPECT_EQ(body->gravity(), PhysicsWorld::kGravity);
    EXPECT_EQ(body->linearDamping(), 0.0f);
    EXPECT_EQ(body->friction(), RigidBody::kFriction);
    EXPECT_EQ(body->restitution(), RigidBody::kRestitution);
    // Mass is the exception: it belongs to how the body was created and survives the reset.
    EXPECT_EQ(body->mass(), 3.0f);

    // Back in the world for a new owner, the old one hears nothing.
    body->setPosition({0, 60, 0});
    // Reset took the body out of the world, so it has to be added again. It lands on the ground
    // from 10 above its resting place, a touch the old contact handler would have counted.
    body->addToWorld();
    runSteps(world, 30);
    EXPECT_EQ(contacts, 0);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(skin.calls, 0);
    EXPECT_NEAR(body->position().y, 50, 1.0f) << "deactivation must stay off after reset";
}

// Everything a setter could hand to Bullet, fed with non-finite values.
struct Garbage {
    const char* name;
    // Calls one setter with the bad value in at least one argument; the name labels the test and
    // its failures.
    std::function<void(RigidBody&, float)> feed;
};

class NonFiniteInput : public testing::TestWithParam<Garbage> {};

TEST_P(NonFiniteInput, ChangesNothing)
{
    // Each bad value gets a fresh world and body, so damage from one cannot hide or cause a
    // failure with the next.
    for (float bad : {kNaN, kInf, -kInf}) {
        PhysicsWorld world;
        auto body = boxAt(world, {100, 100, 100}, {10, 20, 30}, 2);
        // Starting away from the defaults catches a setter that falls back to a default instead of
        // leaving the old value alone.
        body->setRotation({0, 30, 0});
        body->setLinearVelocity({1, 2, 3});
        body->setAngularVelocity({0.1f, 0.2f, 0.3f});
        const RigidBody& before = *body;
        // Packs the readable state into one list so that a single comparison covers it. Scalars
        // are grouped by threes, and the ray count goes in as a float so that an accepted ray
        // shows too.
        const auto snapshot = [](const RigidBody& b) {
            return std::vector<glm::vec3>{b.position(),
                                          b.rotation(),
                                          b.scale(),
                                          b.linearVelocity(),
                                          b.angularVelocity(),
                                          b.gravity(),
                                          {b.mass(), b.friction(), b.restitution()},
                                          {b.linearDamping(), b.angularDamping(), float(b.rayCount())}};
        };
        const auto was = snapshot(before);
        GetParam().feed(*body, bad);
        EXPECT_EQ(snapshot(*body), was) << GetParam().name << " with " << bad;
        // The getters may look right while a bad number has reached the simulation; a step would
        // spread it into the position.
        world.step(PhysicsWorld::kFixedStep);
        EXPECT_TRUE(Units::finite(body->position())) << GetParam().name;
    }
}

// Several cases mix a bad number with good ones, such as an impulse of (v, 1, 0) or a damping of
// (v, 0.5). The whole call must be refused, not just the bad part.
INSTANTIATE_TEST_SUITE_P(Setters, NonFiniteInput,
                         testing::Values(Garbage{"position",
                                                 [](RigidBody& b, float v) {
                                                     b.setPosition({0, v, 0});
                                                 }},
                                         Garbage{"rotation",
                                                 [](RigidBody& b, float v) {
                                                     b.setRotation({v, 0, 0});
                                                 }},
                                         Garbage{"scale",
                                                 [](RigidBody& b, float v) {
                                                     b.setScale({1, 1, v});
                                                 }},
                                         Garbage{"linear velocity",
                                                 [](RigidBody& b, float v) {
                                                     b.setLinearVelocity({v, 0, 0});
                                                 }},
                                         Garbage{"angular velocity",
                                                 [](RigidBody& b, float v) {
                                                     b.setAngularVelocity({0, v, 0});
                                                 }},
                                         Garbage{"gravity",
                                                 [](RigidBody& b, float v) {
                                                     b.setGravity({0, v, 0});
                                                 }},
                                         Garbage{"impulse",
                                                 [](RigidBody& b, float v) {
                                                     b.applyCentralImpulse({v, 1, 0});
                                                 }},
                                         Garbage{"local impulse",
                                                 [](RigidBody& b, float v) {
                                                     b.applyCentralImpulse({0, 0, v}, Frame::Local);
                                                 }},
                                         Garbage{"force",
                                                 [](RigidBody& b, float v) {
                                                     b.applyCentralForce({1, v, 0});
                                                 }},
                                         Garbage{"mass", [](RigidBody& b, float v) { b.setMass(v); }},
                                         Garbage{"friction", [](RigidBody& b, float v) { b.setFriction(v); }},
                                         Garbage{"restitution", [](RigidBody& b, float v) { b.setRestitution(v); }},
                                         Garbage{"damping", [](RigidBody& b, float v) { b.setDamping(v, 0.5f); }},
                                         Garbage{"ray",
                                                 [](RigidBody& b, float v) {
                                                     b.addRay({0, 0, 0}, {0, 0, v});
                                                 }}),
                         [](const testing::TestParamInfo<Garbage>& info) {
                             // GoogleTest accepts letters, digits and underscores in parameter
                             // names, so "linear velocity" becomes "linear_velocity".
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST(RigidBodyTest, NonFiniteElapsedTimeStepsNothing)
{
    PhysicsWorld world;
    auto body = boxAt(world, {100, 100, 100}, {0, 500, 0}, 1);
    // step returns how many fixed steps it ran; NaN, infinity and negative time must run none and
    // leave the body where it was placed.
    for (double bad : {double(kNaN), double(kInf), -1.0}) EXPECT_EQ(world.step(bad), 0);
    EXPECT_EQ(body->position(), glm::vec3(0, 500, 0));
    // A long frame is cut to three fixed steps.
    EXPECT_EQ(world.step(1.0), PhysicsWorld::kMaxSubSteps);
    // Just three steps of gravity have acted, 10 * 3 / 60 = 0.5, although a whole second was
    // passed in; the rest of the time gives no fall.
    EXPECT_NEAR(body->linearVelocity().y, -10 * 3 / 60.0f, 1e-3f);
}

TEST(RigidBodyTest, CreateRefusesMissingShapeAndBadMass)
{
    PhysicsWorld world;
    // Refusal is a null result, so callers have to check it. A mass of 0 is valid and makes a
    // static body; a negative or NaN mass is not.
    EXPECT_EQ(RigidBody::create(world, nullptr, 1), nullptr);
    EXPECT_EQ(RigidBody::create(world, Shape::sphere(10), -1), nullptr);
    EXPECT_EQ(RigidBody::create(world, Shape::sphere(10), kNaN), nullptr);
}

TEST(RigidBodyTest, BodiesMayOutliveTheirWorld)
{
    auto world = std::make_unique<PhysicsWorld>();
    auto body = boxAt(*world, {100, 100, 100}, {0, 0, 0}, 1);
    // Destroying the world takes the body out of it. From then on addToWorld has no effect, but
    // the body still keeps and returns the position it is given.
    world.reset();
    EXPECT_FALSE(body->inWorld());
    body->addToWorld();
    body->setPosition({1, 2, 3});
    EXPECT_FALSE(body->inWorld());
    EXPECT_EQ(body->position(), glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace torvane::physics
