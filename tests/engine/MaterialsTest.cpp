/*
 * Checks how the engine hands out material records by id and name, when it drops them, and how
 * removing one reaches the textures of registered objects; the last test covers camera movement.
 * Each test builds its own EngineHarness, whose fakes append to a log that the tests clear to
 * isolate the effect of the next call.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/support/EngineHarness.hpp"

namespace torvane::testing {
namespace {

TEST(Materials, RecordIsMadeFromItsNodeOnceAndResetWhenAskedAgain)
{
    EngineHarness h;
    auto record = h.engine->AddMaterial(12);
    ASSERT_TRUE(record);
    EXPECT_EQ(h.fake(record).textOf("picture"), "wood.png");
    EXPECT_EQ(h.fake(record).textOf("color"), "0xFF0000");
    EXPECT_EQ(h.log, (Log{"material1.Init"}));
    h.log.clear();
    // A second request for the same id returns the same pointer and logs Reset instead of Init, so
    // no second record is built.
    EXPECT_EQ(h.engine->AddMaterial(12), record);
    EXPECT_EQ(h.log, (Log{"material1.Reset"}));
    EXPECT_EQ(h.engine->GetMaterialByID(12), record);

    auto empty = h.engine->AddMaterial(40);  // no such node: an empty record, still registered
    EXPECT_EQ(h.fake(empty).textOf("picture"), "");
    EXPECT_EQ(h.engine->GetMaterialByID(40), empty);
}

TEST(Materials, RecordsSurviveACleanThatKeepsCachesOnly)
{
    EngineHarness h;
    auto record = h.engine->AddMaterial(12);
    // The record is now held under an id and under a name, yet a cache clean must dispose it just
    // once.
    h.engine->materialListByName()["Wood"] = record;
    h.engine->Clean(ResetCamera::Yes, CleanCache::No);
    EXPECT_EQ(h.engine->GetMaterialByID(12), record);
    EXPECT_EQ(h.engine->GetMaterialByName("Wood"), record);
    h.log.clear();
    h.engine->Clean(ResetCamera::Yes, CleanCache::Yes);
    EXPECT_EQ(h.engine->GetMaterialByID(12), nullptr);
    EXPECT_EQ(h.engine->GetMaterialByName("Wood"), nullptr);
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "material1.dispose"), 1);
}

TEST(Materials, RemovingAMaterialClearsOnlyTheTexturesThatNameIt)
{
    EngineHarness h;
    auto record = h.engine->AddMaterial(12);
    auto wooden = h.object("wooden");
    auto stone = h.object("stone");
    h.fake(wooden).texts["texture"] = "Wood";
    h.fake(stone).texts["texture"] = "Stone";
    h.engine->Add3DObject(1, wooden, nullptr, "scene");
    h.engine->Add3DObject(2, stone, nullptr, "scene");
    h.engine->RemoveMaterial(record);
    h.engine->RemoveMaterial(nullptr);
    EXPECT_EQ(h.fake(wooden).textOf("texture"), "");
    EXPECT_EQ(h.fake(stone).textOf("texture"), "Stone");
}

TEST(Materials, MoveCameraGoesAlongTheNormalisedDirectionAndIgnoresZero)
{
    EngineHarness h;
    h.engine->MoveCamera(0, 0, 0, 10);
    // A NaN component counts as no direction, like a zero vector: the camera must log nothing.
    h.engine->MoveCamera(0, std::nan(""), 0, 10);
    EXPECT_TRUE(h.log.empty());
    // The direction (0, 3, 4) has length 5, so a distance of 10 moves y by 3 / 5 * 10 = 6 and z by
    // 8.
    h.engine->MoveCamera(0, 3, 4, 10);
    EXPECT_NEAR(h.camera->moved.y, 6, 1e-12);
    EXPECT_NEAR(h.camera->moved.z, 8, 1e-12);
}

}  // namespace
}  // namespace torvane::testing
