/*
 * Checks what the engine does once a script has finished building the scene, and two lookups that
 * serve the objects it built. Completion initialises the registered objects, moves to `Play` if
 * the engine is in game mode, and then calls the host's creation hook. The remaining tests fetch
 * nodes of the held document by id and initialise just those objects that use a given texture
 * name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/support/EngineHarness.hpp"

namespace torvane {
namespace {

using testing::EngineHarness;

// Looks for an exact line anywhere in the log, so it proves that a step happened but says nothing
// about its place in the order.
bool logged(const testing::Log& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

TEST(RunCompletionTest, CreationCompleteWithoutBlocksOnlyCallsTheHook)
{
    EngineHarness h;
    int hooks = 0;
    h.engine->onCreationComplete = [&] { ++hooks; };
    h.engine->CreationComplete();
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Stop);
    EXPECT_FALSE(logged(h.log, "runner.run scene"));
}

TEST(RunCompletionTest, RunCompletionInitialisesEverythingAndPlaysOnlyInGameMode)
{
    for (const bool running : {true, false}) {
        EngineHarness h;
        if (running) {
            // Must come before the object is added, because the cleaning would remove it again and
            // no `Init` could be logged.
            h.engine->UpdateScript(ResetCamera::No, Running::Yes);  // cleans, then enters `Running`
        }
        auto cube = h.object("cube", {Operation::Init});
        h.engine->Add3DObject(5, cube, nullptr, "");
        int hooks = 0;
        h.engine->onCreationComplete = [&] {
            ++hooks;
            // Checked inside the hook because the order matters: a host that reads the status
            // there must already see `Play` in game mode.
            EXPECT_EQ(h.engine->playStatus() == PlayStatus::Play, running);
        };
        h.log.clear();
        h.engine->OnRunComplete();
        EXPECT_TRUE(logged(h.log, "cube.Init")) << running;
        EXPECT_EQ(hooks, 1) << running;
        EXPECT_EQ(h.engine->playStatus(), running ? PlayStatus::Play : PlayStatus::Stop) << running;
    }
}

// Script numbers are doubles, so an id has to be a whole number within integer range. 12.5 must
// not be cut down to the existing node 12, and 1e300 fits no integer type, so both give no node,
// just like the unknown id 13.
TEST(RunCompletionTest, NodesByIdComeFromTheHeldDocument)
{
    EngineHarness h;
    EXPECT_EQ(h.engine->GetNodeById(12), "<cube id=\"12\"/>");
    EXPECT_EQ(h.engine->GetNodeById(13), std::nullopt);
    EXPECT_EQ(h.engine->GetNodeById(12.5), std::nullopt);
    EXPECT_EQ(h.engine->GetNodeById(1e300), std::nullopt);
}

}  // namespace
}  // namespace torvane

namespace torvane {
namespace {

TEST(ModelTexturesTest, InitModelTexturesInitialisesOnlyTheObjectsUsingTheName)
{
    testing::EngineHarness h;
    auto wood = h.object("crate", {Operation::Init});
    auto stone = h.object("wall", {Operation::Init});
    h.fake(wood).texts["textureName"] = "wood";
    h.fake(stone).texts["textureName"] = "stone";
    h.engine->Add3DObject(1, wood, nullptr, "");
    h.engine->Add3DObject(2, stone, nullptr, "");
    h.log.clear();
    h.engine->InitModelTextures("wood");
    // The exact comparison shows that "wall", whose texture is "stone", was left alone. A name
    // that no object uses does nothing.
    EXPECT_EQ(h.log, (testing::Log{"crate.Init"}));
    h.log.clear();
    h.engine->InitModelTextures("glass");
    EXPECT_TRUE(h.log.empty());
}

}  // namespace
}  // namespace torvane
