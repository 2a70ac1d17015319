/*
 * Tests MyVehicle as a physics car: a chassis and four wheels that are sub-models of one file. The
 * fixture serves a file of five boxes, adds the vehicle to the engine, loads the file, adds the
 * parts as children and calls Init, which builds the rigid body and the wheels from them. Tests
 * then drive it through key events, setters and direct pushes, step the harness, and read back the
 * state of the body, the wheels and the parts.
 */
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "objects3d/ModelFixtures.hpp"
#include "objects3d/ModelParts.hpp"
#include "objects3d/MyPlane.hpp"
#include "objects3d/MySubModel.hpp"
#include "objects3d/MyVehicle.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/js/Heap.hpp"
#include "platform/physics/RigidBody.hpp"
#include "scene/ModelLoader.hpp"

using namespace torvane;
using scene3d::Dimension;
using torvane::testing::PhysicsHarness;

namespace {

// Choices for building a test car. The wheel order is front left, front right, rear left, rear
// right, in radii as in the vehicle's wheelIndex.
struct Layout {
    float wheelY = -30;     // wheel parts' height relative to the chassis part
    glm::vec3 scale{1.0f};  // the vehicle's own scale
    std::array<double, 4> radii{50, 50, 50, 50};
    // Without a floor the car falls freely, so wheel contact does not disturb its motion on x and
    // z.
    bool withFloor = true;
    bool partCollision = false;  // parts switch on their own collision, before and after joining
};

class MyVehicleTest : public ::testing::Test {
protected:
    // Builds a complete car: file name and part indices first, then a frame for the load, then the
    // five parts, and Init last, when all of them are there to be bound.
    std::shared_ptr<MyVehicle> car(const Layout& layout = {})
    {
        // The floor is made once and kept by the fixture, so a second car in the same test does
        // not add another.
        if (layout.withFloor && !floor) {
            floor = std::make_shared<MyPlane>();
            floor->setSize(Dimension::Width, 20000);
            floor->setSize(Dimension::Height, 20000);
            floor->setPosition({0, -100, 0});
            floor->setStatic(true);
            floor->setCollision(true);
            h.add(floor, "floor");
        }
        torvane::testing::serveModel(*h.engine, "car.obj",
                                     torvane::testing::objBoxes({{"body", {0, 200, 0}, {200, 60, 400}},
                                                                 {"fl", {0, 0, 0}, {20, 100, 100}},
                                                                 {"fr", {0, 0, 0}, {20, 100, 100}},
                                                                 {"rl", {0, 0, 0}, {20, 100, 100}},
                                                                 {"rr", {0, 0, 0}, {20, 100, 100}}}));
        auto v = std::make_shared<MyVehicle>();
        v->setId(h.nextId);
        h.engine->Add3DObject(h.nextId++, v, nullptr, "scene");
        // These are child positions, so they depend on the parts being added below in the same
        // order as the boxes in the file.
        v->carBody = 0;
        v->wheelIndex = {1, 2, 3, 4};
        v->wheelRadius = layout.radii;
        v->setCollision(true);
        v->setScale(layout.scale);
        v->setFileName("car.obj");
        h.frames(1);
        const glm::vec3 at[5] = {{0, 0, 0},
                                 {-90, layout.wheelY, 150},
                                 {90, layout.wheelY, 150},
                                 {-90, layout.wheelY, -150},
                                 {90, layout.wheelY, -150}};
        for (int i = 0; i < 5; ++i) {
            auto part = std::make_shared<MySubModel>();
            part->subModelNumber = js::Value(double(i));
            part->setPosition(at[i]);
            part->setId(h.nextId);
            // Even parts switch on collision before they join and odd ones after, so both orders
            // are covered with one car.
            if (layout.partCollision && i % 2 == 0) part->setCollision(true);
            h.engine->Add3DObject(h.nextId++, part, v.get(), "scene");
            if (layout.partCollision && i % 2 == 1) part->setCollision(true);
        }
        v->Init();
        return v;
    }

    PhysicsHarness h;
    std::shared_ptr<MyPlane> floor;
};

}  // namespace

