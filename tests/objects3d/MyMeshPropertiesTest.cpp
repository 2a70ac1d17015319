/*
 * Sets properties on cubes, spheres, cones and groups by name, as scripts do, and checks what
 * comes back from the getters and what reaches the geometry, material, bounds, physics body and
 * engine registry. The objects take no engine argument, yet they follow the harness's running
 * state and its registered materials and lights. A test therefore begins outside a run and calls
 * Play where a rule depends on running. Several values are stored when set and applied again by
 * Init, so the order of setProperty, Play and Init is part of what is tested. FakeBody records the
 * calls a mesh makes on its body.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/FactoryTable.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/Fakes.hpp"
#include "objects3d/MyCone.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyGroup.hpp"
#include "objects3d/MySphere.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/DefaultMaterial.hpp"
#include "platform/scene3d/PointLight.hpp"

using namespace torvane;
using torvane::testing::EngineHarness;
using torvane::testing::FakeBody;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class MyMeshPropertiesTest : public ::testing::Test {
protected:
    // A property with no number to give reads as NaN, which the sphere's missing depth relies on.
    double get(MyMesh& m, const std::string& name) { return m.getProperty(name).toNumber(); }
    // ASSERT_TRUE leaves only this helper when it fails, so the calling test carries on with the
    // property unset. The name is printed to show which one was refused.
    void set(MyMesh& m, const std::string& name, const js::Value& v) { ASSERT_TRUE(m.setProperty(name, v)) << name; }

    EngineHarness h;
};

// Looks at all 16 elements. Comparing a matrix with its earlier copy would not notice an infinity
// that is present in both, since infinity equals itself.
bool finiteMatrix(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

}  // namespace

TEST_F(MyMeshPropertiesTest, NewObjectIsNotDirtyAndAnySetterMakesItDirty)
{
    MyCube cube;
    EXPECT_FALSE(cube.isDirty);
    set(cube, "x", kNaN);  // also a value it then ignores
    EXPECT_TRUE(cube.isDirty);
    // The flag stays up until someone lowers it, so it is cleared here to let the next setter be
    // judged on its own.
    cube.isDirty = false;
    set(cube, "name", "renamed");  // the name is not network state
    EXPECT_FALSE(cube.isDirty);
}

TEST_F(MyMeshPropertiesTest, TransformSettersReadBackThroughTheirGetters)
{
    struct Case {
        const char* property;
        double value;
        const char* readAs;
        double expected;
    };
    // Some rows write under one name and read under another, as rotationZ and eulersZ share one
    // value. Others show limits: alpha is held to 0..1, so 1.7 reads as 1 and -3 as 0, and a scale
    // of 0 becomes 1e-8 while a negative scale is kept.
    const Case cases[] = {
        {"x", 12.5, "x", 12.5},
        {"y", -40, "y", -40},
        {"z", 300, "z", 300},
        {"rotationX", 10, "rotationX", 10},
        {"rotationY", -30, "rotationY", -30},
        {"rotationZ", 45, "eulersZ", 45},
        {"eulersY", 20, "rotationY", 20},
        {"localRotationX", 15, "rotationX", 15},
        {"scaleX", 2, "scaleX", 2},
        {"scaleY", 0, "scaleY", 1e-8},
        {"scaleZ", -1, "scaleZ", -1},
        {"xAxis", 10, "xAxis", 10},
        {"alpha", 0.5, "alpha", 0.5},
        {"alpha", 1.7, "alpha", 1},
        {"alpha", -3, "alpha", 0},
        {"scaleU", 4, "scaleU", 4},
        {"offsetV", 0.7, "offsetV", 0.7},
    };
    for (const Case& c : cases) {
        // A new cube for each row, so that a value left by an earlier row cannot make a later one
        // pass.
        MyCube cube;
        set(cube, c.property, c.value);
        EXPECT_NEAR(get(cube, c.readAs), c.expected, 1e-4) << c.property << " = " << c.value;
    }
}

TEST_F(MyMeshPropertiesTest, NonFiniteValuesChangeNothingAndNeverReachTheMatrix)
{
    const char* properties[] = {"x",       "y",      "z",      "rotationX", "rotationY",  "rotationZ", "localRotationY",
                                "eulersX", "scaleX", "scaleY", "scaleZ",    "translateX", "xAxis",     "yAxis",
                                "zAxis",   "alpha",  "scaleU", "offsetU",   "width",      "segmentsW", "boundsWidth"};
    for (const char* property : properties) {
        for (double bad : {kNaN, kInf, -kInf}) {
            // The cube starts away from its defaults, so a setter that answered a bad value by
            // resetting x to 0 or alpha to 1 would be caught as well.
            MyCube cube;
            set(cube, "x", 5);
            set(cube, "rotationY", 30);
            set(cube, "scaleX", 2);
            set(cube, "alpha", 0.5);
            const glm::mat4 before = cube.transform();
            // Read before the bad value goes in. Properties that can be set but not read give
            // undefined here, and the comparison below skips them.
            const js::Value old = cube.getProperty(property);
            // The four setters above raised the flag. Lowering it shows that the ignored value
            // raises it again by itself.
            cube.isDirty = false;
            set(cube, property, bad);
            EXPECT_TRUE(cube.isDirty) << property;
            EXPECT_EQ(cube.transform(), before) << property << " = " << bad;
            EXPECT_TRUE(finiteMatrix(cube.transform())) << property;
            // Size, pivot and hand-set bounds do not show in the transform, so the untouched box
            // of 100 is checked as well.
            EXPECT_TRUE(cube.bounds().min() == glm::vec3(-50, -50, -50)) << property << " = " << bad;
            if (!old.isUndefined()) {
                EXPECT_TRUE(cube.getProperty(property).same(old)) << property << " = " << bad;
            }
        }
    }
}

TEST_F(MyMeshPropertiesTest, PivotOffsetMovesTheVerticesAndSurvivesSizeAndSegmentChanges)
{
    MyCube cube;
    set(cube, "xAxis", 10);
    // The box runs from -50 to 50, and an offset of 10 moves its left side to -40.
    EXPECT_FLOAT_EQ(cube.bounds().min().x, -40);
    set(cube, "xAxis", 15);  // by the difference, not again by the whole value
    // Going from 10 to 15 shifts the vertices by 5, from -40 to -35. Adding the whole 15 would
    // give -25.
    EXPECT_FLOAT_EQ(cube.bounds().min().x, -35);
    EXPECT_FLOAT_EQ(cube.bounds().max().x, 65);
    EXPECT_EQ(cube.GetAxis(), glm::vec3(15, 0, 0));

    set(cube, "width", 200);  // regenerates the box, then the offset goes in again
    // A width of 200 gives -100..100, and the kept offset of 15 turns that into -85..115.
    EXPECT_FLOAT_EQ(cube.bounds().min().x, -85);
    EXPECT_FLOAT_EQ(cube.bounds().max().x, 115);
    set(cube, "segmentsW", 4);
    EXPECT_FLOAT_EQ(cube.bounds().min().x, -85);
}

TEST_F(MyMeshPropertiesTest, SizesActOnlyOnGeometriesThatHaveThem)
{
    MySphere sphere;
    set(sphere, "width", 50);
    // A sphere takes width as its radius, not its diameter, so 50 gives bounds of 50 on each side.
    EXPECT_EQ(sphere.myGeometry->radius(), 50);
    EXPECT_FLOAT_EQ(sphere.bounds().max().x, 50);
    EXPECT_EQ(get(sphere, "width"), 50);  // the cached value
    EXPECT_TRUE(std::isnan(get(sphere, "depth")));

    MyCone cone;
    set(cone, "height", 300);
    EXPECT_EQ(cone.myGeometry->height(), 300);
    set(cone, "width", 500);
    // The cone has no use for width and keeps its radius of 50, though setting the property still
    // succeeds.
    EXPECT_EQ(cone.myGeometry->radius(), 50);

    MyCube cube;
    set(cube, "depth", 30);
    EXPECT_EQ(cube.myGeometry->depth(), 30);
    EXPECT_EQ(get(cube, "depth"), 30);
}

TEST_F(MyMeshPropertiesTest, HandSetBoundsHoldUntilUpdateBounds)
{
    MyCube cube;
    set(cube, "boundsHeight", 400);
    // A height of 400 is spread evenly around the centre as -200..200, and the other two axes keep
    // their values.
    EXPECT_EQ(cube.bounds().min(), glm::vec3(-50, -200, -50));
    EXPECT_EQ(cube.bounds().max(), glm::vec3(50, 200, 50));
    // Works the bounds out from the geometry again, which drops the value set by hand.
    cube.UpdateBounds();
    EXPECT_EQ(cube.bounds().max(), glm::vec3(50, 50, 50));
}

TEST_F(MyMeshPropertiesTest, GroupBoundsTakeInItsChildrenOwnBounds)
{
    auto group = std::make_shared<MyGroup>();
    auto cube = std::make_shared<MyCube>();
    cube->setX(1000);  // a child's transform does not count
    auto sphere = std::make_shared<MySphere>();
    sphere->myGeometry->setDimension(scene3d::Dimension::Radius, 80);
    // The cast chooses the GameObject form of addChild, since a cube is a scene node too.
    group->addChild(std::static_pointer_cast<GameObject>(cube));
    group->addChild(std::static_pointer_cast<GameObject>(sphere));
    // Adding children does not compute the group's bounds; that waits for UpdateBounds.
    EXPECT_TRUE(group->bounds().empty());
    group->UpdateBounds();
    // The cube's own -50..50 lies inside the sphere's -80..80, so the union is the sphere's. Were
    // the cube's x of 1000 counted, the maximum would be 1050.
    EXPECT_EQ(group->bounds().min(), glm::vec3(-80, -80, -80));
    EXPECT_EQ(group->bounds().max(), glm::vec3(80, 80, 80));
}

TEST_F(MyMeshPropertiesTest, TextureNamesAMaterialOfTheEngineRegistry)
{
    auto red = std::make_shared<scene3d::ColorMaterial>(0xFF0000);
    torvane::testing::addMaterial(*h.engine, "red", red);
    MyCube cube;
    set(cube, "texture", "red");
    // The same pointer: the cube uses the registered material itself and not a copy of it.
    EXPECT_EQ(cube.material(), red);
    EXPECT_EQ(cube.getProperty("texture").toString(), "red");

    // A name no record carries leaves the object without a material.
    set(cube, "texture", "missing");
    EXPECT_EQ(cube.material(), nullptr);

    // An empty name shows the default picture at once, on a material of the object's own.
    set(cube, "texture", "");
    ASSERT_NE(cube.material(), nullptr);
    // Its own material shares just the default texture, so changes made through this cube do not
    // show on others that use the default material.
    EXPECT_NE(cube.material(), scene3d::DefaultMaterial::material());
    EXPECT_EQ(cube.material()->texture(), scene3d::DefaultMaterial::texture());
    EXPECT_FALSE(cube.material()->mipmap());

    // A later material under the name is picked up by the next Init.
    auto blue = std::make_shared<scene3d::ColorMaterial>(0x0000FF);
    set(cube, "texture", "red");
    torvane::testing::addMaterial(*h.engine, "red", blue);
    // Init looks the stored name up again, and by now the registry answers "red" with the newer
    // material.
    cube.Init();
    EXPECT_EQ(cube.material(), blue);
}

TEST_F(MyMeshPropertiesTest, NearlyClearAlphaShowsAsPointFourOutsideARun)
{
    torvane::testing::addMaterial(*h.engine, "m", std::make_shared<scene3d::ColorMaterial>(0xFF0000));
    MyCube cube;
    set(cube, "texture", "m");
    set(cube, "alpha", 0.2);
    // Only the material is lifted to 0.4. The property still reads 0.2, so the value set by the
    // user is not lost.
    EXPECT_NEAR(cube.material()->alpha(), 0.4, 1e-6);
    EXPECT_NEAR(get(cube, "alpha"), 0.2, 1e-9);
    h.engine->Play();
    // Play does not touch this cube, which was never added to the engine, so Init is what puts the
    // true alpha on the material.
    cube.Init();
    EXPECT_NEAR(cube.material()->alpha(), 0.2, 1e-6);
}

TEST_F(MyMeshPropertiesTest, UvOffsetsSurviveInitAndTurnUvAnimationOn)
{
    torvane::testing::addMaterial(*h.engine, "m", std::make_shared<scene3d::ColorMaterial>(0xFF0000));
    MyCube cube;
    set(cube, "offsetU", 0.3);
    set(cube, "offsetV", 0.7);
    set(cube, "texture", "m");
    // The offsets were set before there was a material, so they have to be kept and applied later.
    // Repeating Init shows that they are assigned and not added up: three additions would turn 0.3
    // into 0.9.
    for (int i = 0; i < 3; ++i) cube.Init();
    EXPECT_NEAR(get(cube, "offsetU"), 0.3, 1e-9);
    EXPECT_NEAR(get(cube, "offsetV"), 0.7, 1e-9);
    EXPECT_TRUE(cube.material()->animateUVs());
    ASSERT_FALSE(cube.subMeshes().empty());
    EXPECT_NEAR(cube.subMeshes()[0].uvOffset().x, 0.3, 1e-6);
    EXPECT_NEAR(cube.subMeshes()[0].uvOffset().y, 0.7, 1e-6);
}

TEST_F(MyMeshPropertiesTest, CastShadowsFollowsTheFlagOrTheRuleWhileRunning)
{
    auto cube = std::make_shared<MyCube>();
    // Starts from a known false, so that the flag set to true on the next line can be seen to have
    // no effect yet.
    cube->setCastsShadows(false);
    cube->setProperty("castShadowsEnable", true);
    EXPECT_FALSE(cube->castsShadows());  // the rule runs only in a run
    EXPECT_TRUE(cube->getProperty("castShadowsEnable").toBoolean());

    h.engine->Play();
    struct Case {
        js::Value flag;
        bool movingBody;
        bool casts;
    };
    // True and false decide by themselves, even against a moving body. Null leaves it to the rule,
    // and then the body's movement decides.
    const Case cases[] = {
        {true, false, true},
        {false, true, false},
        {js::Value::null(), false, false},
        {js::Value::null(), true, true},
    };
    for (const Case& c : cases) {
        auto body = std::make_shared<FakeBody>();
        body->moving = c.movingBody;
        // The body goes in before the flag, because setting the flag is what works out the result
        // and it reads the body at that moment.
        cube->setBody(body);
        cube->setProperty("castShadowsEnable", c.flag);
        EXPECT_EQ(cube->castsShadows(), c.casts) << c.flag.toString() << " moving " << c.movingBody;
    }
    // The getter returns the flag as set, so null stays null and is not replaced by the outcome of
    // the rule.
    EXPECT_TRUE(cube->getProperty("castShadowsEnable").isNull());

    // A still part of a moving parent casts as its parent does.
    auto parentBody = std::make_shared<FakeBody>();
    parentBody->moving = true;
    auto parent = std::make_shared<MyGroup>();
    parent->setBody(parentBody);
    auto part = std::make_shared<MyCube>();
    parent->addChild(std::static_pointer_cast<GameObject>(part));
    // The part has no body of its own, so the answer comes from the parent's. The bare cube after
    // it has neither a body nor a parent and does not cast.
    EXPECT_TRUE(MyMesh::castsShadowsByDefault(*part));
    EXPECT_FALSE(MyMesh::castsShadowsByDefault(MyCube()));
}

TEST_F(MyMeshPropertiesTest, PointLightFirstInThePickerMakesTheObjectCastShadows)
{
    auto light = std::make_shared<scene3d::PointLight>();
    auto material = std::make_shared<scene3d::ColorMaterial>();
    material->setLightPicker(
        std::make_shared<scene3d::LightPicker>(std::vector<std::shared_ptr<scene3d::Light>>{light}));
    MyCube cube;
    cube.setMaterial(material);
    // The light is found through the material's picker. No body is involved and the engine is not
    // running: castsShadowsByDefault answers the rule at any time.
    EXPECT_EQ(cube.effectedByLight(), light);
    EXPECT_TRUE(MyMesh::castsShadowsByDefault(cube));
}

TEST_F(MyMeshPropertiesTest, RenameKeepsTheRegistryEntryWithItsFirstOwner)
{
    auto first = std::make_shared<MyCube>();
    auto second = std::make_shared<MyCube>();
    first->setName("box");
    second->setName("other");
    h.engine->Add3DObject(1, first, nullptr, "");
    h.engine->Add3DObject(2, second, nullptr, "");
    second->setProperty("name", "box");
    // The object takes the new name, but "box" still finds the first cube and the old entry
    // "other" is gone, so the second cube can no longer be found by name.
    EXPECT_EQ(second->name(), "box");
    EXPECT_EQ(h.engine->GetModelByName("box"), first);
    EXPECT_EQ(h.engine->GetModelByName("other"), nullptr);
    first->setProperty("name", "free");
    EXPECT_EQ(h.engine->GetModelByName("free"), first);
    // Freeing "box" does not hand the entry to the second cube, although that cube bears the name.
    EXPECT_EQ(h.engine->GetModelByName("box"), nullptr);
}

TEST_F(MyMeshPropertiesTest, TransformSettersMoveTheBodyWithTheMesh)
{
    MyCube cube;
    auto body = std::make_shared<FakeBody>();
    cube.setBody(body);
    cube.setProperty("y", 70);
    EXPECT_EQ(body->position, glm::vec3(0, 70, 0));
    cube.setProperty("scaleZ", 0);
    // The body gets the same floor of 1e-8 as the mesh, so its scale never reaches zero on that
    // axis.
    EXPECT_EQ(body->scale, glm::vec3(1, 1, 1e-8f));
    cube.setProperty("translateZ", 10);  // along its own forward axis
    // The position and scale setters above used their own calls on the body. A translation hands
    // over the whole matrix, once.
    EXPECT_EQ(body->transforms, 1);
    // Column 3 holds the translation. The step is a full 10 although the z scale is 1e-8, so scale
    // does not shorten it.
    EXPECT_NEAR(body->transform[3][2], 10, 1e-4);
}

TEST_F(MyMeshPropertiesTest, ChildJoiningABodysMeshRebuildsTheBodyAndInitRestoresIt)
{
    MyGroup group;
    auto body = std::make_shared<FakeBody>();
    group.setBody(body);
    group.addChild(std::static_pointer_cast<GameObject>(std::make_shared<MyCube>()));
    // A new child changes the shape the body has to stand for, so the body is built again at once,
    // without waiting for Init.
    EXPECT_EQ(body->rebuilds, 1);
    group.Init();
    EXPECT_EQ(body->restores, 1);
    group.setLevel("elsewhere");  // not at the current level: stays out of the world
    group.Init();
    // The count stays at 1, so the second Init did not bring the body back.
    EXPECT_EQ(body->restores, 1);
}

TEST_F(MyMeshPropertiesTest, CharacterTurnsByTheLastRotationsSet)
{
    MyCube cube;
    auto ghost = std::make_shared<FakeBody>();
    ghost->character = true;
    cube.setBody(ghost);
    // The angles are set one at a time and not in x, y, z order. Each setter has to pass on the
    // two kept angles as well, or the last call would leave the character at (10, 0, 0).
    cube.setProperty("rotationY", 5);
    cube.setProperty("rotationZ", 30);
    cube.setProperty("rotationX", 10);
    EXPECT_EQ(ghost->rotation, glm::vec3(10, 5, 30));
}

TEST_F(MyMeshPropertiesTest, CleanReleasesBodyAndMesh)
{
    auto cube = std::make_shared<MyCube>();
    auto body = std::make_shared<FakeBody>();
    cube->setBody(body);
    h.engine->Add3DObject(3, cube, nullptr, "");
    // Removing the object from the engine triggers the cleaning. The test still holds the cube, so
    // it can see the released body and the emptied geometry.
    h.engine->RemoveObject(3);
    EXPECT_EQ(body->releases, 1);
    EXPECT_EQ(cube->body(), nullptr);
    EXPECT_EQ(cube->geometry()->vertexCount(), 0u);
    EXPECT_EQ(h.engine->GetModelById(3), nullptr);
}

namespace {

// A light as the engine's factories make it: a scene light that is also a game object.
struct TestLight : scene3d::PointLight, GameObject {
    std::string_view className() const override { return "MyPointLight"; }
};

}  // namespace

TEST_F(MyMeshPropertiesTest, LightPickerPicksNamedLightsOnceTheyExist)
{
    auto factories = std::make_unique<FactoryTable>();
    factories->add("pointlight", [] { return std::make_shared<TestLight>(); });
    // The factory has to be in place before AddPointLight, which makes its light through the
    // "pointlight" entry.
    h.engine->services().factory = std::move(factories);
    torvane::testing::addMaterial(*h.engine, "m", std::make_shared<scene3d::ColorMaterial>(0xFFFFFF));
    MyCube cube;
    set(cube, "texture", "m");
    set(cube, "lightPicker", "lamp");
    EXPECT_EQ(cube.material()->lightPicker(), nullptr);  // not running: no picker

    h.engine->Play();
    cube.Init();
    EXPECT_EQ(cube.material()->lightPicker(), nullptr);  // no such light yet
    // The cast crosses from the game object to its Light side, which works because TestLight
    // inherits both.
    const auto lamp = std::dynamic_pointer_cast<scene3d::Light>(h.engine->AddPointLight("lamp", 9));
    ASSERT_NE(lamp, nullptr);
    // The cube is not told about the new light. It keeps the name "lamp", and each Init tries
    // again to find it.
    cube.Init();
    ASSERT_NE(cube.material()->lightPicker(), nullptr);
    EXPECT_EQ(cube.effectedByLight(), lamp);
    EXPECT_TRUE(MyMesh::castsShadowsByDefault(cube));

    // Names are not trimmed; those that exist are picked in order.
    const auto sun = std::dynamic_pointer_cast<scene3d::Light>(h.engine->AddPointLight("sun", 10));
    set(cube, "lightPicker", "sun, lamp,lamp");
    ASSERT_NE(cube.material()->lightPicker(), nullptr);
    // The list splits into "sun", " lamp" and "lamp". The middle name keeps its space and matches
    // no light, so lamp is picked once, through the last name. In a run the setter builds the
    // picker at once, without an Init.
    EXPECT_EQ(cube.material()->lightPicker()->lights(), (std::vector<std::shared_ptr<scene3d::Light>>{sun, lamp}));
}
