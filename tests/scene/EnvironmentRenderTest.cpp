#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/scene3d/Renderer.hpp"
#include "scene/MyFog.hpp"
#include "scene/MyMaterialRig.hpp"
#include "scene/SceneView.hpp"

using namespace torvane;
using namespace torvane::testing;

namespace {

// The engine draws through a real scene view, so `Clean` empties what is drawn.
struct EnvironmentRender : ::testing::Test {
    void SetUp() override
    {
        auto made = std::make_unique<SceneView>(*screen.device, std::make_shared<scene3d::Camera>());
        view = made.get();
        rig.h.engine->services().view = std::move(made);
        rig.writePicture("white.png", raster::Picture(4, 4, {255, 255, 255, 255}));
        rig.writePicture("red.png", raster::Picture(4, 4, {255, 0, 0, 255}));
        rig.h.engine->Play();
    }

    void frame()
    {
        screen.device->clear(0, 0, 0);
        view->render();
        screen.shot = screen.device->readBackBuffer();
    }

    MaterialRig rig;
    Offscreen screen;
    SceneView* view = nullptr;
};

// A wall facing the camera at z = 505; the sun leans to +X, so the cube at z = 300 throws its
// shadow 35 to 60 pixels right of the centre.
TEST_F(EnvironmentRender, ScriptedShadowDarkensOnlyBehindTheCasterAndCleanReleasesTheMap)
{
    rig.run("var sun = engine.AddDirectionalLight('sun', 1); sun.rotationY = 26.565; sun.specular = 0;"
            "var m = engine.AddMaterial(40); m.name = 'wall'; m.picture = 'white.png'; m.specular = 0;"
            "m.lightPicker = 'sun'; m.shadowType = 'Filtered'; m.Init();"
            "var wall = engine.cube(); wall.width = 1000; wall.height = 1000; wall.depth = 10; wall.z = 505;"
            "wall.texture = 'wall'; engine.Add3DObject(5, wall, null, '');"
            "var box = engine.cube(); box.z = 300; box.castShadowsEnable = true; engine.Add3DObject(6, box, null, '');");
    rig.settle();
    frame();
    const Rgb shadowed = screen.at(48, 0);
    const Rgb lit = screen.at(-48, 0);
    EXPECT_GT(lit[0], shadowed[0] + 60) << "the wall behind the caster is darker";
    expectColour(screen.at(90, 0), lit, 3);
    expectColour(screen.at(48, 40), lit, 3);
    EXPECT_EQ(view->view().renderer()->shadowMapCount(), 1u);

    rig.h.engine->Clean(true, false);
    frame();
    EXPECT_EQ(view->view().renderer()->shadowMapCount(), 0u);
}

TEST_F(EnvironmentRender, FogCommandBlendsFarSurfacesTowardItsColourAndCleanReleasesIt)
{
    // The cube's front face lies 250 units away: half-way into a fog from 0 to 500.
    rig.run("var mist = engine.AddFog('mist', 2); mist.maxDistance = 500; mist.fogColor = 0x0000ff;"
            "var m = engine.AddMaterial(40); m.name = 'paint'; m.picture = 'red.png'; m.fog = 'mist'; m.Init();"
            "var box = engine.cube(); box.z = 300; box.texture = 'paint'; engine.Add3DObject(6, box, null, '');");
    rig.settle();
    frame();
    expectColour(screen.at(0, 0), {128, 0, 127}, 4);
    // A fog that starts beyond the cube leaves it alone.
    rig.run("mist.minDistance = 400;");
    frame();
    expectColour(screen.at(0, 0), {255, 0, 0}, 3);

    auto mist = std::dynamic_pointer_cast<MyFog>(rig.h.engine->lights().fogByName("mist"));
    ASSERT_NE(mist, nullptr);
    rig.h.engine->Clean(true, false);
    EXPECT_TRUE(mist->disposed());
    EXPECT_EQ(rig.h.engine->lights().fogByName("mist"), nullptr);
}

}  // namespace