TEST_F(MyVehicleTest, BindsItsPartsAndBuildsOneChassisWithFourWheels)
{
    auto v = car();
    ASSERT_TRUE(v->loader());
    ASSERT_NE(v->body(), nullptr);
    ASSERT_NE(v->car(), nullptr);
    EXPECT_EQ(v->car()->wheelCount(), 4u);
    EXPECT_EQ(v->carMesh(), v->getChildAt(0));
    // Every part of the file is centred on its own origin and wears the car skin.
    const scene3d::Bounds body = v->carMesh()->bounds();
    EXPECT_NEAR(body.center().y, 0, 1e-3);
    EXPECT_NEAR(body.size().z, 400, 1e-3);
    EXPECT_EQ(v->carMesh()->material(), v->carMaterial());
    EXPECT_TRUE(v->body()->inWorld());
    // An index out of range yields the shared empty mesh and not null.
    EXPECT_EQ(v->getChildAt(99), ModelParts::emptyMesh());
    EXPECT_TRUE(v->frameHandlerRegistered());
    // Its parts are meshes under the vehicle: they cast shadows by default, as a vehicle does.
    for (int i = 0; i < 5; ++i) {
        auto* part = dynamic_cast<MyMesh*>(v->getChildAt(i).get());
        ASSERT_NE(part, nullptr);
        EXPECT_FALSE(part->castShadowsEnable().has_value());
        EXPECT_TRUE(part->castsShadows()) << "part " << i;
    }
}

TEST_F(MyVehicleTest, InitWithoutEveryPartIndexBuildsNothing)
{
    auto v = std::make_shared<MyVehicle>();
    v->carBody = 0;
    // One missing wheel index is enough to hold back the whole build, the chassis included, though
    // all five children are there.
    v->wheelIndex = {1, 2, 3, std::nullopt};
    v->setCollision(true);
    for (int i = 0; i < 5; ++i) v->addChild(std::make_shared<MySubModel>());
    v->Init();
    EXPECT_EQ(v->body(), nullptr);
    EXPECT_EQ(v->carMesh(), nullptr);
}

TEST_F(MyVehicleTest, DrivesForwardUnderThrottleAndTurnsWithSteering)
{
    auto v = car();
    h.seconds(1);  // settles on its wheels
    const double startZ = v->position(2);
    const double startX = v->position(0);
    // On its wheels: the plane's top, the wheel's radius, the rest length less the sag.
    EXPECT_NEAR(v->position(1), -99.5 + 50 + 30 - 10, 15);

    v->setAutoKeys(true);
    h.engine->OnKeyDown(MyVehicle::codeUp);
    h.seconds(1);
    const double afterStraight = v->position(2);
    EXPECT_GT(afterStraight - startZ, 100);
    EXPECT_NEAR(v->position(0), startX, 10);
    EXPECT_NEAR(v->rotationOf(1), 0, 2);
    // The wheel parts go along with the chassis.
    EXPECT_NEAR(v->wheels()[0]->z() - v->carMesh()->z(), 150, 15);

    h.engine->OnKeyDown(MyVehicle::codeRight);
    h.seconds(1);
    EXPECT_GT(v->position(0) - startX, 20);  // Right turns towards +X
    EXPECT_GT(v->rotationOf(1), 5);
}

TEST_F(MyVehicleTest, KeysSetTheForcesOfEveryWheelAndTheBrakeStaysUntilUpOrDown)
{
    auto v = car();
    v->setAutoKeys(true);
    physics::Vehicle& wheels = *v->car();
    struct Step {
        int key;
        bool down;
        float engine;
        float brake;
    };
    // The steps run in sequence on one car and rely on the state before them: releasing Space
    // leaves the brake at 150, and the last step shows that Up sets it back to 0.
    const Step steps[] = {
        {MyVehicle::codeUp, true, 3500, 0}, {MyVehicle::codeUp, false, 0, 0},     {MyVehicle::codeDown, true, -3500, 0},
        {MyVehicle::codeDown, false, 0, 0}, {MyVehicle::codeSpace, true, 0, 150}, {MyVehicle::codeSpace, false, 0, 150},
        {MyVehicle::codeUp, true, 3500, 0},
    };
    for (const Step& s : steps) {
        s.down ? h.engine->OnKeyDown(s.key) : h.engine->OnKeyUp(s.key);
        h.frames(1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(wheels.engineForce(i), s.engine) << s.key << " wheel " << i;
            EXPECT_FLOAT_EQ(wheels.brake(i), s.brake) << s.key << " wheel " << i;
        }
    }
}

TEST_F(MyVehicleTest, HeldSteeringApproachesItsLimitAndTiltStopsAtTheClamp)
{
    auto v = car();
    v->setAutoKeys(true);
    h.engine->OnKeyDown(MyVehicle::codeLeft);
    // Each frame covers a tenth of what is left to -0.5: 0.05 from 0, then 0.045 to reach -0.095,
    // then 0.0405 to reach -0.1355. Wheels 0 and 1 are the steered front pair.
    const double expected[] = {-0.05, -0.095, -0.1355};
    for (double e : expected) {
        h.frames(1);
        EXPECT_NEAR(v->car()->steering(0), e, 1e-6);
        EXPECT_NEAR(v->car()->steering(1), e, 1e-6);
        EXPECT_FLOAT_EQ(v->car()->steering(2), 0);
    }
    h.frames(200);
    EXPECT_NEAR(v->car()->steering(0), -0.5, 1e-3);

    h.engine->accelerometer.setSupported(true);
    h.engine->accelerometer.update(20, 0, 0);  // reads -20: tilted hard to the left
    h.frames(3);
    // The tilt reading is far beyond what the wheels may turn, so steering ends at the limit
    // itself.
    EXPECT_NEAR(v->car()->steering(0), -MyVehicle::maxSteering, 1e-6);
}

