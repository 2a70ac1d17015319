/*
 * Drives a sky box through scripts and checks when its cube texture exists, when its load
 * callbacks run and how a material's reflection keeps up with it. The fixture writes six face
 * pictures, starts the engine, adds the sky box by script and keeps a typed pointer to it. Tests
 * then assign faces by script and call settle before they expect a cube. Callbacks push to the
 * script array `order`, which the C++ side reads back.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/AssetCache.hpp"
#include "scene/MyMaterial.hpp"
#include "scene/MyMaterialRig.hpp"
#include "scene/MySkyBox.hpp"

using namespace torvane;
using torvane::testing::MaterialRig;

namespace {

// Each entry is both a script property and a file stem. The order matters: setFaces(5) leaves out
// "back", and the index sets the face's colour.
const char* const kFaces[] = {"right", "left", "top", "bottom", "front", "back"};

struct SkyBoxTest : ::testing::Test {
    void SetUp() override
    {
        // Red is 40 times the index, so a face can be told by one pixel: left, index 1, has 40.
        // Only the right face is not square.
        for (int i = 0; i < 6; ++i)
            rig.writePicture(
                std::string(kFaces[i]) + ".png",
                raster::Picture(i == 0 ? 256 : 8, i == 0 ? 128 : 8, {static_cast<std::uint8_t>(40 * i), 0, 0, 255}));
        rig.h.engine->Play();
        rig.run(
            "var sky = engine.skybox(); sky.name = 'sky'; engine.Add3DObject(7, sky, null, '');"
            "var order = [];");
        sky = std::dynamic_pointer_cast<MySkyBox>(rig.h.engine->GetModelByName("sky"));
        ASSERT_NE(sky, nullptr);
    }

    // Assigns the first `count` faces, so a call with 6 after one with 5 sets the first five
    // again.
    void setFaces(int count)
    {
        for (int i = 0; i < count; ++i) rig.run(std::string("sky.") + kFaces[i] + " = '" + kFaces[i] + ".png';");
    }

    MaterialRig rig;
    std::shared_ptr<MySkyBox> sky;
};

TEST_F(SkyBoxTest, CubeWaitsForAllSixFacesThenRunsTheWaitingCallbacksLastFirst)
{
    rig.run(
        "sky.OnLoadComplete(function () { order.push('a'); });"
        "sky.OnLoadComplete(function () { order.push('b'); });");
    setFaces(5);
    rig.settle();
    EXPECT_EQ(sky->cubeTexture(), nullptr);
    EXPECT_EQ(rig.run("order.length").toNumber(), 0);

    setFaces(6);
    rig.settle();
    ASSERT_NE(sky->cubeTexture(), nullptr);
    EXPECT_EQ(rig.run("order.join(',')").toString(), "b,a");
    // The 256 x 128 right face is used at 512 x 512, like every other.
    EXPECT_EQ(sky->cubeTexture()->size(), 512);
    EXPECT_EQ(sky->cubeTexture()->face(scene3d::CubeTexture::PositiveX)->height(), 512);
    EXPECT_EQ(sky->cubeTexture()->face(scene3d::CubeTexture::NegativeX)->pixels()[0], 40);
    ASSERT_NE(sky->skyBox(), nullptr);
    EXPECT_EQ(sky->skyBox()->parent(), sky.get());

    // With the cube already made, a new callback runs at once, without another settle.
    rig.run("sky.OnLoadComplete(function () { order.push('late'); });");
    EXPECT_EQ(rig.run("order.join(',')").toString(), "b,a,late");
}

TEST_F(SkyBoxTest, HiddenBeforeTheFacesArriveStillMakesTheCubeButShowsNoBox)
{
    rig.run("sky.visible = false; sky.OnLoadComplete(function () { order.push('x'); });");
    setFaces(6);
    rig.settle();
    ASSERT_NE(sky->cubeTexture(), nullptr);
    EXPECT_EQ(rig.run("order.length").toNumber(), 1);
    EXPECT_TRUE(sky->Node::children().empty());
}

TEST_F(SkyBoxTest, HidingReleasesTheCubeAndShowingBuildsItAgainWithoutLoading)
{
    setFaces(6);
    rig.settle();
    // Holding this pointer keeps the old cube alive, so disposed() can be read later and the new
    // cube cannot reuse its address.
    const auto first = sky->cubeTexture();
    ASSERT_NE(first, nullptr);
    rig.run("sky.visible = false;");
    EXPECT_EQ(sky->cubeTexture(), nullptr);
    EXPECT_TRUE(first->disposed());
    EXPECT_TRUE(sky->Node::children().empty());
    EXPECT_FALSE(rig.run("sky.visible").toBoolean());

    rig.run("sky.visible = true;");
    // There is no settle after showing, so the cube must come from face pictures the sky box kept.
    EXPECT_EQ(rig.h.engine->assetCache().loadsInFlight(), 0u);
    ASSERT_NE(sky->cubeTexture(), nullptr);
    EXPECT_NE(sky->cubeTexture(), first);
    EXPECT_EQ(sky->Node::children().size(), 1u);
}

TEST_F(SkyBoxTest, FailedFaceKeepsTheCallbacksWaitingUntilItIsSetAgain)
{
    setFaces(5);
    rig.run("sky.back = 'nowhere.png'; sky.OnLoadComplete(function () { order.push('x'); });");
    rig.settle(30000);
    EXPECT_EQ(sky->cubeTexture(), nullptr);
    // Only the failed face is set again; the other five must still be held.
    rig.run("sky.back = 'back.png';");
    rig.settle();
    EXPECT_NE(sky->cubeTexture(), nullptr);
    EXPECT_EQ(rig.run("order.length").toNumber(), 1);
}

TEST_F(SkyBoxTest, CleanReleasesTheCubeAndLateFacesBuildNothing)
{
    setFaces(6);
    rig.settle();
    rig.run("sky.front = 'front.png';");  // one face on its way again
    const auto cube = sky->cubeTexture();
    rig.h.engine->Clean(ResetCamera::Yes, CleanCache::No);
    EXPECT_TRUE(cube->disposed());
    EXPECT_EQ(sky->cubeTexture(), nullptr);
    // Gives the reassigned front face time to arrive after the clean.
    rig.settle();
    EXPECT_EQ(sky->cubeTexture(), nullptr);
}

TEST_F(SkyBoxTest, ReflectionFollowsTheSkyBoxAcrossRebuilds)
{
    rig.writePicture("wood.png", raster::Picture(4, 4, {200, 150, 100, 255}));
    auto record = std::make_shared<MyMaterial>();
    record->setPicture("wood.png");
    record->setReflectionSkyBox("sky");
    EXPECT_EQ(record->envMapMethod(), nullptr);  // waits for the cube
    setFaces(6);
    rig.settle();
    ASSERT_NE(record->envMapMethod(), nullptr);
    EXPECT_EQ(record->envMapMethod()->cubeTexture(), sky->cubeTexture());

    // Hiding disposes the cube and showing makes another, so the reflection must switch to the new
    // one.
    rig.run("sky.visible = false; sky.visible = true;");
    EXPECT_EQ(record->envMapMethod()->cubeTexture(), sky->cubeTexture());
    EXPECT_FALSE(record->envMapMethod()->cubeTexture()->disposed());
}

// Does without the fixture, which would already have added a sky box named "sky".
TEST(SkyBoxNames, ReflectionOfANameWithoutASkyBoxWaitsForALaterInit)
{
    MaterialRig rig;
    rig.writePicture("wood.png", raster::Picture(4, 4, {200, 150, 100, 255}));
    for (const char* face : kFaces) rig.writePicture(std::string(face) + ".png", raster::Picture(8, 8, {1, 2, 3, 255}));
    rig.h.engine->Play();
    auto record = std::make_shared<MyMaterial>();
    record->setPicture("wood.png");
    record->setReflectionSkyBox("sky");
    rig.run("var cube = engine.cube(); cube.name = 'sky'; engine.Add3DObject(6, cube, null, '');");
    record->Init();
    EXPECT_EQ(record->envMapMethod(), nullptr) << "a cube is not a sky box";
    // Frees the name, so the next lookup of "sky" can find the sky box.
    rig.h.engine->RemoveObject(6, WithChildren::Yes);

    rig.run(
        "var sky = engine.skybox(); sky.name = 'sky'; engine.Add3DObject(7, sky, null, '');"
        "sky.right = 'right.png'; sky.left = 'left.png'; sky.top = 'top.png'; sky.bottom = 'bottom.png';"
        "sky.front = 'front.png'; sky.back = 'back.png';");
    rig.settle();
    EXPECT_EQ(record->envMapMethod(), nullptr);
    // The finished cube alone does not reach the record, because its earlier lookups found no sky
    // box; Init looks the name up again.
    record->Init();
    EXPECT_NE(record->envMapMethod(), nullptr);
}

}  // namespace
