/*
 * Casts rays from one fixed box towards others and checks which hits its handler is told of after
 * a step. The fixture's handler appends hits to a list, and stepAndTake empties that list, runs
 * one step and returns what the step added. Ray ends are given relative to the caster, so moving
 * or turning it moves the ray too.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"

namespace torvane::physics {
namespace {

using testing_support::boxAt;

struct RayFixture : testing::Test {
    void SetUp() override
    {
        // The ray starts inside the caster: its own shape must never count.
        caster = boxAt(world, {100, 100, 100}, {0, 0, 0}, 0);
        target = boxAt(world, {100, 100, 100}, {0, 0, 500}, 0);
        ASSERT_TRUE(caster->addRay({0, 0, 0}, {0, 0, 1000}));
        caster->setRayHitHandler([this](const RayHit& hit) { hits.push_back(hit); });
    }

    std::vector<RayHit> stepAndTake()
    {
        // Without this, hits from earlier steps would be counted again, and a miss could not be
        // seen as an empty list.
        hits.clear();
        world.step(PhysicsWorld::kFixedStep);
        return hits;
    }

    PhysicsWorld world;
    std::unique_ptr<RigidBody> caster;
    std::unique_ptr<RigidBody> target;
    std::vector<RayHit> hits;
};

TEST_F(RayFixture, RayAlongForwardReportsTheBoxInFrontUntilItMovesAway)
{
    for (int frame = 0; frame < 3; ++frame) {
        const auto got = stepAndTake();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].other, target.get());
        EXPECT_EQ(got[0].ray, 0u);
        // The target's near face is at 500 - 50 = 450, which is 0.45 of the ray's 1000. The normal
        // points back towards the caster.
        EXPECT_NEAR(got[0].point.z, 450, 0.5f);
        EXPECT_NEAR(got[0].fraction, 0.45f, 1e-3f);
        EXPECT_NEAR(got[0].normal.z, -1, 1e-3f);
    }
    // The box now spans x 250 to 350, clear of the ray at x 0.
    target->setPosition({300, 0, 500});
    EXPECT_TRUE(stepAndTake().empty());
}

TEST_F(RayFixture, RayMovesAndTurnsWithItsBody)
{
    target->setPosition({500, 0, 0});
    EXPECT_TRUE(stepAndTake().empty());
    // A quarter turn carries the ray from +Z to +X, where the near face of the box at x 500 lies
    // at 450.
    caster->setRotation({0, 90, 0});
    auto got = stepAndTake();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].point.x, 450, 0.5f);

    caster->setPosition({0, 0, -1000});
    caster->setRotation({0, 0, 0});
    EXPECT_TRUE(stepAndTake().empty()) << "the ray ends at z 0, short of a box out at x 500";
}

TEST_F(RayFixture, OnlyTheNearestHitOfEachRayIsReported)
{
    // This box, from z 150 to 250, hides the target behind it. The second ray points up, so each
    // ray has one hit, reported in the order the rays were added.
    auto nearer = boxAt(world, {100, 100, 100}, {0, 0, 200}, 0);
    ASSERT_TRUE(caster->addRay({0, 0, 0}, {0, 1000, 0}));
    auto above = boxAt(world, {100, 100, 100}, {0, 300, 0}, 0);
    const auto got = stepAndTake();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ray, 0u);
    EXPECT_EQ(got[0].other, nearer.get());
    EXPECT_EQ(got[1].ray, 1u);
    EXPECT_EQ(got[1].other, above.get());
}

TEST_F(RayFixture, RaysStopWhenRemovedOrOutOfTheWorld)
{
    caster->removeFromWorld();
    EXPECT_TRUE(stepAndTake().empty());
    // The ray survives leaving the world and reports again without being added anew.
    caster->addToWorld();
    EXPECT_EQ(stepAndTake().size(), 1u);
    caster->removeAllRays();
    EXPECT_TRUE(stepAndTake().empty());
    EXPECT_FALSE(caster->addRay({1, 2, 3}, {1, 2, 3})) << "a ray of no length";
}

}  // namespace
}  // namespace torvane::physics