TEST_F(MyVehicleTest, WheelsHangFromTheChassisByTheirOffsetsRadiiAndScale)
{
    // connectionY is given before scaling and multiplied by the scale in the check; restLength and
    // radii are the final values.
    struct Case {
        Layout layout;
        float connectionY;
        float restLength;
        std::array<float, 4> radii;
    };
    // The wheel hangs one rest length below its connection point, so the point lies at wheelY plus
    // 30: -30 gives 0 and 30 gives 60. Scale 2 doubles the rest length to 60 and each radius to
    // 100.
    const Case cases[] = {
        {{-30, {1, 1, 1}, {50, 50, 50, 50}, false}, 0, 30, {50, 50, 50, 50}},
        {{30, {1, 1, 1}, {50, 50, 50, 50}, false}, 60, 30, {50, 50, 50, 50}},
        {{-30, {1, 1, 1}, {40, 45, 50, 55}, false}, 0, 30, {40, 45, 50, 55}},
        {{-30, {2, 2, 2}, {50, 50, 50, 50}, false}, 0, 60, {100, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        auto v = car(c.layout);
        ASSERT_NE(v->car(), nullptr);
        const float s = c.layout.scale.x;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(v->car()->connection(i).y, c.connectionY * s, 1e-3) << i;
            EXPECT_NEAR(v->car()->connection(i).x, (i % 2 ? 90 : -90) * s, 1e-3) << i;
            EXPECT_NEAR(v->car()->suspensionRestLength(i), c.restLength, 1e-3) << i;
            EXPECT_NEAR(v->car()->radius(i), c.radii[i], 1e-3) << i;
            // The scale ends up on the wheel parts while the vehicle itself goes back to 1, so it
            // is not applied twice.
            EXPECT_FLOAT_EQ(v->wheels()[i]->scaleX(), s);
        }
        EXPECT_FLOAT_EQ(v->scaleX(), 1);
        // Removed so that the next car has the world to itself.
        h.engine->RemoveObject(*v->id());
    }
}

TEST_F(MyVehicleTest, VelocityAndRotationSettersChangeOnlyTheirOwnAxis)
{
    auto v = car();
    v->setLinearVelocity(2, 300);
    v->setAngularVelocity(0, 0.5);
    v->setAngularVelocity(1, 2);
    EXPECT_NEAR(v->angularVelocity(0), 0.5, 1e-5);
    EXPECT_NEAR(v->angularVelocity(1), 2, 1e-5);
    EXPECT_NEAR(v->linearVelocity(2), 300, 1e-3);
    // A NaN on one axis must not spread to the velocity set on another.
    v->setLinearVelocity(0, NAN);
    EXPECT_NEAR(v->linearVelocity(2), 300, 1e-3);

    // The second call must keep the first angle, though both go into one orientation.
    v->setRotation(1, 30);
    v->setRotation(0, 10);
    EXPECT_NEAR(v->rotationOf(0), 10, 1e-3);
    EXPECT_NEAR(v->rotationOf(1), 30, 1e-3);
    // The container stays put while the body carries the car.
    EXPECT_FLOAT_EQ(v->Node::rotation().y, 0);
}

TEST_F(MyVehicleTest, AutoKeysClearsTheForcesOnlyWhenItChanges)
{
    auto v = car({-30, {1, 1, 1}, {50, 50, 50, 50}, false});
    v->engineForce = 100;
    v->breakingForce = 20;
    // Auto keys are off on a new vehicle, so this changes nothing and the forces stay.
    v->setAutoKeys(false);
    EXPECT_EQ(v->engineForce, 100);
    v->setAutoKeys(true);
    EXPECT_EQ(v->engineForce, 0);
    EXPECT_EQ(v->breakingForce, 0);
}

TEST_F(MyVehicleTest, NetworkRecordCarriesTheVehiclesOwnKeysAndAppliesToACopy)
{
    js::Heap heap;
    auto v = car();
    v->engineForce = 1234;
    v->vehicleSteering = 0.25;
    v->turningSuspensionStiffness = 77;
    v->setPosition(0, 500);
    const auto record = v->getObjForMultiPlayer(true);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->members.size(), 36u);
    EXPECT_EQ(v->multiPlayerProps.size(), 36u);
    EXPECT_EQ(record->get("effectedByPlayerGuid"), nullptr);
    EXPECT_EQ(record->get("eulersX"), nullptr);

    // The copy has no file, parts or body, so the received values must be held by the vehicle
    // itself.
    auto copy = std::make_shared<MyVehicle>();
    copy->multiPlayerReceive = true;
    copy->setObjForMultiPlayer(*record);
    EXPECT_EQ(copy->engineForce, 1234);
    EXPECT_EQ(copy->vehicleSteering, 0.25);
    EXPECT_EQ(copy->turningSuspensionStiffness, 77);
    EXPECT_NEAR(copy->position(0), 500, 1e-3);
    EXPECT_EQ(copy->multiPlayerProps, v->multiPlayerProps);
}

