#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "objects3d/MyCube.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/js/Callable.hpp"
#include "platform/js/Heap.hpp"

using namespace torvane;
using torvane::testing::PhysicsHarness;
using scene3d::Dimension;

namespace {

std::shared_ptr<MyCube> cube(double size = 100)
{
    auto c = std::make_shared<MyCube>();
    for (Dimension d : {Dimension::Width, Dimension::Height, Dimension::Depth}) {
        c->setSize(d, size);
    }
    return c;
}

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

    PhysicsHarness h;
    std::shared_ptr<MyCube> floor;
    std::shared_ptr<MyCube> box;
};

}  // namespace

TEST_F(PhysicsContactTest, TouchingObjectsReportEachOtherOncePerStep)
{
    h.frames(1);
    EXPECT_TRUE(box->IsCollideObject("floor"));
    EXPECT_FALSE(box->IsCollideObject("floor"));  // read once
    EXPECT_TRUE(box->IsCollideObject(std::nullopt));  // a flag of its own
    EXPECT_FALSE(box->IsCollideObject("nobody"));
    // The static floor hears of it too.
    EXPECT_TRUE(floor->IsCollideObject("box"));
    h.frames(1);
    EXPECT_TRUE(box->IsCollideObject("floor"));  // still touching: reported again

    box->setY(400);
    box->StopMotion();
    h.frames(1);
    box->IsCollideObject("floor");
    h.frames(1);
    EXPECT_FALSE(box->IsCollideObject("floor"));
}

TEST_F(PhysicsContactTest, IfCollisionEventObjectSeesTheContactInItsFrameEvent)
{
    js::Heap heap;
    heap.defineGlobal("box", box->wrapper(heap));
    const js::Value check = heap.evaluate(
        "({ model: box, hits: 0, event: function () {"
        "  if (this.model.IsCollideObject('floor') == true) { this.hits++; } } })");
    h.engine->AddEventListener("enterFrame", std::make_shared<ScriptEvent>(check));
    h.frames(3);
    EXPECT_EQ(check.get("hits").toNumber(), 3);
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
    h.frames(1);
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
    h.frames(1);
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
