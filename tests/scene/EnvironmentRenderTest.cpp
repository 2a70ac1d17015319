/*
 * Runs small scene scripts on the engine, renders the scene and checks pixel colours for shadows,
 * fog, a sky box and its reflection. The fixture replaces the engine's view with a scene view that
 * draws on a device, so objects added by a script appear in the frames taken here. A test runs its
 * script, lets the rig settle, takes a frame and samples points measured from the centre of the
 * picture. It then changes a property or cleans the engine and takes another frame, because the
 * samples come from the last one stored.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/scene3d/NearShadowMapMethod.hpp"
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
        // The engine's services take ownership of the view, so its address is kept beforehand for
        // rendering. It stays valid as long as the engine holds this view.
        auto made = std::make_unique<SceneView>(*screen.device, camera);
        view = made.get();
        rig.h.engine->services().view = std::move(made);
        // The pictures have to be there before a script names them as a material's picture.
        rig.writePicture("white.png", raster::Picture(4, 4, {255, 255, 255, 255}));
        rig.writePicture("red.png", raster::Picture(4, 4, {255, 0, 0, 255}));
        rig.h.engine->Play();
    }

    void frame()
    {
        // This black is also what a later check expects where a hidden sky box leaves the
        // background empty.
        screen.device->clear(0, 0, 0);
        view->render();
        screen.shot = screen.device->readBackBuffer();
    }

    MaterialRig rig;
    Offscreen screen;
    std::shared_ptr<scene3d::Camera> camera = std::make_shared<scene3d::Camera>();
    SceneView* view = nullptr;
};

// A wall facing the camera at z = 505; the sun leans to +X, so the cube at z = 300 throws its
// shadow 35 to 60 pixels right of the centre.
TEST_F(EnvironmentRender, ScriptedShadowDarkensOnlyBehindTheCasterAndCleanReleasesTheMap)
{
    // The tangent of 26.565 degrees is 0.5, so light moves one unit right for every two units of
    // depth. The cube's corners at x = 50, z = 250 and x = -50, z = 350 throw their shadow onto
    // the wall's face at z = 500 at x = 175 and x = 25. The left part of that stretch is hidden
    // behind the cube itself.
    rig.run(
        "var sun = engine.AddDirectionalLight('sun', 1); sun.rotationY = 26.565; sun.specular = 0;"
        "var m = engine.AddMaterial(40); m.name = 'wall'; m.picture = 'white.png'; m.specular = 0;"
        "m.lightPicker = 'sun'; m.shadowType = 'Filtered'; m.Init();"
        "var wall = engine.cube(); wall.width = 1000; wall.height = 1000; wall.depth = 10; wall.z = 505;"
        "wall.texture = 'wall'; engine.Add3DObject(5, wall, null, '');"
        "var box = engine.cube(); box.z = 300; box.castShadowsEnable = true; engine.Add3DObject(6, box, null, '');");
    rig.settle();
    frame();
    const Rgb shadowed = screen.at(48, 0);
    // The mirrored point on the same wall is the unshadowed reference. Specular light is off, so
    // lit parts of the wall can be compared closely with each other.
    const Rgb lit = screen.at(-48, 0);
    EXPECT_GT(lit[0], shadowed[0] + 60) << "the wall behind the caster is darker";
    // One point lies to the right of the shadow and the other in its column but off its row.
    // Together they show that the wall is darkened in one place and not as a whole.
    expectColour(screen.at(90, 0), lit, 3);
    expectColour(screen.at(48, 40), lit, 3);
    EXPECT_EQ(view->view().renderer()->shadowMapCount(), 1u);

    rig.h.engine->Clean(ResetCamera::Yes, CleanCache::No);
    // The map count is read after one more frame, so the test does not ask for the release to
    // happen within Clean itself.
    frame();
    EXPECT_EQ(view->view().renderer()->shadowMapCount(), 0u);
}

// A light's shadow distance is a share of the camera's depth: the values projects use keep the
// shadow on the wall 505 units away (the camera's far plane is at 3000).
TEST_F(EnvironmentRender, LightsShadowDistanceIsAShareOfTheCameraDepth)
{
    // With the far plane at 3000 these shares come to about 1500 and 2700, both well beyond the
    // wall.
    for (const char* distance : {"0.5", "0.9"}) {
        SCOPED_TRACE(distance);
        // Empties the scene at the start of each pass, so the second distance does not meet the
        // sun, wall and box of the first under the same names.
        rig.h.engine->Clean(ResetCamera::Yes, CleanCache::No);
        rig.run(std::string("var sun = engine.AddDirectionalLight('sun', 1); sun.rotationY = 26.565; sun.specular = 0;"
                            "sun.shadowDistance = ") +
                distance +
                ";"
                "var m = engine.AddMaterial(40); m.name = 'wall'; m.picture = 'white.png'; m.specular = 0;"
                "m.lightPicker = 'sun'; m.shadowType = 'Hard'; m.Init();"
                "var wall = engine.cube(); wall.width = 1000; wall.height = 1000; wall.depth = 10; wall.z = 505;"
                "wall.texture = 'wall'; engine.Add3DObject(5, wall, null, '');"
                "var box = engine.cube(); box.z = 300; box.castShadowsEnable = true; engine.Add3DObject(6, box, null, "
                "'');");
        rig.settle();
        ASSERT_TRUE(rig.material("wall"));
        // The script only asks for 'Hard'; the distance set on the light is what has to give the
        // material this method.
        EXPECT_TRUE(
            std::dynamic_pointer_cast<scene3d::NearShadowMapMethod>(rig.material("wall")->GetShadowMapMethod()));
        frame();
        const Rgb shadowed = screen.at(48, 0);
        const Rgb lit = screen.at(-48, 0);
        EXPECT_GT(lit[0], shadowed[0] + 60) << "the wall behind the caster is darker";
        expectColour(screen.at(90, 0), lit, 3);
    }
}

// The mesh, not its material, asks for the shadow: its type and the light's distance reach the
// material it wears.
TEST_F(EnvironmentRender, MeshsOwnSoftShadowTypeReachesItsMaterial)
{
    // The cube casts and the sun has a shadow distance, but neither the wall nor its material
    // names a shadow type. The first frame must therefore show the wall evenly lit.
    rig.run(
        "var sun = engine.AddDirectionalLight('sun', 1); sun.rotationY = 26.565; sun.specular = 0;"
        "sun.shadowDistance = 0.9;"
        "var m = engine.AddMaterial(40); m.name = 'wall'; m.picture = 'white.png'; m.specular = 0;"
        "m.lightPicker = 'sun'; m.Init();"
        "var wall = engine.cube(); wall.width = 1000; wall.height = 1000; wall.depth = 10; wall.z = 505;"
        "wall.texture = 'wall'; engine.Add3DObject(5, wall, null, '');"
        "var box = engine.cube(); box.z = 300; box.castShadowsEnable = true; engine.Add3DObject(6, box, null, '');");
    rig.settle();
    EXPECT_TRUE(rig.run("wall.GetShadowMapMethod() === null").toBoolean());
    frame();
    const Rgb before = screen.at(48, 0);
    expectColour(before, screen.at(-48, 0), 3);  // no shadow yet

    rig.run("wall.shadowType = 'Soft'; wall.Init();");
    // The script sets no distance on the wall, so 0.9 can only have come from the sun's
    // shadowDistance.
    EXPECT_NEAR(rig.run("wall.GetShadowMapMethod().nearDistance").toNumber(), 0.9, 1e-6);
    frame();
    const Rgb shadowed = screen.at(48, 0);
    const Rgb lit = screen.at(-48, 0);
    EXPECT_GT(lit[0], shadowed[0] + 60) << "the wall behind the caster is darker";
    expectColour(screen.at(90, 0), lit, 3);

    // No Init follows, so 'None' has to take effect by the next frame. The wall must return to the
    // brightness it had beside the shadow.
    rig.run("wall.shadowType = 'None';");
    frame();
    expectColour(screen.at(48, 0), lit, 3);
}

TEST_F(EnvironmentRender, FogCommandBlendsFarSurfacesTowardItsColourAndCleanReleasesIt)
{
    // The cube's front face lies 250 units away: half-way into a fog from 0 to 500.
    rig.run(
        "var mist = engine.AddFog('mist', 2); mist.maxDistance = 500; mist.fogColor = 0x0000ff;"
        "var m = engine.AddMaterial(40); m.name = 'paint'; m.picture = 'red.png'; m.fog = 'mist'; m.Init();"
        "var box = engine.cube(); box.z = 300; box.texture = 'paint'; engine.Add3DObject(6, box, null, '');");
    rig.settle();
    frame();
    // Half of red 255, 0, 0 and half of blue 0, 0, 255 give about 128, 0, 127. The material has no
    // light picker, so no light changes the picture's red before the fog is mixed in.
    expectColour(screen.at(0, 0), {128, 0, 127}, 4);
    // A fog that starts beyond the cube leaves it alone.
    rig.run("mist.minDistance = 400;");
    // The cube's face at 250 is now nearer than the fog's start at 400. The change is made on the
    // fog alone and has to reach a material that is already set up.
    frame();
    expectColour(screen.at(0, 0), {255, 0, 0}, 3);

    // This pointer keeps the fog object alive through Clean, so it can still be asked whether it
    // was disposed after the engine has forgotten its name.
    auto mist = std::dynamic_pointer_cast<MyFog>(rig.h.engine->lights().fogByName("mist"));
    ASSERT_NE(mist, nullptr);
    rig.h.engine->Clean(ResetCamera::Yes, CleanCache::No);
    EXPECT_TRUE(mist->disposed());
    EXPECT_EQ(rig.h.engine->lights().fogByName("mist"), nullptr);
}

TEST_F(EnvironmentRender, SkyBoxShowsItsFacesAroundTheSceneAndLendsThemToAReflection)
{
    // Six different colours, so a swapped face shows up as a wrong one. Opposite faces have
    // complementary colours, such as red on the right and cyan on the left.
    const struct {
        const char* face;
        Rgb colour;
        glm::vec3 look;  // camera rotation that faces it
    } faces[] = {
        {"right", {255, 0, 0}, {0, 90, 0}}, {"left", {0, 255, 255}, {0, -90, 0}},
        {"top", {0, 255, 0}, {-90, 0, 0}},  {"bottom", {255, 0, 255}, {90, 0, 0}},
        {"front", {0, 0, 255}, {0, 0, 0}},  {"back", {255, 255, 0}, {0, 180, 0}},
    };
    // The name is needed later, when the mirror material refers to the sky box by it.
    std::string code = "var sky = engine.skybox(); sky.name = 'sky'; engine.Add3DObject(7, sky, null, '');";
    for (const auto& f : faces) {
        const auto& c = f.colour;
        rig.writePicture(std::string(f.face) + ".png",
                         raster::Picture(8, 8,
                                         {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                          static_cast<std::uint8_t>(c[2]), 255}));
        code += std::string("sky.") + f.face + " = '" + f.face + ".png';";
    }
    rig.run(code);
    rig.settle();
    for (const auto& f : faces) {
        // Only the camera turns between frames; the scene and its pictures stay as they were
        // loaded.
        camera->setRotation(f.look);
        frame();
        expectColour(screen.at(0, 0), f.colour);
        // A second point well away from the centre shows that the face fills the view and is not
        // just a patch in the middle.
        expectColour(screen.at(80, -80), f.colour);
    }

    // A mirror ball in front of the camera shows the face behind the camera at its centre.
    camera->setRotation({0, 0, 0});
    rig.run(
        "var m = engine.AddMaterial(40); m.name = 'chrome'; m.reflectionSkyBox = 'sky'; m.Init();"
        "var ball = engine.sphere(); ball.z = 400; ball.texture = 'chrome'; engine.Add3DObject(8, ball, null, '');");
    frame();
    // At its centre the ball faces the camera and reflects straight back, so it shows the yellow
    // back face while the camera looks at the blue front one.
    expectColour(screen.at(0, 0), {255, 255, 0}, 8);
    expectColour(screen.at(90, 0), {0, 0, 255});  // the sky beside it

    // Hiding the sky box has to take it out of the background and out of the ball's reflection
    // alike, with no change to the material.
    rig.run("sky.visible = false;");
    frame();
    expectColour(screen.at(90, 0), {0, 0, 0});
    expectColour(screen.at(0, 0), {255, 255, 255}, 3);  // a released cube is not reflected
}

}  // namespace