TEST_F(MyVehicleTest, ImpulsesAndForcesPushTheChassisAlongTheirDirection)
{
    struct Case {
        const char* name;
        std::function<void(MyVehicle&)> push;
        glm::vec3 direction;  // expected sign of the velocity on x and z; 0: unchanged
    };
    // With a zero direction and the local flag set, the impulse goes towards the given point, here
    // +X, and the force with three zeros is also expected along +X. A NaN in the direction, or
    // zeros without the flag, give no push.
    const Case cases[] = {
        {"impulse", [](MyVehicle& v) { v.ApplyCenteralImpulse(0, 0, 1, 0, 0, 0, 6000, false); }, {0, 0, 1}},
        {"impulse towards a local point",
         [](MyVehicle& v) { v.ApplyCenteralImpulse(0, 0, 0, 5, 0, 0, 6000, true); },
         {1, 0, 0}},
        {"force to the right", [](MyVehicle& v) { v.ApplyCenteralForce(0, 0, 0, 200000, true); }, {1, 0, 0}},
        {"mesh form force", [](MyVehicle& v) { v.ApplyMeshFormForce(0, 0, -1, 0, 0, 0, 200000, false); }, {0, 0, -1}},
        {"not a number", [](MyVehicle& v) { v.ApplyCenteralImpulse(NAN, 0, 1, 0, 0, 0, 6000, false); }, {0, 0, 0}},
        {"no direction", [](MyVehicle& v) { v.ApplyCenteralImpulse(0, 0, 0, 0, 0, 0, 6000, false); }, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto v = car({-30, {1, 1, 1}, {50, 50, 50, 50}, false});
        c.push(*v);
        h.frames(1);
        // Height is left out because the car has no floor and falls.
        for (int axis : {0, 2}) {
            const double velocity = v->linearVelocity(axis);
            if (c.direction[axis] == 0) {
                EXPECT_NEAR(velocity, 0, 1e-3) << c.name;
            } else {
                EXPECT_GT(velocity * c.direction[axis], 1) << c.name;
            }
        }
        h.engine->RemoveObject(*v->id());
    }
    auto bare = std::make_shared<MyVehicle>();
    bare->isDirty = false;
    bare->ApplyCenteralImpulse(0, 0, 1, 0, 0, 0, 6000, false);
    EXPECT_FALSE(bare->isDirty);  // nothing without a body
}

TEST_F(MyVehicleTest, LeavingTheSceneTakesTheChassisAndItsWheelsOutOfTheWorld)
{
    auto v = car();
    ASSERT_TRUE(v->car()->inWorld());
    // The chassis and wheels leave the world but still exist, so they can be queried and go back
    // in with AddToScene.
    h.engine->RemoveFromScene(v);
    EXPECT_FALSE(v->body()->inWorld());
    EXPECT_FALSE(v->car()->inWorld());
    const double z = v->position(2);
    h.seconds(0.5);
    EXPECT_EQ(v->position(2), z);
    h.engine->AddToScene(v);
    EXPECT_TRUE(v->body()->inWorld());
    EXPECT_TRUE(v->car()->inWorld());
}

TEST_F(MyVehicleTest, PartsWithTheirOwnCollisionLeaveTheBodyToTheChassis)
{
    Layout layout;
    layout.partCollision = true;
    auto v = car(layout);
    ASSERT_NE(v->body(), nullptr);
    EXPECT_TRUE(v->body()->inWorld());
    ASSERT_EQ(v->Node::children().size(), 5u);
    for (const auto& child : v->Node::children()) {
        auto* part = dynamic_cast<MySubModel*>(child.get());
        ASSERT_NE(part, nullptr);
        // A body on a part would stand beside the chassis body, which already represents the whole
        // car in the physics world.
        EXPECT_EQ(part->body(), nullptr) << part->name();
    }
}
