/*
 * Checks how a material record turns its stored settings into a surface, and how objects find that
 * surface by the record's name. Some tests create a record directly and call its setters; others
 * go through engine scripts, which also exercises the registry, publication and disposal. A record
 * without colour or picture uses a default surface shared with other meshes, so many tests set a
 * colour first. The order of Play, setters and Init matters, because light pickers and low alpha
 * values behave differently while the engine is stopped.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "objects3d/MyCube.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/DefaultMaterial.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "scene/MyDirectionalLight.hpp"
#include "scene/MyMaterial.hpp"
#include "scene/MyMaterialRig.hpp"
#include "scene/MyPointLight.hpp"

using namespace torvane;
using torvane::testing::MaterialRig;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A null pointer or another kind of material gives a value wider than 24 bits, which cannot equal
// any colour the tests expect, so the comparison fails instead of crashing.
std::uint32_t colourOf(const std::shared_ptr<scene3d::Material>& m)
{
    auto* colour = dynamic_cast<scene3d::ColorMaterial*>(m.get());
    return colour ? colour->color() : 0xDEADBEEF;
}

}  // namespace

TEST(MyMaterial, AlphaAndThresholdTurnNaNIntoOneAndZeroAndClamp)
{
    MaterialRig rig;
    // A stopped engine shows nearly clear surfaces with a raised alpha, so it has to run for the
    // low values in the table to reach the surface unchanged.
    rig.h.engine->Play();
    auto m = std::make_shared<MyMaterial>();
    // The colour gives the record a surface of its own; the shared default one would not take the
    // settings.
    m->setColor("0xff0000");
    struct Case {
        double in, alpha, threshold;
    };
    // Both setters get the same input and clamp it to the range 0 to 1, so -0.5 gives 0 and 3
    // gives 1. They differ for NaN only: alpha falls back to 1, threshold to 0.
    for (const Case& c : {Case{NaN, 1, 0}, Case{-0.5, 0, 0}, Case{1.5, 1, 1}, Case{3, 1, 1}, Case{0.25, 0.25, 0.25}}) {
        m->setAlpha(c.in);
        m->setAlphaThreshold(c.in);
        EXPECT_EQ(m->alpha(), c.alpha) << c.in;
        EXPECT_EQ(m->alphaThreshold(), c.threshold) << c.in;
        EXPECT_FLOAT_EQ(m->surfaceMaterial()->alpha(), c.alpha) << c.in;
        EXPECT_FLOAT_EQ(m->surfaceMaterial()->alphaThreshold(), c.threshold) << c.in;
    }
}

TEST(MyMaterial, NearlyClearAlphaShowsTheFloorOnlyWhileTheEngineIsStopped)
{
    MaterialRig rig;
    auto m = std::make_shared<MyMaterial>();
    m->setColor("255");
    m->setAlpha(0.1);
    // The record keeps the 0.1 it was given and only the surface is raised to 0.4, so the true
    // value is still there to apply once the engine runs.
    EXPECT_EQ(m->alpha(), 0.1);
    EXPECT_FLOAT_EQ(m->surfaceMaterial()->alpha(), 0.4f);
    rig.h.engine->Play();
    // Init applies the stored alpha again, now without the floor.
    m->Init();
    EXPECT_FLOAT_EQ(m->surfaceMaterial()->alpha(), 0.1f);
}

TEST(MyMaterial, ColourTextReadsAsAnInteger)
{
    struct Case {
        const char* text;
        std::uint32_t rgb;
    };
    // A prefix of 0x in either case selects base 16, otherwise the text is decimal, so 16711680
    // equals 0xFF0000. Leading spaces are skipped and reading stops at the first character that is
    // no digit, which makes "12px" 12. Text without digits gives 0, even after a prefix.
    for (const Case& c : {Case{"0xff0000", 0xFF0000}, Case{"0XFF", 0xFF}, Case{"16711680", 0xFF0000},
                          Case{"  65280", 0x00FF00}, Case{"12px", 12}, Case{"red", 0}, Case{"0x", 0}, Case{"", 0}}) {
        EXPECT_EQ(MyMaterial::ParseColor(c.text), c.rgb) << c.text;
    }
}

TEST(MyMaterial, PictureWinsOverColourUntilItIsEmptied)
{
    MaterialRig rig;
    auto m = std::make_shared<MyMaterial>();
    EXPECT_EQ(m->surfaceMaterial(), scene3d::DefaultMaterial::material());
    m->setPicture("wall.png");
    // The colour is stored although the picture decides the surface, so emptying the picture below
    // brings it out without setting it again.
    m->setColor("0xff0000");
    EXPECT_NE(dynamic_cast<scene3d::TextureMaterial*>(m->surfaceMaterial().get()), nullptr);
    EXPECT_EQ(m->color(), "0xff0000");
    m->setPicture("");
    EXPECT_EQ(colourOf(m->surfaceMaterial()), 0xFF0000u);
    // With both texts empty the record returns to the very same shared default it began with.
    m->setColor("");
    EXPECT_EQ(m->surfaceMaterial(), scene3d::DefaultMaterial::material());
}

TEST(MyMaterial, RecordsOnOnePictureShareTheSurfaceAndTheLastWriterWins)
{
    MaterialRig rig;
    rig.h.engine->Play();
    auto first = std::make_shared<MyMaterial>();
    auto second = std::make_shared<MyMaterial>();
    first->setPicture("wall.png");
    second->setPicture("wall.png");
    ASSERT_EQ(first->surfaceMaterial(), second->surfaceMaterial());
    // Only the second record is written to, yet the first one's surface shows 0.5, since both hold
    // the same object.
    second->setAlpha(0.5);
    EXPECT_FLOAT_EQ(first->surfaceMaterial()->alpha(), 0.5f);
}

TEST(MyMaterial, RegistryMakesTheRecordFromItsNodeAndPublishesItUnderItsName)
{
    MaterialRig rig;
    // Node 12 of the fake project: picture "wood.png", colour 0xFF0000, name "Wood".
    rig.run("var m = engine.AddMaterial(12); m.alpha = 0.5;");
    auto record = rig.material("Wood");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(rig.h.engine->GetMaterialByID(12), record);
    EXPECT_EQ(record->picture(), "wood.png");
    EXPECT_NE(dynamic_cast<scene3d::TextureMaterial*>(record->surfaceMaterial().get()), nullptr);
    // Strict equality requires that looking up the name returns the same script object as
    // AddMaterial did, not a second wrapper around the record.
    EXPECT_TRUE(rig.run("m === engine.GetMaterialByName('Wood') && m.alpha === 0.5").toBoolean());

    // The command running again finds the same record, reset: shadows and maps go, the rest stays
    // for the command to set again.
    rig.run("m.shadowType = 'Hard'; m.normalMap = 'bumps.png';");
    rig.run("var again = engine.AddMaterial(12);");
    EXPECT_TRUE(rig.run("again === m").toBoolean());
    EXPECT_EQ(record->shadowType(), "");
    EXPECT_EQ(record->normalMap(), "");
    // Alpha is not part of the reset, so the 0.5 set before the second AddMaterial is still there.
    EXPECT_EQ(record->alpha(), 0.5);
}

TEST(MyMaterial, ObjectNamingTheRecordDrawsWithItsSurfaceAndARunningColourChangeReachesIt)
{
    MaterialRig rig;
    rig.h.engine->Play();
    rig.run(
        "var m = engine.AddMaterial(40); m.name = 'paint'; m.color = '0xff0000'; m.Init();"
        "var box = engine.cube(); box.texture = 'paint'; engine.Add3DObject(5, box, null, '');");
    auto cube = std::dynamic_pointer_cast<MyCube>(rig.h.engine->GetModelById(5));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(colourOf(cube->material()), 0xFF0000u);

    // A fake object logs its Init calls, which makes the engine's reaction to the colour change
    // visible. It names the material in textureName, where the cube uses texture.
    auto user = rig.h.object("user", {Operation::Init});
    rig.h.fake(user).texts["textureName"] = "paint";
    rig.h.engine->Add3DObject(6, user, nullptr, "");
    // Emptying the log drops entries from the set-up, so what remains was caused by the colour
    // change alone.
    rig.h.log.clear();
    rig.run("m.color = '0x00ff00';");
    // The objects that use the name are initialised again, and find the new colour.
    EXPECT_EQ(rig.h.log, (torvane::testing::Log{"user.Init"}));
    // The cube is initialised by hand here, so the check covers only that Init picks up the new
    // colour.
    rig.run("box.Init();");
    EXPECT_EQ(colourOf(cube->material()), 0x00FF00u);
}

TEST(MyMaterial, RunningColourChangeReachesAMeshNamingTheRecordWithoutItsOwnInit)
{
    MaterialRig rig;
    rig.h.engine->Play();
    rig.run(
        "var m = engine.AddMaterial(41); m.name = 'paint'; m.color = '0xff0000'; m.Init();"
        "var box = engine.cube(); box.texture = 'paint'; engine.Add3DObject(7, box, null, ''); box.Init();");
    auto cube = std::dynamic_pointer_cast<MyCube>(rig.h.engine->GetModelById(7));
    ASSERT_NE(cube, nullptr);
    // No Init follows in the script, so the cube can turn blue only if the change itself reaches
    // it.
    rig.run("m.color = '0x0000ff';");
    // The mesh names its material in `texture`; the engine initialises it again by that name.
    EXPECT_EQ(colourOf(cube->material()), 0x0000FFu);
}

TEST(MyMaterial, LightPickerNamesAreNotTrimmedAndNeedARunningEngine)
{
    MaterialRig rig;
    rig.run("engine.AddDirectionalLight('sun', 1); engine.AddPointLight('lamp', 2);");
    auto m = std::make_shared<MyMaterial>();
    m->setColor("0xff0000");
    // The names are stored while the engine is stopped, but no picker is built from them. Init
    // after Play builds it, without the names being set again.
    m->setLightPicker("sun,lamp");
    EXPECT_EQ(m->surfaceMaterial()->lightPicker(), nullptr);

    rig.h.engine->Play();
    m->Init();
    ASSERT_NE(m->surfaceMaterial()->lightPicker(), nullptr);
    EXPECT_EQ(m->surfaceMaterial()->lightPicker()->lights().size(), 2u);
    // The list is split at the comma alone, so the second name is " lamp" with its space. No light
    // is called that, and only the sun is picked.
    m->setLightPicker("sun, lamp");
    ASSERT_NE(m->surfaceMaterial()->lightPicker(), nullptr);
    EXPECT_EQ(m->surfaceMaterial()->lightPicker()->lights().size(), 1u);
    // When no name matches, the surface has no picker at all rather than an empty one.
    m->setLightPicker("moon");
    EXPECT_EQ(m->surfaceMaterial()->lightPicker(), nullptr);
}

TEST(MyMaterial, LightsStayOffOnADeviceThatAsksSo)
{
    MaterialRig rig;
    rig.run("engine.AddDirectionalLight('sun', 1);");
    rig.h.engine->Play();
    // The engine is running and the named light exists, so only the supported accelerometer
    // together with the disabled mobile lights can keep the picker away.
    rig.h.engine->accelerometer.setSupported(true);
    rig.h.engine->setup.enableLightsOnMobile = false;
    auto m = std::make_shared<MyMaterial>();
    m->setColor("1");
    m->setLightPicker("sun");
    EXPECT_EQ(m->surfaceMaterial()->lightPicker(), nullptr);
    m->setShadowType("Soft");
    EXPECT_EQ(m->shadowType(), "Hard");  // a shadowing device casts hard shadows only
}

TEST(MyMaterial, ShadowTypeFollowsTheFirstPickedLightsKind)
{
    MaterialRig rig;
    rig.run("engine.AddDirectionalLight('sun', 1); engine.AddPointLight('lamp', 2);");
    rig.h.engine->Play();
    auto m = std::make_shared<MyMaterial>();
    m->setColor("1");
    // The first name decides, not the mere presence of a directional light: with the point light
    // in front, Soft is reduced to Hard.
    m->setLightPicker("lamp,sun");
    m->setShadowType("Soft");
    EXPECT_EQ(m->shadowType(), "Hard");
    m->setLightPicker("sun,lamp");
    // The type is asked for again after the picker has changed, so the answer reflects the light
    // that is now first.
    m->setShadowType("Soft");
    EXPECT_EQ(m->shadowType(), "Soft");
}

TEST(MyMaterial, InitTakesTheFirstPickedLightsShadowDistance)
{
    MaterialRig rig;
    rig.run("var sun = engine.AddDirectionalLight('sun', 1); sun.shadowDistance = 500;");
    rig.h.engine->Play();
    auto m = std::make_shared<MyMaterial>();
    m->setColor("1");
    m->setLightPicker("sun");
    m->Init();
    // Without a shadow method the distance has nothing to act on.
    EXPECT_EQ(m->shadowDistanceNumber(), 0);
    m->setShadowType("Hard");
    // A second Init is needed because the first ran before there was a shadow type. This one takes
    // the 500 from the sun.
    m->Init();
    EXPECT_EQ(m->shadowDistanceNumber(), 500);
    // Text that is not a number is ignored and the distance stays at 500, rather than turning into
    // 0 or NaN.
    m->setShadowDistance(js::Value("not a number"));
    EXPECT_EQ(m->shadowDistanceNumber(), 500);
}

TEST(MyMaterial, DisposeTakesTheNameFromObjectsAndKeepsTheDefaultMaterial)
{
    MaterialRig rig;
    rig.h.engine->Play();
    rig.run(
        "var m = engine.AddMaterial(40); m.name = 'plain'; m.Init();"
        "var box = engine.cube(); box.texture = 'plain'; engine.Add3DObject(5, box, null, '');");
    auto record = rig.material("plain");
    ASSERT_NE(record, nullptr);
    // With neither colour nor picture the record stands on the shared default surface, so
    // disposing of it must not take that surface away from other meshes.
    EXPECT_EQ(record->surfaceMaterial(), scene3d::DefaultMaterial::material());
    record->dispose();
    // Dispose also empties the texture of the cube that used the name, so the cube no longer
    // refers to a record that cannot be found.
    EXPECT_EQ(rig.run("box.texture").toString(), "");
    EXPECT_EQ(rig.h.engine->GetMaterialByName("plain"), nullptr);
    EXPECT_NE(scene3d::DefaultMaterial::material(), nullptr);
}

TEST(MyMaterial, OnlyACleanThatClearsCachesReleasesTheRecords)
{
    MaterialRig rig;
    rig.run("engine.AddMaterial(12);");
    // A weak pointer watches the record without keeping it alive, and the script above stores its
    // result in no variable for the same reason.
    std::weak_ptr<GameObject> record = rig.h.engine->GetMaterialByID(12);
    rig.h.engine->Clean(ResetCamera::Yes, CleanCache::No);
    EXPECT_NE(rig.h.engine->GetMaterialByName("Wood"), nullptr);
    rig.h.engine->Clean(ResetCamera::Yes, CleanCache::Yes);
    EXPECT_EQ(rig.h.engine->GetMaterialByName("Wood"), nullptr);
    EXPECT_EQ(rig.h.engine->GetMaterialByID(12), nullptr);
    // The script heap can still hold an unreachable wrapper for the record, so it is collected
    // before the record is expected to be gone.
    rig.heap.collectGarbage();
    EXPECT_TRUE(record.expired());
}

TEST(MyMaterial, SettersMarkNothingDirtyAndScriptsSeeTheSettings)
{
    MaterialRig rig;
    rig.run(
        "var m = engine.AddMaterial(40); m.color = '255'; m.bothSides = true; m.smooth = false;"
        "m.alphaBlending = true; m.specular = 0.25; m.gloss = 10; m.ambient = 0.75; m.repeat = true;");
    // The in operator tests for the property itself, so a flag that merely read as false would
    // still fail here.
    EXPECT_FALSE(rig.run("'isDirty' in m").toBoolean());
    EXPECT_TRUE(rig.run("m.bothSides && !m.smooth && m.alphaBlending && m.specular === 0.25 && m.gloss === 10"
                        " && m.ambient === 0.75 && m.repeat")
                    .toBoolean());
}

TEST(MyMaterial, RecordOnTheDefaultMaterialLeavesItToTheMeshesWithoutOne)
{
    MaterialRig rig;
    rig.h.engine->Play();
    rig.run(
        "engine.AddDirectionalLight('sun', 1);"
        "var m = engine.AddMaterial(40); m.alpha = 0.2; m.bothSides = true; m.lightPicker = 'sun'; m.Init();");
    // Meshes without a material share this surface, so the record's alpha of 0.2, its
    // two-sidedness and its light picker must not show up on it, even after Init.
    const auto fallback = scene3d::DefaultMaterial::material();
    EXPECT_FLOAT_EQ(fallback->alpha(), 1.0f);
    EXPECT_FALSE(fallback->bothSides());
    EXPECT_EQ(fallback->lightPicker(), nullptr);
    // Once it has a colour of its own, the stored settings apply to that.
    rig.run("m.color = '0xff';");
    auto record = std::dynamic_pointer_cast<MyMaterial>(rig.h.engine->GetMaterialByID(40));
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->surfaceMaterial()->alpha(), 0.2f);
    EXPECT_TRUE(record->surfaceMaterial()->bothSides());
    // The colour change alone is enough for alpha and bothSides above. The picker is expected only
    // after another Init.
    rig.run("m.Init();");
    EXPECT_NE(record->surfaceMaterial()->lightPicker(), nullptr);
}

TEST(MyMaterial, LastRecordPublishedUnderANameWinsAndAnotherRecordsDisposeLeavesIt)
{
    MaterialRig rig;
    rig.run(
        "var a = engine.AddMaterial(40); a.name = 'paint'; a.color = '1'; a.Init();"
        "var b = engine.AddMaterial(41); b.name = 'paint'; b.color = '2'; b.Init();");
    EXPECT_TRUE(rig.run("engine.GetMaterialByName('paint') === b").toBoolean());
    // Publishing happens at each Init, so running it again takes the name back from b although b
    // was created later.
    rig.run("a.Init();");
    EXPECT_TRUE(rig.run("engine.GetMaterialByName('paint') === a").toBoolean());
    // The name now belongs to a, so disposing of b must not remove it. Only the record that holds
    // a name may withdraw it.
    rig.run("b.dispose();");
    EXPECT_TRUE(rig.run("engine.GetMaterialByName('paint') === a").toBoolean());
}
