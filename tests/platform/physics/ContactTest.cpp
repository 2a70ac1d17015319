#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"

namespace torvane::physics {
namespace {

using testing_support::boxAt;
using testing_support::runSteps;

const char kGround[] = "ground";
const char kLower[] = "lower";
const char kUpper[] = "upper";

// Counts every report of a run, by partner.
struct Tally {
    void listen(Collider& collider)
    {
        collider.setContactHandler([this](Collider& other) { ++heard[static_cast<const char*>(other.user())]; });
    }
    std::map<const char*, int> take() { return std::exchange(heard, {}); }
    std::map<const char*, int> heard;
};

// A stack resting for seconds is told of each touch once, when it begins; the world still
// knows who touches whom. A pair that parts and meets again is told again.
TEST(ContactTest, TouchingBoxesReportEachOtherOnceWhenTheyBeginTouching)
{
    PhysicsWorld world;
    auto ground = boxAt(world, {2000, 100, 2000}, {0, -50, 0}, 0);
    auto lower = boxAt(world, {100, 100, 100}, {0, 50, 0}, 1);
    auto upper = boxAt(world, {100, 100, 100}, {0, 150, 0}, 1);
    ground->setUser(const_cast<char*>(kGround));
    lower->setUser(const_cast<char*>(kLower));
    upper->setUser(const_cast<char*>(kUpper));
    Tally onGround, onLower, onUpper;
    onGround.listen(*ground);
    onLower.listen(*lower);
    onUpper.listen(*upper);

    runSteps(world, 180);
    EXPECT_EQ(onLower.take(), (std::map<const char*, int>{{kGround, 1}, {kUpper, 1}}));
    EXPECT_EQ(onUpper.take(), (std::map<const char*, int>{{kLower, 1}}));
    EXPECT_EQ(onGround.take(), (std::map<const char*, int>{{kLower, 1}}));
    EXPECT_TRUE(world.touching(*lower, *ground));
    EXPECT_TRUE(world.touching(*upper, *lower));
    EXPECT_FALSE(world.touching(*upper, *ground));
    EXPECT_EQ(world.touchCount(*lower), 2u);

    // Lifted off and dropped back: parted, then a new touch.
    upper->setPosition({0, 400, 0});
    runSteps(world, 2);
    EXPECT_FALSE(world.touching(*upper, *lower));
    EXPECT_EQ(world.touchCount(*lower), 1u);
    runSteps(world, 120);
    EXPECT_EQ(onUpper.take(), (std::map<const char*, int>{{kLower, 1}}));
    EXPECT_EQ(onLower.take(), (std::map<const char*, int>{{kUpper, 1}}));
    EXPECT_EQ(onGround.take(), (std::map<const char*, int>{}));

    // Out of the world and back in the same place: a new touch too.
    upper->removeFromWorld();
    EXPECT_FALSE(world.touching(*upper, *lower));
    upper->addToWorld();
    runSteps(world, 2);
    EXPECT_EQ(onUpper.take(), (std::map<const char*, int>{{kLower, 1}}));
}

// Resting bodies fall asleep as Bullet's do; asleep they keep touching and are told nothing
// new. Whatever may move a body wakes it, and waking alone is no new touch.
TEST(ContactTest, RestingBodiesSleepKeepTheirTouchesAndWakeOnAnyWriteThatMovesThem)
{
    struct Case {
        const char* name;
        std::function<void(RigidBody&)> write;
    };
    const Case cases[] = {
        {"place", [](RigidBody& b) { b.setPosition(b.position()); }},
        {"turn", [](RigidBody& b) { b.setRotation(b.rotation()); }},
        {"scale",
         [](RigidBody& b) {
             b.setScale({1, 1, 1.01f});
         }},
        {"mass", [](RigidBody& b) { b.setMass(3); }},
        {"velocity",
         [](RigidBody& b) {
             b.setLinearVelocity({0, 0, 0});
         }},
        {"turning velocity",
         [](RigidBody& b) {
             b.setAngularVelocity({0, 0, 0});
         }},
        {"gravity",
         [](RigidBody& b) {
             b.setGravity({0, -20, 0});
         }},
        {"impulse",
         [](RigidBody& b) {
             b.applyCentralImpulse({0, 0.01f, 0});
         }},
        {"force",
         [](RigidBody& b) {
             b.applyCentralForce({0, 0.01f, 0});
         }},
        {"friction", [](RigidBody& b) { b.setFriction(0.2f); }},
        {"restitution", [](RigidBody& b) { b.setRestitution(0.1f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        auto ground = boxAt(world, {2000, 100, 2000}, {0, -50, 0}, 0);
        auto box = boxAt(world, {100, 100, 100}, {0, 50, 0}, 1);
        ground->setUser(const_cast<char*>(kGround));
        Tally onBox;
        onBox.listen(*box);
        runSteps(world, 240);
        ASSERT_TRUE(box->sleeping());
        EXPECT_TRUE(world.touching(*box, *ground));
        EXPECT_EQ(onBox.take(), (std::map<const char*, int>{{kGround, 1}}));

        c.write(*box);
        EXPECT_FALSE(box->sleeping());
        runSteps(world, 2);
        EXPECT_TRUE(world.touching(*box, *ground));
        EXPECT_EQ(onBox.take(), (std::map<const char*, int>{})) << "woken, still touching: no new touch";
    }
}

// An awake body's touch wakes a sleeping one; so does the going of what it rests on, and a
// fixed object moved away from under it.
TEST(ContactTest, SleepingBodiesWakeWhenTouchedOrWhenTheirSupportGoes)
{
    PhysicsWorld world;
    auto ground = boxAt(world, {2000, 100, 2000}, {0, -50, 0}, 0);
    auto shelf = boxAt(world, {300, 20, 300}, {600, 90, 0}, 0);
    auto box = boxAt(world, {100, 100, 100}, {0, 50, 0}, 1);
    auto onShelf = boxAt(world, {100, 100, 100}, {600, 150, 0}, 1);
    auto onBox = boxAt(world, {100, 100, 100}, {-600, 50, 0}, 1);
    runSteps(world, 240);
    ASSERT_TRUE(box->sleeping());
    ASSERT_TRUE(onShelf->sleeping());
    ASSERT_TRUE(onBox->sleeping());

    auto ball = RigidBody::create(world, Shape::sphere(30), 1);
    ball->setPosition({0, 200, 0});
    ball->addToWorld();
    runSteps(world, 30);
    EXPECT_TRUE(world.touching(*ball, *box));
    EXPECT_FALSE(box->sleeping()) << "an awake body's touch";

    shelf->setPosition({600, -1000, 0});
    runSteps(world, 30);
    EXPECT_LT(onShelf->position().y, 100) << "the fixed shelf moved away from under it";

    ground->removeFromWorld();
    EXPECT_FALSE(onBox->sleeping()) << "its ground left the world";
    runSteps(world, 30);
    EXPECT_LT(onBox->position().y, 0);
}

TEST(ContactTest, BoxesApartReportNothing)
{
    PhysicsWorld world;
    auto a = boxAt(world, {100, 100, 100}, {0, 0, 0}, 0);
    auto b = boxAt(world, {100, 100, 100}, {101, 0, 0}, 0);
    auto c = boxAt(world, {100, 100, 100}, {0, 0, 103}, 1);
    c->setGravity({0, 0, 0});
    int reports = 0;
    for (Collider* collider :
         {static_cast<Collider*>(a.get()), static_cast<Collider*>(b.get()), static_cast<Collider*>(c.get())})
        collider->setContactHandler([&](Collider&) { ++reports; });
    runSteps(world, 5);
    EXPECT_EQ(reports, 0);
}

// Reports go out in the order the objects were made, so the first made hears first.
TEST(ContactTest, HandlerMayDestroyItsPartner)
{
    PhysicsWorld world;
    auto ground = boxAt(world, {2000, 100, 2000}, {0, -50, 0}, 0);
    auto box = boxAt(world, {100, 100, 100}, {0, 49, 0}, 1);
    int boxHeard = 0;
    ground->setContactHandler([&](Collider&) { box.reset(); });
    box->setContactHandler([&](Collider&) { ++boxHeard; });
    world.step(PhysicsWorld::kFixedStep);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(boxHeard, 0);
    runSteps(world, 3);
}

TEST(ContactTest, PartnerTakenOutOfTheWorldIsNotReported)
{
    PhysicsWorld world;
    auto ground = boxAt(world, {2000, 100, 2000}, {0, -50, 0}, 0);
    auto box = boxAt(world, {100, 100, 100}, {0, 49, 0}, 1);
    int boxHeard = 0;
    ground->setContactHandler([&](Collider&) { box->removeFromWorld(); });
    box->setContactHandler([&](Collider&) { ++boxHeard; });
    world.step(PhysicsWorld::kFixedStep);
    EXPECT_FALSE(box->inWorld());
    EXPECT_EQ(boxHeard, 0);
}

TEST(ContactTest, HandlerMayDestroyItsOwnObject)
{
    PhysicsWorld world;
    auto box = boxAt(world, {100, 100, 100}, {0, 49, 0}, 1);
    auto ground = boxAt(world, {2000, 100, 2000}, {0, -50, 0}, 0);
    bool groundHeard = false;
    box->setContactHandler([&](Collider&) { box.reset(); });
    ground->setContactHandler([&](Collider&) { groundHeard = true; });
    world.step(PhysicsWorld::kFixedStep);
    EXPECT_EQ(box, nullptr);
    EXPECT_FALSE(groundHeard) << "told about an object that no longer exists";
    EXPECT_EQ(world.objectCount(), 1u);
    runSteps(world, 3);
}

// A new object made where a destroyed one lived (the allocator hands the same memory back)
// is not the partner that was touching.
TEST(ContactTest, ObjectMadeInADestroyedPartnersPlaceIsNotReported)
{
    PhysicsWorld world;
    auto ground = boxAt(world, {2000, 100, 2000}, {0, -50, 0}, 0);
    auto box = boxAt(world, {100, 100, 100}, {0, 49, 0}, 1);
    std::unique_ptr<RigidBody> replacement;
    int replacementHeard = 0;
    ground->setContactHandler([&](Collider&) {
        if (!box) return;
        box.reset();
        replacement = boxAt(world, {100, 100, 100}, {5000, 0, 0}, 0);
        replacement->setContactHandler([&](Collider&) { ++replacementHeard; });
    });
    world.step(PhysicsWorld::kFixedStep);
    EXPECT_EQ(replacementHeard, 0);
}
}  // namespace
}  // namespace torvane::physics
