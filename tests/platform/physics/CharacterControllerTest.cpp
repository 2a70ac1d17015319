/*
 * Settles a character on a fixed floor, then checks where walking, jumping, ledges, walls, warps
 * and rays leave it. The fixture builds a fresh world for each test and records the height at
 * which the character came to rest, and the walking, jumping and ledge tests measure heights
 * against that. Places are read in display units, while walk directions and jump speeds are in
 * physics units of 100 display units. The simulation advances in fixed steps of 1/60 second when a
 * test asks for them, so distances follow from step counts.
 */
#include "platform/physics/CharacterController.hpp"

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/Shape.hpp"

namespace torvane::physics {
namespace {

using testing_support::boxAt;
using testing_support::RecordingSkin;
using testing_support::runSteps;

// A capsule 100 tall standing on a floor whose top is at y 0.
struct CharacterFixture : testing::Test {
    void SetUp() override
    {
        floor = boxAt(world, {4000, 100, 4000}, {0, -50, 0}, 0);
        stand(Shape::capsule(25, 100), CharacterController::kStepHeight);
    }

    // Replaces the current character, lets the new one settle and measures its height again, so a
    // test can swap the shape after SetUp. A failed ASSERT in here returns from this helper, not
    // from the test that called it.
    void stand(std::shared_ptr<Shape> shape, float stepHeight)
    {
        character = CharacterController::create(world, std::move(shape), stepHeight);
        ASSERT_TRUE(character);
        character->setSkin(&skin);
        // Half of a 100 tall shape is 50, so the centre starts 10 above its resting place and has
        // one second to fall and settle.
        character->warp({0, 60, 0});
        character->addToWorld();
        runSteps(world, 60);
        ASSERT_TRUE(character->onGround());
        standing = character->position().y;
        ASSERT_NEAR(standing, 50, 2.0f);
    }

