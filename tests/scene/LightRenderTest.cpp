#include <memory>

#include <gtest/gtest.h>

#include "objects3d/MyCube.hpp"
#include "scene/MyMaterialRig.hpp"

using namespace torvane;
using namespace torvane::testing;

namespace {

// Red without a highlight, lit by the lights the picker names. What a light leaves in the dark
// still gets the ambient share: full ambient strength times the material's 0.5 of 0x77 grey,
// about 60 of 255.
constexpr int kAmbientRed = 60;

struct LightRender : ::testing::Test {
    void SetUp() override { rig.h.engine->Play(); }
    void material(const std::string& lights)
    {
        rig.run(
            "var m = engine.AddMaterial(40); m.name = 'paint'; m.color = '0xff0000'; m.specular = 0;"
            "m.lightPicker = '" +
            lights + "'; m.Init();");
    }
    void cube(int id, double x, double size)
    {
        rig.run("var box = engine.cube(); box.width = box.height = box.depth = " + std::to_string(size) +
                "; box.x = " + std::to_string(x) +
                "; box.z = 300; box.texture = 'paint';"
                "engine.Add3DObject(" +
                std::to_string(id) + ", box, null, '');");
        screen.add(std::dynamic_pointer_cast<MyCube>(rig.h.engine->GetModelById(id)));
    }

    MaterialRig rig;
    Offscreen screen;
};

}  // namespace

TEST_F(LightRender, DirectionalLightDarkensTheFaceTurnedAwayFromIt)
{
    // Travelling along +Z, away from the camera: it meets the face the camera sees.
    rig.run("var sun = engine.AddDirectionalLight('sun', 1);");
    material("sun");
    cube(5, 0, 100);
    screen.frame({0, 0, 0});
    expectColour(screen.at(0, 0), {255, 0, 0});

    rig.run("sun.rotationY = 180;");
    screen.frame({0, 0, 0});
    expectColour(screen.at(0, 0), {kAmbientRed, 0, 0}, 4);
}

TEST_F(LightRender, PointLightLightsWhatIsNearItOnly)
{
    // Front faces at z = 275; the lamp stands 75 units before the left one and reaches 150. Its
    // ambient is brought down from the registry's 75 so that what lies out of reach shows.
    rig.run(
        "var lamp = engine.AddPointLight('lamp', 1); lamp.x = -80; lamp.z = 200; lamp.fallOff = 150;"
        "lamp.ambient = 1;");
    material("lamp");
    cube(5, -80, 50);
    cube(6, 80, 50);
    screen.frame({0, 0, 0});
    expectColour(screen.at(-50, 0), {255, 0, 0});
    expectColour(screen.at(50, 0), {kAmbientRed, 0, 0}, 4);

    rig.run("lamp.x = 80;");
    screen.frame({0, 0, 0});
    expectColour(screen.at(-50, 0), {kAmbientRed, 0, 0}, 4);
    expectColour(screen.at(50, 0), {255, 0, 0});
}

// A point light keeps the registry's 75: what it leaves in the dark shows at full strength.
TEST_F(LightRender, PointLightsAmbientOfSeventyFiveLightsTheDarkFully)
{
    rig.run("var lamp = engine.AddPointLight('lamp', 1); lamp.x = 2000; lamp.fallOff = 10;");
    material("lamp");
    cube(5, 0, 100);
    screen.frame({0, 0, 0});
    expectColour(screen.at(0, 0), {255, 0, 0}, 2);
}

TEST_F(LightRender, DirectionalAmbientAboveOneRaisesTheAmbientShare)
{
    rig.run("var sun = engine.AddDirectionalLight('sun', 1); sun.rotationY = 180; sun.ambient = 2;");
    material("sun");
    cube(5, 0, 100);
    screen.frame({0, 0, 0});
    expectColour(screen.at(0, 0), {2 * kAmbientRed, 0, 0}, 6);
}
