#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "objects3d/MyCube.hpp"
#include "objects3d/MyCylinder.hpp"
#include "objects3d/MyGroup.hpp"
#include "objects3d/MyMerge.hpp"
#include "objects3d/MyModelContainer.hpp"
#include "objects3d/MySphere.hpp"
#include "objects3d/MyTorus.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/Shape.hpp"

using namespace torvane;
using scene3d::Dimension;
using torvane::testing::PhysicsHarness;

namespace {

std::shared_ptr<MyCube> cube(double size = 100) { return torvane::testing::sizedCube(size); }

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 0.5f)
{
    EXPECT_LT(glm::distance(actual, expected), tolerance)
        << "at (" << actual.x << ", " << actual.y << ", " << actual.z << "), wanted (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

// Bodies stand where their objects are drawn: under moved containers, merge groups and model
// containers, at build and whenever a parent moves.
class PhysicsPlacementTest : public ::testing::Test {
protected:
    // A ball (radius 50) dropped from 300 above a point; where it stands after two seconds.
    glm::vec3 dropBallAbove(const glm::vec3& at)
    {
        auto ball = std::make_shared<MySphere>();
        ball->setPosition(at + glm::vec3(0, 300, 0));
        ball->setCollision(true);
        h.add(ball, "ball" + std::to_string(h.nextId));
        h.seconds(2);
        return ball->position();
    }

    template <class T>
    std::shared_ptr<T> under(std::shared_ptr<T> child, scene3d::Node* parent, const std::string& name)
    {
        child->setName(name);
        child->setId(h.nextId);
        h.engine->Add3DObject(h.nextId++, child, dynamic_cast<GameObject*>(parent), "scene");
        return child;
    }

    PhysicsHarness h;
};

}  // namespace

TEST_F(PhysicsPlacementTest, MergeGroupMembersKeepTheirBodiesWhereTheGroupDrawsThem)
{
    auto group = std::make_shared<MyMerge>();
    group->setPositionAxis(0, 600);
    group->setId(h.nextId);
    h.engine->Add3DObject(h.nextId++, group, nullptr, "scene");
    auto member = cube();
    member->setStatic(true);
    member->setCollision(true);
    under(member, group.get(), "member");
    group->Init();  // the members are merged into one drawn mesh
    ASSERT_TRUE(group->isMerge());
    expectNear(member->rigidBody()->position(), {600, 0, 0});
    // A ball dropped on the drawn mesh rests on it instead of falling through.
    expectNear(dropBallAbove({600, 0, 0}), {600, 100, 0}, 2);

    // The group moves, and the body with it.
    group->setPositionAxis(0, -600);
    group->setRotationAxis(1, 90);
    expectNear(member->rigidBody()->position(), {-600, 0, 0});
    EXPECT_NEAR(member->rigidBody()->rotation().y, 90, 1e-3);
    expectNear(dropBallAbove({-600, 0, 0}), {-600, 100, 0}, 2);
}

TEST_F(PhysicsPlacementTest, BodiesUnderAMovedContainerFollowItsWholeTransform)
{
    auto container = std::make_shared<MyModelContainer>();
    container->setPositionAxis(0, 300);
    container->setPositionAxis(1, 500);
    container->setRotationAxis(1, 90);
    container->setScaleAxis(0, 2);
    container->setScaleAxis(1, 2);
    container->setScaleAxis(2, 2);
    container->setId(h.nextId);
    h.engine->Add3DObject(h.nextId++, container, nullptr, "scene");
    auto floor = cube(4000);
    floor->setY(-2000);
    floor->setStatic(true);
    floor->setCollision(true);
    h.add(floor, "floor");

    // At local (100, 0, 0): turned a quarter about Y, the container's right is -Z; scaled 2.
    auto box = cube(50);
    box->setX(100);
    box->setCollision(true);
    under(box, container.get(), "box");
    physics::RigidBody& body = *box->rigidBody();
    expectNear(body.position(), {300, 500, -200});
    EXPECT_NEAR(body.rotation().y, 90, 1e-3);
    expectNear(body.scale(), glm::vec3(2), 1e-4f);
    expectNear(box->scenePosition(), body.position());

    // It falls onto the floor as a box of 100, and is drawn where its body lies.
    h.seconds(3);
    expectNear(body.position(), {300, 50, -200}, 1);
    expectNear(box->scenePosition(), body.position(), 0.1f);
    EXPECT_NEAR(box->y(), -225, 0.5) << "its own place is in the container's frame";

    // The container moves again: the body comes along, and lands again.
    container->setPositionAxis(2, 1000);
    expectNear(body.position(), {300, 50, 800}, 1);
    EXPECT_FALSE(body.sleeping());
    container->translateAlong(1, 100);
    expectNear(body.position(), {300, 150, 800}, 1);
}

// Among other parts a cylinder or a torus takes part as it is drawn, not as its base shape
// (a cylinder as wide as its widest end, a torus filling its ring).
TEST_F(PhysicsPlacementTest, CylindersAndToriTakePartInCompoundsAsTriangleMeshes)
{
    auto group = std::make_shared<MyGroup>();
    auto block = cube(40);
    block->setX(-200);
    auto cylinder = std::make_shared<MyCylinder>();
    auto torus = std::make_shared<MyTorus>();
    torus->setX(300);
    for (const std::shared_ptr<MyMesh>& part : std::initializer_list<std::shared_ptr<MyMesh>>{block, cylinder, torus}) {
        group->addChild(std::static_pointer_cast<GameObject>(part));
    }
    group->setSubModelCollision(true);
    group->setCollision(true);
    ASSERT_NE(group->rigidBody(), nullptr);
    const physics::Shape& shape = *group->rigidBody()->shape();
    ASSERT_EQ(shape.kind(), physics::ShapeKind::Compound);
    std::map<physics::ShapeKind, int> kinds;
    for (const auto& child : shape.children()) {
        ++kinds[child->kind()];
    }
    const std::size_t cylinderParts = cylinder->geometry()->subGeometries().size();
    const std::size_t torusParts = torus->geometry()->subGeometries().size();
    EXPECT_EQ(kinds,
              (std::map<physics::ShapeKind, int>{{physics::ShapeKind::Box, 1},
                                                 {physics::ShapeKind::TriangleMesh, int(cylinderParts + torusParts)}}));
}