    PhysicsWorld world;
    std::unique_ptr<RigidBody> floor;
    std::unique_ptr<CharacterController> character;
    RecordingSkin skin;
    float standing = 0;
};

// The walk is physics units per step: 0.02 is 2 display units a step.
TEST_F(CharacterFixture, WalksByTheDisplacementOfEveryStep)
{
    // Forward is +Z before any turn, so 30 steps of 2 display units end at z 60.
    character->setWalkDirection(character->forward() * 0.02f);
    runSteps(world, 30);
    EXPECT_NEAR(character->position().z, 60, 1.0f);
    EXPECT_NEAR(character->position().x, 0, 0.1f);
    EXPECT_NEAR(character->position().y, standing, 0.5f);
    EXPECT_EQ(skin.last.position, character->position()) << "the skin follows the walk";

    // Turned a quarter to the right, forward is +X and the right side is -Z.
    character->setRotation({0, 90, 0});
    // Thirty steps along -Z undo the 60 units just walked. A direction added to the old one,
    // instead of replacing it, would leave z at 60.
    character->setWalkDirection(character->right() * 0.02f);
    runSteps(world, 30);
    EXPECT_NEAR(character->position().z, 0, 1.0f);
    EXPECT_NEAR(character->rotation().y, 90, 0.01f) << "the controller keeps the turn";

    // A walk direction stays in force from step to step, so stopping takes an explicit zero.
    character->setWalkDirection({0, 0, 0});
    const glm::vec3 stop = character->position();
    runSteps(world, 10);
    EXPECT_NEAR(glm::distance(character->position(), stop), 0, 0.01f);
}

TEST_F(CharacterFixture, JumpsOnlyFromTheGround)
{
    // Physics units a second, as a project gives it: the camera's character box jumps with 6.
    character->setJumpSpeed(6);
    EXPECT_EQ(character->jumpSpeed(), 6);
    ASSERT_TRUE(character->jump());
    runSteps(world, 5);
    EXPECT_FALSE(character->onGround());
    const float rising = character->position().y;
    EXPECT_GT(rising, standing + 10);
    EXPECT_FALSE(character->jump()) << "no jump in the air";

    // Gravity takes 30 / 60 = 0.5 off the speed before each move, so the moves run at 5.5, 5, 4.5
    // and so on to 0. These add up to 33, and 33 / 60 is the 0.55 expected below.
    float peak = rising;
    for (int frame = 0; frame < 120; ++frame) {
        world.step(PhysicsWorld::kFixedStep);
        peak = std::max(peak, character->position().y);
    }
    // About v^2 / 2g = 0.6 with v = 6 and a character's g = 30 physics units; Bullet's
    // controller takes a step's fall off before each move, which makes it 0.55.
    EXPECT_NEAR(peak - standing, 55, 2.0f);
    EXPECT_TRUE(character->onGround());
    EXPECT_NEAR(character->position().y, standing, 1.0f);
    EXPECT_TRUE(character->jump());
}

struct LedgeCase {
    float stepHeight;
    bool climbs;
};

class CharacterOnLedge : public CharacterFixture, public testing::WithParamInterface<LedgeCase> {};

// A box has no round bottom to slide up an edge with, so only the step height lifts it.
TEST_P(CharacterOnLedge, StepsOverALedgeBelowItsStepHeight)
{
    stand(Shape::box(50, 100, 50), GetParam().stepHeight);
    // The ledge's top is at y 8 and its near edge at z 100; 100 steps of 3 units would carry an
    // unhindered box to z 300.
    auto ledge = boxAt(world, {400, 8, 400}, {0, 4, 300}, 0);
    character->setWalkDirection({0, 0, 0.03f});
    runSteps(world, 100);
    if (GetParam().climbs) {
        EXPECT_NEAR(character->position().z, 300, 3.0f);
        EXPECT_NEAR(character->position().y, standing + 8, 2.0f);
    } else {
        // The box reaches 25 ahead of its centre, so blocked by the edge at z 100 it stays near z
        // 75.
        EXPECT_LT(character->position().z, 100);
        EXPECT_NEAR(character->position().y, standing, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, CharacterOnLedge,
                         testing::Values(LedgeCase{CharacterController::kStepHeight, true}, LedgeCase{0, false}));

TEST_F(CharacterFixture, StepsOverASmallLedgeButNotAWall)
{
    auto ledge = boxAt(world, {400, 8, 400}, {0, 4, 300}, 0);
    auto wall = boxAt(world, {400, 200, 100}, {0, 100, 700}, 0);
    int wallHeard = 0, characterHeardWall = 0;
    // The comparison adds 1 for the partner asked about and 0 for others, so the floor and the
    // ledge do not count.
    wall->setContactHandler([&](Collider& other) { wallHeard += &other == character.get(); });
    character->setContactHandler([&](Collider& other) { characterHeardWall += &other == wall.get(); });

    character->setWalkDirection({0, 0, 0.03f});
    runSteps(world, 100);
    EXPECT_NEAR(character->position().z, 300, 3.0f);
    EXPECT_NEAR(character->position().y, standing + 8, 2.0f) << "up on the ledge";

    // Another 600 units of walking would end near z 900. The wall's near face is at z 650, and the
    // capsule's radius of 25 should hold its centre at about 625.
    runSteps(world, 200);
    EXPECT_LT(character->position().z, 650 - 25 + 2) << "through the wall";
    EXPECT_GT(character->position().z, 600);
    EXPECT_GT(wallHeard, 0);
    EXPECT_GT(characterHeardWall, 0);
}

TEST_F(CharacterFixture, WarpMovesTheSkinAtOnce)
{
    const int before = skin.calls;
    // No step runs before the checks, so the added skin call must come from setPosition itself.
    character->setPosition({100, 60, 100});
    EXPECT_EQ(skin.calls, before + 1);
    EXPECT_NEAR(glm::distance(skin.last.position, glm::vec3(100, 60, 100)), 0, 1e-3f);
    EXPECT_EQ(character->position(), skin.last.position);
}

TEST_F(CharacterFixture, BodiesRaysSeeTheCharacter)
{
    // The watcher hangs at the height of the character's middle, and its ray runs from z -300 to z
    // 700, through the character at z 0.
    auto watcher = boxAt(world, {50, 50, 50}, {0, 50, -300}, 0);
    watcher->addRay({0, 0, 0}, {0, 0, 1000});
    Collider* seen = nullptr;
    watcher->setRayHitHandler([&](const RayHit& hit) { seen = hit.other; });
    world.step(PhysicsWorld::kFixedStep);
    EXPECT_EQ(seen, character.get());
}

TEST_F(CharacterFixture, NonFiniteInputChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec3 where = character->position();
    // The character stands still beforehand, so a refused position and a refused walk direction
    // both show as no movement over the next steps.
    character->setPosition({nan, 0, 0});
    character->setWalkDirection({0, 0, nan});
    character->setJumpSpeed(nan);
    character->setStepHeight(nan);
    character->setRotation({0, nan, 0});
    runSteps(world, 10);
    EXPECT_NEAR(glm::distance(character->position(), where), 0, 0.01f);
    EXPECT_EQ(character->stepHeight(), CharacterController::kStepHeight);
}

TEST(CharacterControllerTest, NeedsAConvexShape)
{
    PhysicsWorld world;
    const std::vector<glm::vec3> corners{{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
    const std::vector<std::uint32_t> indices{0, 1, 2};
    const MeshPart part{corners, indices};
    // A refusal comes back as null. The box made in the same world shows that the shape was the
    // reason.
    EXPECT_EQ(CharacterController::create(world, Shape::triangleMesh({&part, 1})), nullptr);
    EXPECT_EQ(CharacterController::create(world, nullptr), nullptr);
    EXPECT_NE(CharacterController::create(world, Shape::box(50, 100, 50)), nullptr);
}

}  // namespace
}  // namespace torvane::physics
