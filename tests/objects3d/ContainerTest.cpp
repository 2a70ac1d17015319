/*
 * Tests the container's spawn event, collision, rays, turning, grid editing and sizes, both on a
 * plain container, which has no body, and on one that builds a box body. The tests with a body
 * switch collision on, add the container to the engine and then call Init, after which the body
 * exists. From there the harness runs frames, and the checks compare what the body and the
 * container say about position and rotation.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "objects3d/MyCube.hpp"
#include "objects3d/MyObjectContainer3D.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/js/Heap.hpp"
#include "platform/scene3d/BoxGeometry.hpp"

using namespace torvane;
using scene3d::Dimension;
using torvane::testing::PhysicsHarness;

namespace {

// A container that builds a box body of 100 where it stands, as the vehicle and terrain do.
class BoxContainer : public MyObjectContainer3D {
public:
    // Does nothing when a body exists or the engine has no physics, so a repeated call keeps the
    // first body. The container's position and rotation are copied before the body is handed over,
    // so it starts where the container stands.
    void AddRigidBody() override
    {
        ScenePhysics* physics = ScenePhysics::of(engine());
        if (body() || !physics) {
            return;
        }
        std::shared_ptr<physics::RigidBody> made =
            physics::RigidBody::create(physics->world(), physics::Shape::box(100, 100, 100), 1);
        made->setPosition(position());
        made->setRotation(rotation());
        setBody(std::move(made));
    }
};

std::shared_ptr<MyCube> cube(double size, const glm::vec3& at)
{
    auto c = std::make_shared<MyCube>();
    for (Dimension d : {Dimension::Width, Dimension::Height, Dimension::Depth}) {
        c->setSize(d, size);
    }
    c->setPosition(at);
    return c;
}

class ContainerTest : public ::testing::Test {
protected:
    PhysicsHarness h;
};

}  // namespace

TEST_F(ContainerTest, PlainContainerBuildsNoBodyAndFiresItsSpawnBlockOnce)
{
    js::Heap heap;
    auto plain = std::make_shared<MyObjectContainer3D>();
    // The value of the script's assignment is the object itself, which also stays in the global
    // "spawn", so the count can be read back later.
    plain->onSpawnClass = heap.evaluate("spawn = { calls: 0, event: function () { this.calls++; } }");
    EXPECT_FALSE(plain->collisionFlag());
    plain->setCollision(true);
    EXPECT_TRUE(plain->collisionFlag());
    plain->Init();
    plain->Init();
    EXPECT_EQ(plain->body(), nullptr);
    EXPECT_EQ(heap.evaluate("spawn.calls").toNumber(), 1);
    plain->setCollision(false);
    EXPECT_FALSE(plain->collisionFlag());
}

TEST_F(ContainerTest, ContainerWithABodyFallsCollidesAndReportsRaysLikeAMesh)
{
    // The floor is centred at y = -1000 with sides of 2000, which puts its top at y = 0.
    auto floor = cube(2000, {0, -1000, 0});
    floor->setStatic(true);
    floor->setCollision(true);
    h.add(floor, "floor");
    // The target stands level with the container's start at y = 300 and 400 along z, so a ray of
    // 1000 along z meets its near face at z = 350.
    auto target = cube(100, {0, 300, 400});
    target->setStatic(true);
    target->setCollision(true);
    h.add(target, "target");

    auto container = std::make_shared<BoxContainer>();
    container->setPositionAxis(1, 300);
    container->setCollision(true);
    h.add(container, "container");
    container->Init();
    ASSERT_NE(container->body(), nullptr);
    ASSERT_TRUE(container->body()->inWorld());
    container->AddRayCast(0, 0, 0, 0, 0, 1000);
    h.frames(1);
    EXPECT_EQ(container->getProperty("rayHitObject").toString(), "target");
    // Reading the property uses up the hit, so a second read without a new frame gives null.
    EXPECT_TRUE(container->getProperty("rayHitObject").isNull());

    h.seconds(3);
    // The box is 100 high and comes to rest on the floor's top at 0, so its centre lies at 50.
    EXPECT_NEAR(container->position().y, 50, 1.0);
    EXPECT_TRUE(container->IsCollideObject("floor"));
    // A contact is used up by the question too: the first call answers true and clears it.
    EXPECT_FALSE(container->IsCollideObject("floor"));
    EXPECT_FALSE(container->IsCollideObject("stranger"));
    EXPECT_TRUE(floor->IsCollideObject("container"));
    // Fallen below the target: the ray passes under it.
    container->takeRayHitObject();
    // The take before this frame discards any hit left from the fall. The ray now runs at y = 50,
    // while the target spans 250 to 350.
    h.frames(1);
    EXPECT_FALSE(container->takeRayHitObject().has_value());

    // Setters move the body; the next step moves the container.
    container->setPositionAxis(0, 500);
    h.frames(1);
    EXPECT_NEAR(container->position().x, 500, 0.5);
}

TEST_F(ContainerTest, RemovingTheBodyLeavesTheContainerWherePhysicsPutIt)
{
    auto container = std::make_shared<BoxContainer>();
    container->setCollision(true);
    h.add(container, "container");
    container->Init();
    physics::RigidBody& body = *container->body();
    // The body is moved directly and no frame runs, so the container has not followed yet. The
    // removal has to copy the position and rotation back before it lets the body go, and this
    // reference must not be used after it.
    body.setPosition({5, 2, 0});
    body.setRotation({0, 30, 0});
    container->RemoveRigidBody();
    EXPECT_EQ(container->body(), nullptr);
    EXPECT_NEAR(container->position().x, 5, 1e-4);
    EXPECT_NEAR(container->position().y, 2, 1e-4);
    EXPECT_NEAR(container->rotationAxis(1), 30, 1e-3);
}

TEST_F(ContainerTest, RotationsAndTurnsGoToTheBodyWhenThereIsOne)
{
    // Seen from the container at the origin, equal distances of 100 along x and z make a heading
    // of 45 degrees about y.
    auto target = cube(10, {100, 0, 100});
    h.add(target, "target");
    auto container = std::make_shared<BoxContainer>();
    container->setCollision(true);
    h.add(container, "container");
    container->Init();
    container->body()->setGravity(glm::vec3(0));
    container->setRotationAxis(1, 20);
    EXPECT_NEAR(container->body()->rotation().y, 20, 1e-3);
    container->setLocalRotation(0, 10);
    EXPECT_NEAR(container->body()->rotation().x, 10, 1e-2);
    EXPECT_NEAR(container->body()->rotation().y, 20, 1e-2);
    // Undoes the tilt about x, so that the turn towards the target starts from a level container.
    container->setLocalRotation(0, 0);
    container->RotateTowards("target", 0, 0, 0, true, true, true);
    EXPECT_NEAR(container->rotationAxis(1), 45, 1.0);
    // An unknown name leaves the rotation alone, even though an extra 90 degrees is asked for.
    container->RotateTowards("nobody", 0, 90, 0, true, true, true);
    EXPECT_NEAR(container->rotationAxis(1), 45, 1.0);
}

TEST_F(ContainerTest, GridEditingSnapsToTheEngineGrid)
{
    h.engine->grid = 5;
    auto container = std::make_shared<MyObjectContainer3D>();
    container->GridUpdate();
    container->GridScale(7, 0, 0);
    // With a grid of 5, a scale of 1.07 snaps to 1.05. The 3 that follows brings the sum to 10,
    // which gives 1.10.
    EXPECT_NEAR(container->scaleX(), 1.05, 1e-6);
    container->GridScale(3, 0, 0);
    EXPECT_NEAR(container->scaleX(), 1.1, 1e-6);
    EXPECT_NEAR(container->scaleY(), 1, 1e-6);

    container->GridMove(10.123, 0, 0);
    // Moves are rounded to two decimals and not to the grid of 5, so 10.123 becomes 10.12.
    EXPECT_NEAR(container->position().x, 10.12, 1e-4);

    container->setScaleAxis(0, 0);
    // A scale of zero is stored as 1e-8, which keeps the matrix invertible.
    EXPECT_NEAR(container->scaleX(), 1e-8, 1e-12);
}

TEST_F(ContainerTest, SizesForwardToTheGeometryAndAreNaNWithoutOne)
{
    auto container = std::make_shared<MyObjectContainer3D>();
    EXPECT_TRUE(std::isnan(container->size(Dimension::Width)));
    // Without a geometry there is nothing to take the size, so the call has no effect and the size
    // still reads as NaN.
    container->setSize(Dimension::Width, 40);
    EXPECT_TRUE(std::isnan(container->size(Dimension::Width)));
    container->geometry = std::make_shared<scene3d::BoxGeometry>();
    container->setSize(Dimension::Width, 40);
    EXPECT_EQ(container->size(Dimension::Width), 40);
    EXPECT_EQ(container->getProperty("width").toNumber(), 40);
}
