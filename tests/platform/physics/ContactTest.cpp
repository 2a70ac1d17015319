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

// Counts, per step, the reports one object receives by the partner's user pointer.
struct Reports {
    void listen(Collider& collider)
    {
        collider.setContactHandler([this](Collider& other) { ++perStep[static_cast<const char*>(other.user())]; });
    }
    std::map<const char*, int> take() { return std::exchange(perStep, {}); }
    std::map<const char*, int> perStep;
};

const char kGround[] = "ground";
const char kLower[] = "lower";
const char kUpper[] = "upper";

TEST(ContactTest, TouchingBoxesReportEachOtherOncePerStep)
{
    PhysicsWorld world;
    auto ground = boxAt(world, {2000, 100, 2000}, {0, -50, 0}, 0);
    auto lower = boxAt(world, {100, 100, 100}, {0, 50, 0}, 1);
    auto upper = boxAt(world, {100, 100, 100}, {0, 150, 0}, 1);
    ground->setUser(const_cast<char*>(kGround));
    lower->setUser(const_cast<char*>(kLower));
    upper->setUser(const_cast<char*>(kUpper));
    Reports onGround, onLower, onUpper;
    onGround.listen(*ground);
    onLower.listen(*lower);
    onUpper.listen(*upper);

    runSteps(world, 30);
    onGround.take(), onLower.take(), onUpper.take();
    for (int frame = 0; frame < 10; ++frame) {
        world.step(PhysicsWorld::kFixedStep);
        EXPECT_EQ(onLower.take(), (std::map<const char*, int>{{kGround, 1}, {kUpper, 1}}));
        EXPECT_EQ(onUpper.take(), (std::map<const char*, int>{{kLower, 1}}));
        EXPECT_EQ(onGround.take(), (std::map<const char*, int>{{kLower, 1}}));
    }

    upper->setPosition({1000, 150, 0});
    upper->setGravity({0, 0, 0});
    upper->setLinearVelocity({0, 0, 0});
    runSteps(world, 2);
    onLower.take(), onUpper.take();
    world.step(PhysicsWorld::kFixedStep);
    EXPECT_EQ(onUpper.take(), (std::map<const char*, int>{}));
    EXPECT_EQ(onLower.take(), (std::map<const char*, int>{{kGround, 1}}));
}

TEST(ContactTest, BoxesApartReportNothing)
{
    PhysicsWorld world;
    auto a = boxAt(world, {100, 100, 100}, {0, 0, 0}, 0);
    auto b = boxAt(world, {100, 100, 100}, {101, 0, 0}, 0);
    auto c = boxAt(world, {100, 100, 100}, {0, 0, 103}, 1);
    c->setGravity({0, 0, 0});
    int reports = 0;
    for (Collider* collider : {static_cast<Collider*>(a.get()), static_cast<Collider*>(b.get()),
                               static_cast<Collider*>(c.get())})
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
