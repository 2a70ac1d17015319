/*
 * Runs a four-wheeled car in a stepped physics world and reads the result from the chassis body
 * and from the skins that record each wheel's pose. The fixture builds the car and lets it settle,
 * so its tests start from a car at rest on the floor. They then set forces, steering or brakes by
 * wheel index and step the world to see the effect. The last test works without the fixture and
 * covers which bodies may become a chassis.
 */
#include "platform/physics/Vehicle.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"
#include "platform/physics/RigidBody.hpp"

namespace torvane::physics {
namespace {

using testing_support::boxAt;
using testing_support::RecordingSkin;
using testing_support::runSteps;

// A 1200 chassis of 200 x 50 x 400 on four wheels of radius 30, on a floor whose top is y 0.
struct VehicleFixture : testing::Test {
    void SetUp() override
    {
        floor = boxAt(world, {20000, 100, 20000}, {0, -50, 0}, 0);
        chassis = boxAt(world, {200, 50, 400}, {0, 100, 0}, 1200);
        chassis->setDamping(0.1f, 0.1f);
        const VehicleTuning tuning{100, 0.83f, 0.85f, 10, 2, 10000};
        car = Vehicle::create(world, *chassis, tuning);
        ASSERT_TRUE(car);
        // Wheels 0 and 1 sit at +Z and are the front pair. The test on i below and the steering
        // calls in drive() depend on this order.
        const std::array<glm::vec3, 4> corners{{{90, 0, 150}, {-90, 0, 150}, {90, 0, -150}, {-90, 0, -150}}};
        for (int i = 0; i < 4; ++i) {
            WheelSpec wheel;
            wheel.connection = corners[std::size_t(i)];
            wheel.restLength = 30;
            wheel.radius = 30;
            wheel.front = i < 2;
            wheel.skin = &wheels[std::size_t(i)];
            // The returned index names the wheel in later calls, so it has to follow the order of
            // adding.
            ASSERT_EQ(car->addWheel(wheel), i);
            car->setDamping(i, 4.5f, 4.5f);
            car->setRollInfluence(i, 0.01f);
        }
        car->addToWorld();
        // The chassis starts with its centre at 100 and needs these steps to sink onto its
        // suspension before a test measures anything.
        runSteps(world, 120);
    }

    // Pushes with all four wheels but steers only the front two, setting the inputs afresh before
    // each single fixed step.
    void drive(float force, float steer, int frames)
    {
        for (int frame = 0; frame < frames; ++frame) {
            for (int i = 0; i < 4; ++i) car->setEngineForce(i, force);
            car->setSteering(0, steer);
            car->setSteering(1, steer);
            world.step(PhysicsWorld::kFixedStep);
        }
    }

    // Members are destroyed in reverse order: the car goes before its chassis, and the world
    // outlives both.
    PhysicsWorld world;
    std::unique_ptr<RigidBody> floor;
    std::unique_ptr<RigidBody> chassis;
    std::unique_ptr<Vehicle> car;
    std::array<RecordingSkin, 4> wheels;
};

TEST_F(VehicleFixture, StandsOnItsWheels)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(car->touchesGround(i)) << i;
        // A wheel of radius 30 standing on a floor at y 0 has its centre at 30.
        EXPECT_NEAR(wheels[std::size_t(i)].last.position.y, 30, 3.0f) << "wheel " << i << " on the floor";
    }
    EXPECT_GT(chassis->position().y, 30);
    EXPECT_LT(chassis->position().y, 100);
    EXPECT_NEAR(chassis->rotation().x, 0, 1.0f);
    EXPECT_NEAR(wheels[0].last.position.x, 90, 1.0f);
    EXPECT_NEAR(wheels[0].last.position.z, 150, 1.0f);
}

TEST_F(VehicleFixture, EngineForceDrivesForwardAndSteeringTurns)
{
    drive(3500, 0, 120);
    const glm::vec3 ahead = chassis->position();
    EXPECT_GT(ahead.z, 50) << "forward is +Z";
    EXPECT_NEAR(ahead.x, 0, 2.0f);

    drive(3500, 0.3f, 120);
    // Only the size of the turn is checked, so the test does not fix which way a positive steering
    // value goes.
    EXPECT_GT(std::abs(chassis->rotation().y), 10) << "steered wheels turn the car";
    EXPECT_GT(std::abs(chassis->position().x), 20);
}

TEST_F(VehicleFixture, BrakeStopsTheCar)
{
    drive(3500, 0, 120);
    // Shows that the car is really moving; otherwise a car that never started would pass the check
    // at the end.
    ASSERT_GT(chassis->linearVelocity().z, 0.5f);  // physics units a second
    for (int i = 0; i < 4; ++i) {
        // The engine is cut first so that the brake does not work against it.
        car->setEngineForce(i, 0);
        car->setBrake(i, 150);
    }
    EXPECT_EQ(car->brake(2), 150);
    runSteps(world, 240);
    EXPECT_NEAR(chassis->linearVelocity().z, 0, 0.01f);
}

TEST_F(VehicleFixture, IgnoresBadInputAndUnknownWheels)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A refused value must leave the earlier one standing: 0 for force and steering, which were
    // never set, and 30 for the rest length given in SetUp. Index 7 is past the four wheels.
    car->setEngineForce(0, nan);
    car->setSteering(1, nan);
    car->setEngineForce(7, 100);
    car->setSuspensionRestLength(0, -1);
    EXPECT_EQ(car->engineForce(0), 0);
    EXPECT_EQ(car->steering(1), 0);
    EXPECT_FLOAT_EQ(car->suspensionRestLength(0), 30);
    WheelSpec flat;
    flat.radius = 0;
    EXPECT_EQ(car->addWheel(flat), -1);
    // The radius is made valid so that the NaN position is the sole reason for the second refusal.
    flat.radius = 10;
    flat.connection.x = nan;
    EXPECT_EQ(car->addWheel(flat), -1);
    EXPECT_EQ(car->wheelCount(), 4u);
}

TEST_F(VehicleFixture, ChassisGoingFirstTakesTheCarOutOfTheWorld)
{
    // Destroys the body while the car that uses it still exists. The steps that follow must run
    // without the car, and a later addToWorld must have no effect.
    chassis.reset();
    runSteps(world, 3);
    EXPECT_FALSE(car->inWorld());
    car->addToWorld();
    EXPECT_FALSE(car->inWorld());
}

TEST(VehicleTest, NeedsADynamicChassisOfTheSameWorld)
{
    PhysicsWorld world, other;
    auto still = boxAt(world, {100, 100, 100}, {0, 0, 0}, 0);
    auto moving = boxAt(world, {100, 100, 100}, {0, 0, 0}, 10);
    EXPECT_EQ(Vehicle::create(world, *still, {}), nullptr);
    // The same body is accepted in its own world on the next line, so the foreign world alone
    // causes this refusal.
    EXPECT_EQ(Vehicle::create(other, *moving, {}), nullptr);
    EXPECT_NE(Vehicle::create(world, *moving, {}), nullptr);
}

}  // namespace
}  // namespace torvane::physics
