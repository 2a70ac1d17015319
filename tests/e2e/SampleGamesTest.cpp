/*
 * Packs sample games, plays them in process through a PlayerRig, and checks the engine, the shell
 * and drawn frames as they run. The game tests boot until the status is Play and the loading
 * screen is gone, then feed in touches, keys, level changes or jumps in time. Frames are run
 * between a touch, level change or time-out and the check of its result. Meshes are looked up by
 * name, and one that exists in a single level tells which level has been built.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "e2e/PlayerRig.hpp"
#include "engine/PlayStatus.hpp"
#include "objects3d/MyMesh.hpp"
#include "overlay/MyJoystick.hpp"

namespace torvane::e2e {
namespace {

// A folder of this test and process, so parallel runs never share one.
std::filesystem::path packed(const std::string& name)
{
    // googletest gives null here when no test is running, so call this from within a test only.
    // The path leaves out the sample's name: two calls in one test give the same folder.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return PlayerRig::packExample(name,
                                  std::filesystem::temp_directory_path() /
                                      ("torvane-e2e-" + std::string(test->name()) + "-" + std::to_string(::getpid())));
}

// Null stands for two cases: no object has the name, or the one that has it is not a MyMesh.
std::shared_ptr<MyMesh> mesh(const TorvaneEngine& engine, const std::string& name)
{
    return std::dynamic_pointer_cast<MyMesh>(engine.GetModelByName(name));
}

// Being a set, a snapshot ignores creation order, and also a second mesh of the same name.
std::set<std::string> objectNames(const TorvaneEngine& engine)
{
    std::set<std::string> names;
    for (const auto& object : engine.registry().objects())
        if (auto m = std::dynamic_pointer_cast<MyMesh>(object)) names.insert(m->name());
    return names;
}

// Boots the packed sample to `Play` with the loading screen gone; fails the test otherwise.
void bootToPlay(PlayerRig& rig)
{
    rig.start();
    // The engine is tested first: && stops there while the shell has none, before its status is
    // asked for.
    const bool playing = rig.framesUntil(
        [&] { return rig.shell().engine() && rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible(); });
    ASSERT_TRUE(playing) << "loading screen " << (rig.loadingVisible() ? "visible" : "hidden");
    // The message is built only on failure, that is when an error is shown, so an empty alert list
    // is not read. A failed ASSERT leaves this helper, not the calling test.
    ASSERT_FALSE(rig.shell().errorShown()) << rig.shell().alerts().back().text;
}

TEST(HelloCube, BootsToPlayWithTheLoadingScreenHiddenAndTheCrateOnTheGround)
{
    PlayerRig rig(packed("hello-cube"));
    bootToPlay(rig);
    EXPECT_EQ(rig.programRuns(), 1);
    const auto crate = mesh(rig.engine(), "crate");
    ASSERT_TRUE(crate);
    ASSERT_TRUE(mesh(rig.engine(), "ground"));
    // Its material by name; its body joins the world with the scene (see the touch test).
    EXPECT_EQ(crate->texture(), "crate");
    rig.frames(60);
    EXPECT_FALSE(rig.shell().errorShown());
}

TEST(HelloCube, TouchOnTheCrateGivesItAnUpwardVelocityOnTheNextStepAndTheFrameShowsIt)
{
    PlayerRig rig(packed("hello-cube"));
    bootToPlay(rig);
    if (!rig.engine().services().view) {
        GTEST_SKIP() << "the player has no 3D view service yet: no picking of the crate, no scene in the frame";
    }
    rig.frames(30);
    const auto crate = mesh(rig.engine(), "crate");
    ASSERT_TRUE(crate);
    ASSERT_TRUE(crate->rigidBody());
    // Resting on the ground: the plane holds the dynamic crate.
    EXPECT_NEAR(crate->y(), 50, 5);
    // Asserted, not expected: if the crate were already moving up, the velocity check after the
    // touch would prove nothing.
    ASSERT_NEAR(crate->linearVelocity(1), 0, 1);
    // The camera looks at the crate's centre, which is the middle of the 16:9 view.
    rig.deliver(app::TouchEvent{app::TouchPhase::Down, 1, 640, 360});
    rig.deliver(app::TouchEvent{app::TouchPhase::Up, 1, 640, 360});
    // The next frame's step moves it up; the same frame shows it.
    const raster::Picture frame = rig.captureFrame();
    EXPECT_GT(crate->linearVelocity(1), 3);  // physics units: the impulse of 4 less one step of gravity
    // The crate's wood, not the clear colour or the grass, is where the crate is.
    const raster::Rgba centre = frame.pixel(640, 360);
    // Channels are compared with one another, not with fixed values, so the exact shade may vary.
    // Green above red, as in grass, fails here.
    EXPECT_GT(centre.r, centre.g) << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
    EXPECT_GT(centre.r, centre.b);
}

TEST(Marbles, TheLevelChangeRunsTheSecondLevelsBlocks)
{
    PlayerRig rig(packed("marbles"));
    bootToPlay(rig);
    EXPECT_EQ(rig.engine().GetCurrentLevel(), "first");
    EXPECT_TRUE(mesh(rig.engine(), "pad"));
    // The first level has no ring, so the ring's appearance later marks that the second level's
    // blocks have run.
    EXPECT_FALSE(mesh(rig.engine(), "ring"));

    // What the game's `setlevel` does when the marble reaches the pad.
    rig.engine().SetLevel("second");
    ASSERT_TRUE(rig.framesUntil([&] { return mesh(rig.engine(), "ring") != nullptr; }));
    rig.frames(10);
    EXPECT_EQ(rig.engine().GetCurrentLevel(), "second");
    EXPECT_EQ(rig.engine().playStatus(), PlayStatus::Play);
    EXPECT_TRUE(mesh(rig.engine(), "ball"));
    EXPECT_FALSE(rig.shell().errorShown());
}

// The second level's 20 s time-out restarts the game; it runs only once that level has begun.
TEST(Marbles, TheSecondLevelsTimeOutStartsWithTheSecondLevel)
{
    PlayerRig rig(packed("marbles"));
    bootToPlay(rig);
    ASSERT_EQ(rig.programRuns(), 1);
    // 30 s is well beyond the 20 s time-out: had it been started at boot, it would be due now and
    // the run count would become 2.
    rig.advanceTime(30000);
    rig.frames(5);
    EXPECT_EQ(rig.programRuns(), 1) << "a time-out of the second level fired during the first";
    EXPECT_EQ(rig.engine().GetCurrentLevel(), "first");

    rig.engine().SetLevel("second");
    ASSERT_TRUE(rig.framesUntil([&] { return mesh(rig.engine(), "ring") != nullptr; }));
    // 19 s is still short of the 20 s; the 1.5 s below brings the total to 20.5 s, and the restart
    // shows as a second program run.
    rig.advanceTime(19000);
    rig.frames(2);
    EXPECT_EQ(rig.programRuns(), 1);
    rig.advanceTime(1500);
    EXPECT_TRUE(rig.framesUntil([&] { return rig.programRuns() == 2; }, 60));
}

std::size_t openAlerts(const PlintorApk& shell)
{
    // Closed alerts stay in the shell's list, so its size does not tell how many are on show; the
    // flag does.
    return static_cast<std::size_t>(std::count_if(shell.alerts().begin(), shell.alerts().end(),
                                                  [](const PlintorApk::Alert& alert) { return alert.open; }));
}

TEST(Marbles, TheBackKeyAsksOnceAgainCancelsAndEnterLeaves)
{
    PlayerRig rig(packed("marbles"));
    bootToPlay(rig);
    rig.deliver(app::BackEvent{});
    rig.frames(2);
    ASSERT_EQ(openAlerts(rig.shell()), 1u);
    EXPECT_EQ(rig.shell().openAlert()->title, "Exit");
    EXPECT_EQ(rig.engine().playStatus(), PlayStatus::Pause);

    rig.deliver(app::BackEvent{});
    rig.frames(2);
    EXPECT_EQ(openAlerts(rig.shell()), 0u);
    // The list still holds the one closed question; a new one would make the size 2.
    EXPECT_EQ(rig.shell().alerts().size(), 1u) << "the second press opened another question";
    EXPECT_EQ(rig.engine().playStatus(), PlayStatus::Play);
    EXPECT_FALSE(rig.loop().quitRequested());

    rig.deliver(app::BackEvent{});
    rig.frames(2);
    ASSERT_EQ(openAlerts(rig.shell()), 1u);
    // No frame is run after Enter: the alert closes and the quit request is set while the key is
    // delivered.
    rig.deliver(app::KeyEvent{PlintorApk::kEnterKey, true});
    EXPECT_EQ(openAlerts(rig.shell()), 0u);
    EXPECT_TRUE(rig.loop().quitRequested());
}

TEST(PlayerRig, AFolderWithAProjectButNoPackageSaysWhatToRunAndOkLeaves)
{
    const auto dir = std::filesystem::temp_directory_path() / ("torvane-e2e-unpacked-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "project.xml") << "<Plintor/>";
    {
        // The inner block ends the rig before its folder is removed.
        PlayerRig rig(dir);
        rig.start();
        ASSERT_TRUE(rig.framesUntil([&] { return rig.shell().openAlert() != nullptr; }));
        const PlintorApk::Alert& alert = *rig.shell().openAlert();
        EXPECT_EQ(alert.title, "Error");
        EXPECT_NE(alert.text.find("Pack it with torvane-pack " + (dir / "project.xml").string()), std::string::npos)
            << alert.text;
        EXPECT_FALSE(rig.loop().quitRequested());
        rig.deliver(app::KeyEvent{PlintorApk::kEnterKey, true});
        EXPECT_TRUE(rig.loop().quitRequested()) << "Ok with nothing loaded leaves the player";
    }
    std::filesystem::remove_all(dir);
}

TEST(Marbles, RestartBringsBackTheSameGameWithItsAutomaticControls)
{
    PlayerRig rig(packed("marbles"));
    bootToPlay(rig);
    const std::set<std::string> before = objectNames(rig.engine());
    ASSERT_TRUE(before.contains("player"));
    ASSERT_FALSE(rig.controls().empty());
    ASSERT_TRUE(std::dynamic_pointer_cast<MyJoystick>(rig.controls().front()));
    const std::size_t controlCount = rig.controls().size();

    rig.engine().SetLevel("second");
    ASSERT_TRUE(rig.framesUntil([&] { return mesh(rig.engine(), "ring") != nullptr; }));
    // The second level's time-out restarts the game.
    rig.advanceTime(20500);
    // The run count alone does not show that the game is up again, so the wait also asks for Play,
    // a hidden loading screen and the pad, which marks the first level.
    ASSERT_TRUE(rig.framesUntil([&] {
        return rig.programRuns() == 2 && rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible() &&
               mesh(rig.engine(), "pad") != nullptr;
    })) << "program runs "
        << rig.programRuns();
    rig.frames(10);

    EXPECT_EQ(objectNames(rig.engine()), before);
    EXPECT_EQ(rig.engine().GetCurrentLevel(), "first");
    // Asserted, because front() below needs a list that is not empty; controlCount is known to be
    // above zero.
    ASSERT_EQ(rig.controls().size(), controlCount);
    const auto joystick = std::dynamic_pointer_cast<MyJoystick>(rig.controls().front());
    ASSERT_TRUE(joystick);
    EXPECT_TRUE(joystick->display()->parent()) << "the joystick hangs on its layer";
    EXPECT_FALSE(rig.shell().errorShown());
}

TEST(Marbles, AKeyHeldThroughTheJoystickMovesThePlayer)
{
    PlayerRig rig(packed("marbles"));
    bootToPlay(rig);
    if (!rig.engine().services().view) {
        GTEST_SKIP() << "the player has no 3D view service yet: the engine's frame, and with it the physics step "
                        "and the overlay's touch handling, does not run";
    }
    ASSERT_FALSE(rig.controls().empty());
    const auto joystick = std::dynamic_pointer_cast<MyJoystick>(rig.controls().front());
    ASSERT_TRUE(joystick);
    const auto player = mesh(rig.engine(), "player");
    ASSERT_TRUE(player);
    rig.frames(30);
    const double startX = player->x();

    // Holding the knob to the right of the joystick's centre holds the Right key.
    const float x = static_cast<float>(joystick->x() + 60), y = static_cast<float>(joystick->y());
    rig.deliver(app::TouchEvent{app::TouchPhase::Down, 7, x, y});
    rig.frame();
    EXPECT_TRUE(rig.engine().key("Right"));
    EXPECT_FALSE(rig.engine().key("Left"));
    // No further touch is delivered: the key stays held over these frames until the Up of the same
    // pointer, 7.
    rig.frames(60);
    EXPECT_GT(player->x(), startX + 50);

    rig.deliver(app::TouchEvent{app::TouchPhase::Up, 7, x, y});
    rig.frame();
    EXPECT_FALSE(rig.engine().key("Right"));
}

}  // namespace
}  // namespace torvane::e2e
