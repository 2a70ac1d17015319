/*
 * Drives the engine frame by frame with chosen lengths in milliseconds and checks what each frame
 * does. The fakes log the drawing order and keep the arguments of each physics step, so the tests
 * can check timing without a real clock or physics world. Others make the view fail a set number
 * of times to follow how render errors are counted and reported. Image capture is tested here
 * because its result is delivered by the frame loop.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/support/EngineHarness.hpp"

namespace torvane::testing {
namespace {

const Log kRenderedFrame = {"surface.clear", "camera.update", "gizmo.update",   "back.draw",
                            "view.render",   "front.draw",    "surface.present"};

TEST(FrameLoop, FrameOrderStepsPhysicsOnlyInPlay)
{
    struct Case {
        const char* name;
        std::function<void(EngineHarness&)> enter;
        bool steps;
    };
    // "Running" is a state apart from "Play": a script run through UpdateScript draws frames but
    // does not step physics.
    const std::vector<Case> cases = {
        {"Stop", [](EngineHarness&) {}, false},
        {"Play", [](EngineHarness& h) { h.engine->Play(); }, true},
        {"Pause", [](EngineHarness& h) { h.engine->Pause(); }, false},
        {"Running", [](EngineHarness& h) { h.engine->UpdateScript(ResetCamera::No, Running::Yes); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        c.enter(h);
        h.log.clear();
        h.stage.frame(1000.0 / 60.0);
        Log expected = kRenderedFrame;
        if (c.steps) {
            // Index 5 is the place of "front.draw", so physics is expected after "view.render" and
            // before the front layer is drawn.
            expected.insert(expected.begin() + 5, "physics.step");
        }
        EXPECT_EQ(h.log, expected);
    }
}

TEST(FrameLoop, FramesAreSkippedWhileBlocksRunOrRenderingIsOff)
{
    EngineHarness h;
    h.engine->Play();
    h.log.clear();
    h.runner->running = true;
    h.stage.frame(16);
    // Letting the block end first means the second frame can only be skipped because of
    // renderEnable.
    h.runner->running = false;
    h.engine->renderEnable = false;
    h.stage.frame(16);
    EXPECT_TRUE(h.log.empty());
}

// The camera's position is cut to a multiple of 50: 120 / 50 = 2.4 gives 2 and so 100. Rounding
// goes toward zero, so -120 gives -100, where rounding down would give -150.
TEST(FrameLoop, GridFollowsCameraInStepsOfFiftyTowardZero)
{
    EngineHarness h;
    h.engine->EnableEdit(true);
    h.camera->cx = 120;
    h.camera->cz = -120;
    h.stage.frame(16);
    EXPECT_EQ(h.edit->gridX, 100);
    EXPECT_EQ(h.edit->gridZ, -100);
}

// Sub-steps the physics world takes for one call, as the stepping contract gives them.
int subSteps(const FakePhysics::Step& step)
{
    // The small addend keeps a quotient that lands just under a whole number from losing a step.
    // With a fixed step of 1/60 s, 0.05 s gives 3, and 0.2 s gives 12, which is then cut to
    // maxSubSteps.
    return std::min(step.maxSubSteps, static_cast<int>(std::floor(step.seconds / step.fixedStep + 1e-9)));
}

// An unset auto speed must act the same as true, so both are run through the same three frames.
TEST(FrameLoop, PhysicsFollowsElapsedTimeWithAtMostThreeSubSteps)
{
    for (std::optional<bool> autoSpeed : {std::optional<bool>(), std::optional<bool>(true)}) {
        EngineHarness h;
        h.engine->Play();
        h.engine->physicsAutoSpeed = autoSpeed;
        h.stage.frame(1000.0 / 60.0);
        h.stage.frame(50);
        h.stage.frame(200);
        ASSERT_EQ(h.physics->steps.size(), 3u);
        EXPECT_EQ(subSteps(h.physics->steps[0]), 1);
        EXPECT_EQ(subSteps(h.physics->steps[1]), 3);
        EXPECT_EQ(subSteps(h.physics->steps[2]), 3);
        // The full 0.2 s is handed over; the limit lies in the number of sub-steps, not in a
        // shortened time.
        EXPECT_DOUBLE_EQ(h.physics->steps[2].seconds, 0.2);
    }
}

// With auto speed off, the frame's real length is ignored. At a rate of 30, a 200 ms frame and a 5
// ms frame both step 1/30 s, which makes two sub-steps.
TEST(FrameLoop, PhysicsWithoutAutoSpeedStepsOneNominalFrame)
{
    EngineHarness h;
    h.engine->setup.setFrameRate(30);
    h.engine->Play();
    h.engine->setup.setPhysicsAutoSpeed(false);
    h.stage.frame(200);
    h.stage.frame(5);
    ASSERT_EQ(h.physics->steps.size(), 2u);
    for (const auto& step : h.physics->steps) {
        EXPECT_DOUBLE_EQ(step.seconds, 1.0 / 30.0);
        EXPECT_EQ(subSteps(step), 2);
    }
}

// Frame speed is measured over windows of a second, and until the first one is full deltaTime
// stays at 1. The 30th frame of 1/30 s fills it: 30 frames per second against the nominal 60 gives
// 60 / 30 = 2.
TEST(FrameLoop, DeltaTimeIsOneUntilAWindowIsMeasured)
{
    EngineHarness h;
    EXPECT_EQ(h.engine->deltaTime(), 1.0);
    h.engine->Play();
    for (int i = 0; i < 29; ++i) {
        h.stage.frame(1000.0 / 30.0);
        EXPECT_EQ(h.engine->deltaTime(), 1.0);
    }
    h.stage.frame(1000.0 / 30.0);
    EXPECT_NEAR(FPSCounter::fps(), 30.0, 1e-9);
    EXPECT_NEAR(h.engine->deltaTime(), 2.0, 1e-9);
}

TEST(FrameLoop, WindowLongerThanASecondDividesByItsLength)
{
    EngineHarness h;
    for (int i = 0; i < 59; ++i) {
        h.stage.frame(1000.0 / 60.0);
    }
    // Brings the window to 1250 ms with its 60th frame. The rate is 60 / 1.25 = 48, not the plain
    // count of 60.
    h.stage.frame(1250.0 - 59 * 1000.0 / 60.0);
    EXPECT_NEAR(FPSCounter::fps(), 48.0, 1e-9);
}

// Render failures count only when they come in a row. The first part has one failure followed by a
// good frame, which must clear the count; otherwise the next single failure would already be
// reported. The second failure in a row reports an unforced error and stops the game.
TEST(FrameLoop, OneFailedRenderIsOnlyLoggedTwoReportOnceAndStop)
{
    EngineHarness h;
    h.engine->Play();
    h.view->failures = 1;
    h.stage.frame(16);
    h.stage.frame(16);
    EXPECT_TRUE(h.errors.empty());
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Play);

    h.view->failures = 2;
    h.stage.frame(16);
    EXPECT_TRUE(h.errors.empty());
    h.log.clear();
    h.stage.frame(16);
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.errors[0], "Error while rendering: context lost");
    EXPECT_FALSE(h.forced[0]);
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Stop);
    EXPECT_FALSE(h.engine->editMode());
    // A failed frame is not presented.
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "surface.present"), 0);
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "script.reload stopped"), 1);
}

// After a render error stops the game, edit mode is turned on only when isEditor is set. The test
// before this one shows it staying off.
TEST(FrameLoop, RenderErrorPutsOnlyAnEditingHostInEditMode)
{
    EngineHarness h;
    h.engine->isEditor = true;
    h.engine->Play();
    h.view->failures = 2;
    h.stage.frame(16);
    h.stage.frame(16);
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Stop);
    EXPECT_TRUE(h.engine->editMode());
}

TEST(FrameLoop, FailuresWhileStoppedReportWithoutStoppingAgain)
{
    EngineHarness h;
    h.view->failures = 4;
    for (int i = 0; i < 4; ++i) {
        h.stage.frame(16);
    }
    // Four failures give two reports, at the second and the fourth, so the count starts again
    // after each report. The engine is already stopped, and the runner is not stopped again.
    EXPECT_EQ(h.errors.size(), 2u);
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "runner.stop"), 0);
}

// A capture is normally answered by the next frame, once there is a picture to copy. With
// rendering off no frame would come, so it is answered at once with opaque black. The eight bytes
// are two RGBA pixels.
TEST(FrameLoop, CaptureHoldsTheRenderedFrameOrBlackWhenRenderingIsOff)
{
    EngineHarness h;
    std::vector<std::uint8_t> got;
    h.engine->CaptureImage([&](const Snapshot& shot) { got = shot.rgba; });
    EXPECT_TRUE(got.empty());
    h.stage.frame(16);
    EXPECT_EQ(got, std::vector<std::uint8_t>(8, 0x80));

    h.engine->renderEnable = false;
    h.engine->CaptureImage([&](const Snapshot& shot) { got = shot.rgba; });
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255}));

    h.engine->renderEnable = true;
    h.view->copyWorks = false;
    // The last capture left the same black pixels here, so without this the final check would pass
    // even if the callback never ran.
    got.clear();
    h.engine->CaptureImage([&](const Snapshot& shot) { got = shot.rgba; });
    h.stage.frame(16);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255}));
}

}  // namespace
}  // namespace torvane::testing
