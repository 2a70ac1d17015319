#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "objects3d/MyCube.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/js/Callable.hpp"
#include "platform/js/Heap.hpp"

using namespace torvane;
using torvane::testing::PhysicsHarness;

namespace {

std::shared_ptr<MyCube> cube(double size = 100) { return torvane::testing::sizedCube(size); }

// A script object registered as generated code registers its event classes.
struct ScriptEvent : EventObject {
    explicit ScriptEvent(js::Value object) : object(std::move(object)) {}
    void event(const js::Value*) override { js::Callable::member(object, "event")(); }
    js::Value object;
};

// A wide static floor whose top is at y = 0, and a dynamic cube resting on it.
class PhysicsContactTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        floor = cube(1000);
        floor->setY(-500);
        floor->setStatic(true);
        floor->setCollision(true);
        h.add(floor, "floor");
        box = cube();
        box->setY(50);
        box->setCollision(true);
        h.add(box, "box");
    }

    // The box lifted off the floor and set down again: a new touch.
    void retouch()
    {
        box->setY(150);
        box->StopMotion();
        h.frames(1);
        box->setY(50);
        h.frames(1);
    }

    PhysicsHarness h;
    std::shared_ptr<MyCube> floor;
    std::shared_ptr<MyCube> box;
};

}  // namespace

TEST_F(PhysicsContactTest, TouchingObjectsReportEachOtherOnceWhenTheyBeginTouching)
{
    h.frames(1);
    EXPECT_TRUE(box->IsCollideObject("floor"));
    EXPECT_FALSE(box->IsCollideObject("floor"));      // read once
    EXPECT_TRUE(box->IsCollideObject(std::nullopt));  // a flag of its own
    EXPECT_FALSE(box->IsCollideObject("nobody"));
    // The static floor hears of it too.
    EXPECT_TRUE(floor->IsCollideObject("box"));
    h.frames(1);
    EXPECT_FALSE(box->IsCollideObject("floor"));  // still touching: the same touch
    EXPECT_FALSE(box->IsCollideObject(std::nullopt));
    EXPECT_FALSE(floor->IsCollideObject("box"));

    // Parted, then dropped back: a new touch.
    box->setY(400);
    box->StopMotion();
    h.frames(1);
    EXPECT_FALSE(box->IsCollideObject("floor"));
    h.seconds(1);
    EXPECT_TRUE(box->IsCollideObject("floor"));
    EXPECT_TRUE(floor->IsCollideObject("box"));
}

// A box resting on the floor for three seconds counts one hit, not one a frame; asleep it
// still touches, and a push that wakes it is no new touch.
TEST_F(PhysicsContactTest, IfCollisionEventObjectCountsALastingContactOnce)
{
    js::Heap heap;
    heap.defineGlobal("box", box->wrapper(heap));
    const js::Value check = heap.evaluate(
        "({ model: box, hits: 0, event: function () {"
        "  if (this.model.IsCollideObject('floor') == true) { this.hits++; } } })");
    h.engine->AddEventListener("enterFrame", std::make_shared<ScriptEvent>(check));
    h.frames(180);
    EXPECT_EQ(check.get("hits").toNumber(), 1);
    auto* body = box->rigidBody();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->sleeping());
    EXPECT_TRUE(h.physics->world().touching(*body, *floor->rigidBody()));
    // Woken and sliding along the floor it still touches: the same touch.
    heap.evaluate("box.linearVelocityX = 3;");
    EXPECT_FALSE(body->sleeping());
    h.frames(30);
    EXPECT_EQ(check.get("hits").toNumber(), 1);
    EXPECT_GT(box->x(), 20);
}

TEST_F(PhysicsContactTest, ResetCollisionDropsNamedFlagsAndKeepsTheAnyHitFlag)
{
    h.frames(1);
    box->ResetCollision();
    EXPECT_FALSE(box->IsCollideObject("floor"));
    EXPECT_TRUE(box->IsCollideObject(std::nullopt));
}

TEST_F(PhysicsContactTest, ContactWithAPlayersObjectMarksWhoAffectedItExceptOnAnotherPlayersCopy)
{
    floor->playerGuidOwn = "PLAYER-A";
    h.frames(1);
    EXPECT_EQ(box->effectedByPlayerGuid, "PLAYER-A");
    box->ResetCollision();
    EXPECT_EQ(box->effectedByPlayerGuid, "");

    box->multiPlayerInstance = true;
    retouch();
    EXPECT_TRUE(box->IsCollideObject("floor"));
    EXPECT_EQ(box->effectedByPlayerGuid, "");
}

// Who affected an object passes on through what it touches: a partner without a player of its
// own hands on the player that last affected it.
TEST_F(PhysicsContactTest, ContactPassesOnWhoAffectedThePartner)
{
    floor->effectedByPlayerGuid = "PLAYER-B";
    h.frames(1);
    EXPECT_EQ(box->effectedByPlayerGuid, "PLAYER-B");
    floor->playerGuidOwn = "PLAYER-A";  // a player's own object counts before what affected it
    retouch();
    EXPECT_EQ(box->effectedByPlayerGuid, "PLAYER-A");
}

TEST_F(PhysicsContactTest, RayAlongForwardReportsTheBoxInFrontUntilItMovesAway)
{
    auto eye = cube(20);
    eye->setY(300);
    eye->setGravity(1, 0);
    eye->setCollision(true);
    h.add(eye, "eye");
    auto target = cube(50);
    target->setY(300);
    target->setZ(200);
    target->setGravity(1, 0);
    target->setCollision(true);
    h.add(target, "target");
    // From inside its own shape: the caster itself is never reported.
    eye->AddRayCast(0, 0, 0, 0, 0, 500);
    h.frames(1);
    const js::Value first = eye->getProperty("rayHitObject");
    EXPECT_EQ(first.toString(), "target");
    EXPECT_TRUE(eye->getProperty("rayHitObject").isNull());  // read once

    target->setX(400);
    target->setZ(0);
    h.frames(1);
    EXPECT_FALSE(eye->takeRayHitObject().has_value());

    // The ray turns with its body.
    eye->setRotationY(90);
    h.frames(1);
    EXPECT_EQ(eye->takeRayHitObject(), "target");
    eye->RemoveAllRays();
    h.frames(1);
    EXPECT_FALSE(eye->takeRayHitObject().has_value());
}
