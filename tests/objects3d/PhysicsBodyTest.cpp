/*
 * Checks how a mesh gets, shares and gives back its rigid body. Switching collision on chooses a
 * shape from the mesh's base shape, extents, bounds or sub-models, takes a body from a pool keyed
 * by shape and size, and puts it into the physics world; switching it off or cleaning sends the
 * body back. Properties set before that moment are applied when the body is made, and later ones
 * go to the live body. The tests therefore depend on call order, and several keep a raw body
 * pointer to follow one body from owner to owner.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "objects3d/MeshRigidBody.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyGroup.hpp"
#include "objects3d/MyPlane.hpp"
#include "objects3d/MySphere.hpp"
#include "objects3d/PhysicsHarness.hpp"

using namespace torvane;
using scene3d::Dimension;
using torvane::testing::PhysicsHarness;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::shared_ptr<MyCube> box(double width, double height, double depth)
{
    auto c = std::make_shared<MyCube>();
    c->setSize(Dimension::Width, width);
    c->setSize(Dimension::Height, height);
    c->setSize(Dimension::Depth, depth);
    return c;
}

std::shared_ptr<MyCube> cube(double size = 100) { return box(size, size, size); }

// A mesh with no base shape of its own, whose bounds are its child's.
std::shared_ptr<MyGroup> groupAround(std::shared_ptr<MyCube> child)
{
    auto g = std::make_shared<MyGroup>();
    g->addChild(std::static_pointer_cast<GameObject>(child));
    return g;
}

// The mesh must have a body here, as nothing checks for null. Fetch the shape again after a
// rebuild, because the reference belongs to the body held at the time of the call.
const physics::Shape& shapeOf(const MyMesh& mesh) { return *mesh.rigidBody()->shape(); }

class PhysicsBodyTest : public ::testing::Test {
protected:
    PhysicsHarness h;
};

}  // namespace

TEST_F(PhysicsBodyTest, DroppedCubeComesToRestOnAStaticPlaneTheSameWayEveryRun)
{
    // The harness is a parameter that hides the fixture's own, so the same scene can be built and
    // run in two separate worlds.
    auto drop = [](PhysicsHarness& h) {
        auto floor = std::make_shared<MyPlane>();
        floor->setSize(Dimension::Width, 2000);
        floor->setSize(Dimension::Height, 2000);
        floor->setStatic(true);
        floor->setCollision(true);
        h.add(floor, "floor");
        auto box = cube();
        box->setY(500);
        box->setCollision(true);
        h.add(box, "box");
        h.seconds(4);
        return glm::vec3(box->x(), box->y(), box->z());
    };
    const glm::vec3 first = drop(h);
    // The plane's collision box is the thinnest one allowed, 1 unit, around y = 0.
    EXPECT_NEAR(first.y, 50.5, 1.0);
    EXPECT_NEAR(first.x, 0, 0.1);
    PhysicsHarness again;
    // Compared exactly, not within a tolerance: equal steps from an equal start must give
    // identical floats.
    EXPECT_EQ(drop(again), first);
}

TEST_F(PhysicsBodyTest, PoolGrowsOneBodyAtATimeAndHandsBackTheFreedBody)
{
    // The key is made of the shape and its unscaled width, height and depth.
    const std::string key = "box_100_100_100_";
    auto first = cube();
    first->setCollision(true);
    ASSERT_NE(h.physics->pool().pool().pool(key), nullptr);
    // The counter tells how many free bodies wait in the pool: 0 while the first cube holds the
    // only one, 1 once it is given back, and 0 again when the third cube takes it.
    EXPECT_EQ(h.physics->pool().pool().pool(key)->counter, 0u);
    auto second = cube();
    second->setCollision(true);
    EXPECT_NE(second->rigidBody(), first->rigidBody());

    physics::RigidBody* firstBody = first->rigidBody();
    first->setCollision(false);
    EXPECT_EQ(first->rigidBody(), nullptr);
    EXPECT_EQ(h.physics->pool().pool().pool(key)->counter, 1u);

    // Scaled, it still has the same unscaled size: the same pool.
    auto third = cube();
    third->setScaleX(2);
    third->setCollision(true);
    EXPECT_EQ(third->rigidBody(), firstBody);
    // The scale sits on the body and not in the shape, which is why cubes of different scale can
    // share a pool.
    EXPECT_EQ(third->rigidBody()->scale(), glm::vec3(2, 1, 1));
    EXPECT_EQ(h.physics->pool().pool().pool(key)->counter, 0u);
}

TEST_F(PhysicsBodyTest, BodyFromThePoolKeepsNothingOfItsPreviousOwner)
{
    auto target = cube();
    target->setZ(300);
    target->setStatic(true);
    target->setCollision(true);
    h.add(target, "target");

    auto first = cube();
    first->setCollision(true);
    // Dirties gravity, friction, velocity and rays, so that anything not reset on the way through
    // the pool shows up in the next owner. The first argument of the axis setters picks the axis:
    // 0 is x, 1 is y.
    first->setGravity(1, -20);
    first->setFriction(0.1);
    first->setLinearVelocity(0, 0.5);
    first->AddRayCast(0, 0, 0, 0, 0, 1000);
    physics::RigidBody* body = first->rigidBody();
    h.frames(1);
    // Taking the hit also clears it, so a hit found on this cube later could only come from the
    // new owner's ray.
    ASSERT_TRUE(first->takeRayHitObject().has_value());
    first->setCollision(false);
    EXPECT_FALSE(body->inWorld());

    auto taker = cube();
    // Set while there is no body yet; the value has to wait in the mesh and reach the body when it
    // is made.
    taker->setGravity(1, -5);
    taker->setCollision(true);
    ASSERT_EQ(taker->rigidBody(), body);
    EXPECT_EQ(body->gravity(), glm::vec3(0, -5, 0));
    EXPECT_EQ(body->linearVelocity(), glm::vec3(0));
    EXPECT_EQ(body->rayCount(), 0u);
    EXPECT_FLOAT_EQ(body->friction(), 0.9f);
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.0f);
    // The skin is where the body reports contacts and ray hits, so it must point at the new owner.
    EXPECT_EQ(body->skin(), static_cast<physics::Skin*>(dynamic_cast<MeshRigidBody*>(taker->body())));
    // The old owner hears nothing of the new owner's contacts and rays.
    taker->AddRayCast(0, 0, 0, 0, 0, 1000);
    h.frames(1);
    EXPECT_EQ(taker->takeRayHitObject(), "target");
    EXPECT_FALSE(first->takeRayHitObject().has_value());
    EXPECT_FALSE(first->IsCollideObject(std::nullopt));
}

TEST_F(PhysicsBodyTest, CollisionShapeComesFromTheBaseShapeTheExtentsOrTheBounds)
{
    struct Case {
        const char* name;
        // A function rather than a finished mesh, so each case builds its mesh inside the loop,
        // while the harness is running.
        std::function<std::shared_ptr<MyMesh>()> make;
        physics::ShapeKind kind;
        glm::vec3 size;  // width, height, depth of a box; radius in x otherwise
    };
    const Case cases[] = {
        {"cube", [] { return cube(); }, physics::ShapeKind::Box, {100, 100, 100}},
        {"sphere",
         [] {
             auto s = std::make_shared<MySphere>();
             s->setSize(Dimension::Radius, 50);
             return s;
         },
         physics::ShapeKind::Sphere,
         {50, 0, 0}},
        {"group with extents",
         [] {
             // Only the height is given: 30 replaces the child's 60, while width 40 and depth 80
             // still come from the bounds.
             auto g = groupAround(box(40, 60, 80));
             g->collisionHeight = 30;
             return g;
         },
         physics::ShapeKind::Box,
         {40, 30, 80}},
        {"extent of 0 or less takes the bounds",
         [] {
             auto g = groupAround(cube(50));
             g->collisionWidth = 0;
             g->collisionDepth = -5;
             return g;
         },
         physics::ShapeKind::Box,
         {50, 50, 50}},
        {"wider than the largest body", [] { return cube(196000); }, physics::ShapeKind::Box, {98000, 98000, 98000}},
        {"scaled: cut before scaling",
         [] {
             // Scaled, the width would be 196000 x 10. The shape gets 9800, because 9800 x 10 =
             // 98000 is the largest width allowed after scaling.
             auto c = groupAround(box(196000, 10, 10));
             c->setScaleX(10);
             return c;
         },
         physics::ShapeKind::Box,
         {9800, 10, 10}},
        {"pivot offset with the axis on",
         [] {
             auto c = cube();
             c->setAxisOffset(0, 20);
             return c;
         },
         physics::ShapeKind::TriangleMesh,
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = c.make();
        mesh->setCollision(true);
        ASSERT_NE(mesh->rigidBody(), nullptr);
        const physics::Shape& shape = shapeOf(*mesh);
        EXPECT_EQ(shape.kind(), c.kind);
        // Only the measures that the kind uses are compared; a triangle mesh is checked by its
        // kind alone.
        if (c.kind == physics::ShapeKind::Box) {
            EXPECT_NEAR(shape.size().width, c.size.x, 1e-2);
            EXPECT_NEAR(shape.size().height, c.size.y, 1e-2);
            EXPECT_NEAR(shape.size().depth, c.size.z, 1e-2);
        } else if (c.kind == physics::ShapeKind::Sphere) {
            EXPECT_NEAR(shape.size().radius, c.size.x, 1e-2);
        }
    }
}

TEST_F(PhysicsBodyTest, PivotOffsetWithTheAxisOffMovesTheObjectAndBackWhenTheBodyGoes)
{
    auto c = cube();
    c->setAxisOffset(0, 20);
    // Folds the offset into the position, so a plain box centred on the object still fits: x goes
    // from 0 to 20 and the offset from 20 to 0. Giving up the body reverses both. The cube's
    // visible centre stays at 20 throughout.
    c->collisonAxis = false;
    c->setCollision(true);
    EXPECT_EQ(shapeOf(*c).kind(), physics::ShapeKind::Box);
    EXPECT_NEAR(c->x(), 20, 1e-4);
    EXPECT_EQ(c->axisOffset(0), 0);
    EXPECT_NEAR(c->rigidBody()->position().x, 20, 1e-3);
    c->setCollision(false);
    EXPECT_NEAR(c->x(), 0, 1e-4);
    EXPECT_EQ(c->axisOffset(0), 20);
    EXPECT_NEAR(c->bounds().center().x, 20, 1e-3);
}

TEST_F(PhysicsBodyTest, StaticAndMassGiveTheBodyItsKind)
{
    auto c = cube();
    // A plain field, read when the body is made, so it is set before collision. The mesh remembers
    // it: leaving static brings back 5.
    c->mass = 5;
    c->setCollision(true);
    EXPECT_FLOAT_EQ(c->rigidBody()->mass(), 5);
    c->setStatic(true);
    EXPECT_TRUE(c->rigidBody()->isStatic());
    c->setStatic(false);
    EXPECT_FLOAT_EQ(c->rigidBody()->mass(), 5);

    // Not running: `static` is dropped and no body is made.
    h.engine->Stop(ResetCamera::No, EditMode::No);
    auto idle = cube();
    idle->setStatic(true);
    idle->setCollision(true);
    EXPECT_FALSE(idle->isStatic());
    EXPECT_EQ(idle->rigidBody(), nullptr);
}

TEST_F(PhysicsBodyTest, ObjectInsideAnotherMeshGetsNoBodyOfItsOwn)
{
    auto outer = cube();
    auto inner = cube(20);
    // Nesting alone decides this; the outer cube has no collision switched on either.
    outer->addChild(std::static_pointer_cast<GameObject>(inner));
    inner->setCollision(true);
    EXPECT_EQ(inner->rigidBody(), nullptr);
}

TEST_F(PhysicsBodyTest, SubModelCollisionTakesUnturnedUnscaledPartsAndStillWalksTheirChildren)
{
    auto group = std::make_shared<MyGroup>();
    auto left = cube(40);
    left->setX(-100);
    auto right = cube(40);
    right->setX(100);
    auto turned = cube(40);
    // A turn of 10 degrees keeps this part out of the compound, but the unturned cube below it is
    // still taken.
    turned->setRotationY(10);
    auto underTurned = cube(10);
    underTurned->setY(30);
    turned->addChild(std::static_pointer_cast<GameObject>(underTurned));
    for (const auto& part : {left, right, turned}) {
        group->addChild(std::static_pointer_cast<GameObject>(part));
    }
    // Comes before setCollision, which builds the shape from what is set by then.
    group->setSubModelCollision(true);
    group->setCollision(true);
    ASSERT_NE(group->rigidBody(), nullptr);
    const physics::Shape& shape = shapeOf(*group);
    EXPECT_EQ(shape.kind(), physics::ShapeKind::Compound);
    EXPECT_EQ(shape.childCount(), 3u);  // left, right and the child of the turned one
}

TEST_F(PhysicsBodyTest, NonFiniteNumbersNeverReachTheBody)
{
    auto c = cube();
    c->setCollision(true);
    // Only x is set here, so y keeps the -10 that is checked after the loop.
    c->setGravity(0, 0);
    physics::RigidBody& body = *c->rigidBody();
    const glm::vec3 position = body.position();
    for (double bad : {kNaN, kInf, -kInf}) {
        c->setX(bad);
        c->setRotationY(bad);
        c->setScaleZ(bad);
        c->setGravity(1, bad);
        c->setLinearVelocity(0, bad);
        c->setAngularVelocity(2, bad);
        c->setFriction(bad);
        // One bad number among good ones rejects the entire ray, so none is stored. The impulse
        // and the force below are dropped in the same way, with the bad value in a different
        // position in each.
        c->AddRayCast(0, 0, 0, bad, 0, 0);
        c->ApplyCenteralImpulse(bad, 1, 0, 0, 0, 0, 1, false);
        c->ApplyCenteralForce(0, 1, 0, 0, 0, 0, bad, false);
    }
    EXPECT_EQ(body.position(), position);
    EXPECT_EQ(body.gravity(), glm::vec3(0, -10, 0));
    EXPECT_EQ(body.linearVelocity(), glm::vec3(0));
    EXPECT_EQ(body.angularVelocity(), glm::vec3(0));
    EXPECT_EQ(body.rayCount(), 0u);
    EXPECT_FLOAT_EQ(body.friction(), 0.9f);
    EXPECT_EQ(body.scale(), glm::vec3(1));
}

TEST_F(PhysicsBodyTest, CleanReleasesTheBodyAndEngineCleanEmptiesTheWorld)
{
    auto c = cube();
    c->setCollision(true);
    h.add(c, "c");
    // The pointer stays valid after Clean because the pool keeps the body; the mesh merely gives
    // it up.
    physics::RigidBody* body = c->rigidBody();
    ASSERT_TRUE(body->inWorld());
    h.engine->Clean();
    EXPECT_EQ(c->rigidBody(), nullptr);
    EXPECT_FALSE(body->inWorld());
    // One free body: cleaning the engine returned it to the pool instead of destroying it.
    EXPECT_EQ(h.physics->pool().pool().pool("box_100_100_100_")->counter, 1u);
}

TEST_F(PhysicsBodyTest, ChildJoiningAnObjectWithABodyHasTheBodyBuiltAgainOverIt)
{
    auto group = std::make_shared<MyGroup>();
    group->addChild(std::static_pointer_cast<GameObject>(cube(40)));
    group->setSubModelCollision(true);
    group->setCollision(true);
    h.add(group, "group");
    ASSERT_EQ(shapeOf(*group).childCount(), 1u);
    auto late = cube(40);
    late->setX(200);
    group->addChild(std::static_pointer_cast<GameObject>(late));
    // Asked for again, because the rebuild may have given the group another body. It must also be
    // back in the world without a new call to setCollision.
    ASSERT_NE(group->rigidBody(), nullptr);
    EXPECT_EQ(shapeOf(*group).childCount(), 2u);
    EXPECT_TRUE(group->rigidBody()->inWorld());
}
