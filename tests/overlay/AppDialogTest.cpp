/*
 * Checks the shell's modal alerts on an engine and overlay harness: their size and place, their
 * effect on the play state, which callback a tap runs and how they leave the screen. A test opens
 * an alert through AppAlert::show, drives it with simulated touches, then looks at the dialog, the
 * layer registry and the pop-up manager. All of this hangs on the static AppDialog::layer, which
 * must point at the harness's layer before a dialog can open. Touches take effect during a frame,
 * so a press or release counts once a frame has run after it.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/TorvaneEngine.hpp"
#include "overlay/AppAlert.hpp"
#include "overlay/AppDialog.hpp"
#include "overlay/MyButton.hpp"
#include "overlay/OverlayLayer.hpp"
#include "overlay/support/OverlayHarness.hpp"
#include "overlay/support/Probe.hpp"
#include "platform/display2d/TouchEvent.hpp"
#include "platform/ui/PopUpManager.hpp"
#include "platform/ui/ScrollText.hpp"

namespace torvane::testing {
namespace {

// Lets a failed assertion print a readable state instead of a raw enum value.
const char* stateName(PlayStatus s)
{
    switch (s) {
    case PlayStatus::Stop: return "Stop";
    case PlayStatus::Play: return "Play";
    case PlayStatus::Pause: return "Pause";
    case PlayStatus::Running: return "Running";
    }
    // Reached by a value outside the four enumerators; without it control would run off the end of
    // the function.
    return "?";
}

// The shell's dialog layer on a 1280 x 720 view: surface pixels are design units.
class AppDialogTest : public ::testing::Test {
protected:
    // The pointer is static and outlives a test, while the layer comes with the fixture's harness.
    // TearDown runs before the harness is destroyed, so clearing it there leaves no pointer to a
    // dead layer.
    void SetUp() override { AppDialog::layer = h.frontLayer3; }
    void TearDown() override { AppDialog::layer = nullptr; }

    std::shared_ptr<AppDialog> show(double w = 700, double hgt = 400, std::function<void()> ok = {},
                                    std::function<void()> cancel = {})
    {
        return AppAlert::show("Error", "Something failed", w, hgt, std::move(ok), std::move(cancel), h.engine.get());
    }
    // A tap in the middle of a button, then the frame that draws the top layer.
    void tap(const MyButton& button)
    {
        const auto& node = *button.display();
        // The button's own middle is mapped to global coordinates, so the tap follows the dialog
        // wherever its size has placed it.
        const glm::dvec2 centre = node.localToGlobal({node.width() / 2, node.height() / 2});
        tapAt(static_cast<float>(centre.x), static_cast<float>(centre.y));
    }
    void tapAt(float x, float y)
    {
        // Press and release each get a frame. The button's callback runs in the frame after the
        // release, so results can be checked as soon as this returns.
        h.down(x, y);
        h.frame();
        h.up(x, y);
        h.frame();
    }
    // Handles Play and Pause; for Stop it would rely on the harness starting there. A failed
    // ASSERT ends this helper, not the calling test.
    void enter(PlayStatus state)
    {
        if (state == PlayStatus::Play) h.engine->Play();
        if (state == PlayStatus::Pause) h.engine->Pause();
        ASSERT_EQ(h.engine->playStatus(), state);
    }

    OverlayHarness h;
};

TEST_F(AppDialogTest, AlertRaisesItsSizeToTheMinimumAndSizesItsTextArea)
{
    struct Case {
        double width, height;
        double dialogW, dialogH, textW, textH;
    };
    // Each side is raised to at least 300, and NAN ends up as 300 too. The text area is 10
    // narrower and 205 shorter than the dialog: 700 x 400 gives 690 x 195, while 200 x 100 first
    // becomes 300 x 300 and then gives 290 x 95.
    const Case cases[] = {
        {200, 100, 300, 300, 290, 95},
        {700, 400, 700, 400, 690, 195},
        {600, 300, 600, 300, 590, 95},
        {NAN, NAN, 300, 300, 290, 95},
    };
    for (const Case& c : cases) {
        auto dialog = show(c.width, c.height);
        EXPECT_EQ(dialog->panelWidth(), c.dialogW) << c.width;
        EXPECT_EQ(dialog->panelHeight(), c.dialogH) << c.width;
        ASSERT_FALSE(dialog->content().empty());
        const auto* text = dynamic_cast<const ui::ScrollText*>(dialog->content().front().get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->boxWidth(), c.textW) << c.width;
        EXPECT_EQ(text->boxHeight(), c.textH) << c.width;
        EXPECT_EQ(text->text(), "Something failed");
        EXPECT_EQ(text->verticalScrollPolicy(), ui::ScrollPolicy::Auto);
        EXPECT_TRUE(text->hasElasticEdges());
        EXPECT_FALSE(dialog->scrollEnabled());
        EXPECT_EQ(dialog->title(), "Error");
        // Closes this alert before the next case opens, so no earlier modal overlay is left on the
        // layer.
        tap(dialog->cancelTextButton());
        EXPECT_FALSE(dialog->isOpened());
    }
}

TEST_F(AppDialogTest, ShellPromptsAreCentredInTheDesignArea)
{
    struct Case {
        double width, height, x, y;
    };
    // The position is half the space left over: (1280 - 700) / 2 = 290 and (720 - 400) / 2 = 160,
    // then (1280 - 600) / 2 = 340 and (720 - 300) / 2 = 210.
    for (const Case c : {Case{700, 400, 290, 160}, Case{600, 300, 340, 210}}) {
        auto dialog = show(c.width, c.height);
        const glm::dvec2 at = dialog->localToGlobal({0, 0});
        EXPECT_EQ(at, glm::dvec2(c.x, c.y)) << c.width;
        EXPECT_TRUE(ui::PopUpManager::isPopUp(*dialog));
        // An open dialog is held in two places, the layer's registry under its id and the pop-up
        // manager; closing has to clear both.
        EXPECT_EQ(h.frontLayer3->GetComponent(dialog->dialogId()), dialog);
        tap(dialog->cancelButton());
        EXPECT_FALSE(ui::PopUpManager::isPopUp(*dialog));
        EXPECT_EQ(h.frontLayer3->GetComponent(dialog->dialogId()), nullptr);
    }
}

TEST_F(AppDialogTest, OpeningPausesOnlyAPlayingGameAndClosingResumesIt)
{
    struct Case {
        PlayStatus before, whileOpen;
    };
    for (const Case c : {Case{PlayStatus::Play, PlayStatus::Pause}, Case{PlayStatus::Pause, PlayStatus::Pause},
                         Case{PlayStatus::Stop, PlayStatus::Stop}}) {
        // A new harness starts each case from Stop, whatever the last case left behind. The static
        // layer must be moved to it, or the dialog would open on the fixture's layer.
        OverlayHarness fresh;
        AppDialog::layer = fresh.frontLayer3;
        if (c.before == PlayStatus::Play) fresh.engine->Play();
        if (c.before == PlayStatus::Pause) fresh.engine->Pause();
        ASSERT_EQ(fresh.engine->playStatus(), c.before);
        auto dialog = AppAlert::show("Exit", "Are you sure do you want to exit?", 600, 300, {}, {}, fresh.engine.get());
        dialog->Open();  // a second Open must not take the paused state as the one to restore
        EXPECT_EQ(fresh.engine->playStatus(), c.whileOpen) << stateName(c.before);
        const auto& node = *dialog->okButton().display();
        const glm::dvec2 centre = node.localToGlobal({node.width() / 2, node.height() / 2});
        // The tap helper is tied to the fixture's harness, so the same gesture is spelled out for
        // the fresh one.
        fresh.down(static_cast<float>(centre.x), static_cast<float>(centre.y));
        fresh.frame();
        fresh.up(static_cast<float>(centre.x), static_cast<float>(centre.y));
        fresh.frame();
        EXPECT_FALSE(dialog->isOpened()) << stateName(c.before);
        EXPECT_EQ(fresh.engine->playStatus(), c.before) << stateName(c.before);
    }
}

TEST_F(AppDialogTest, OkRunsItsCallbackWhileTheDialogIsStillOpenAndTheGamePaused)
{
    enter(PlayStatus::Play);
    int oks = 0;
    int cancels = 0;
    bool openInCallback = false;
    // Starts as something other than the expected Pause, so a callback that never runs cannot pass
    // the check.
    PlayStatus stateInCallback = PlayStatus::Stop;
    // Declared before the assignment because the callback captures it by reference; it is filled
    // by the time a tap can run the callback.
    std::shared_ptr<AppDialog> dialog;
    dialog = show(
        700, 400,
        [&] {
            ++oks;
            openInCallback = dialog->isOpened();
            stateInCallback = h.engine->playStatus();
        },
        [&] { ++cancels; });
    const MyButton& ok = dialog->okButton();
    tap(ok);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(openInCallback);
    EXPECT_EQ(stateInCallback, PlayStatus::Pause);
    EXPECT_FALSE(dialog->isOpened());
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Play);
    tap(ok);  // the closed dialog is off the stage: nothing reaches it
    EXPECT_EQ(oks, 1);
}

TEST_F(AppDialogTest, CancelAndTheCloseIconRunOnlyTheCancelCallback)
{
    for (const char* which : {"Cancel", "close icon"}) {
        int oks = 0;
        int cancels = 0;
        auto dialog = show(
            600, 300, [&] { ++oks; }, [&] { ++cancels; });
        tap(std::string(which) == "Cancel" ? dialog->cancelTextButton() : dialog->cancelButton());
        EXPECT_EQ(oks, 0) << which;
        EXPECT_EQ(cancels, 1) << which;
        EXPECT_FALSE(dialog->isOpened()) << which;
    }
}

TEST_F(AppDialogTest, ACallbackThatThrowsStillClosesTheDialog)
{
    enter(PlayStatus::Play);
    auto dialog = show(700, 400, [] { throw std::runtime_error("ok failed"); });
    const auto& node = *dialog->okButton().display();
    const glm::dvec2 centre = node.localToGlobal({node.width() / 2, node.height() / 2});
    h.down(static_cast<float>(centre.x), static_cast<float>(centre.y));
    h.frame();
    h.up(static_cast<float>(centre.x), static_cast<float>(centre.y));
    // The throw comes out of the frame that handles the release. The test accepts it but does not
    // demand it; what counts is that the dialog has closed and the game plays again.
    try {
        h.frame();
    } catch (const std::exception&) {
        // the loop hands it to the shell's error road
    }
    EXPECT_FALSE(dialog->isOpened());
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Play);
}

TEST_F(AppDialogTest, TouchesOutsideTheDialogOnItsLayerAreTakenByTheModalOverlay)
{
    auto under = std::make_shared<Probe>(nullptr, "", h.engine.get());
    under->display()->removeChildren();
    // Covers the whole design area, so a touch that gets past the overlay would hit this object
    // wherever it lands.
    under->display()->addChild(std::make_shared<display2d::Quad>(1280, 720));
    int touches = 0;
    under->display()->addTouchListener([&](display2d::TouchEvent&) { ++touches; });
    h.frontLayer3->AddComponnet(99, under);

    auto dialog = show(700, 400);
    tapAt(50, 50);    // beside the dialog
    tapAt(640, 200);  // on the dialog's body
    EXPECT_EQ(touches, 0);
    // With the dialog gone the same point reaches the object, which shows that the zero above was
    // the overlay's doing and not a listener that never fires.
    tap(dialog->cancelButton());
    tapAt(50, 50);
    EXPECT_GT(touches, 0);
}

TEST_F(AppDialogTest, ForcedCleanOfTheLayerLeavesAnOpenDialogOnScreen)
{
    enter(PlayStatus::Play);
    auto older = show(700, 400);
    // Drops the registry entry, but the pop-up manager still shows the dialog, so its buttons must
    // go on working without the layer knowing it.
    h.frontLayer3->Clean(true);
    EXPECT_EQ(h.frontLayer3->GetComponent(older->dialogId()), nullptr);
    EXPECT_TRUE(ui::PopUpManager::isPopUp(*older));
    EXPECT_TRUE(older->isOpened());

    // A newer alert opens above it; each closes on its own.
    auto newer = show(600, 300);
    EXPECT_NE(newer->dialogId(), older->dialogId());
    tap(newer->okButton());
    EXPECT_TRUE(older->isOpened());
    EXPECT_FALSE(newer->isOpened());
    // The newer alert opened on a game already paused and had nothing to resume. The older one
    // opened during Play, so closing it brings Play back.
    tap(older->okButton());
    EXPECT_FALSE(older->isOpened());
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Play);

    // Closed dialogs open again.
    older->Open();
    EXPECT_TRUE(older->isOpened());
    EXPECT_EQ(h.frontLayer3->GetComponent(older->dialogId()), older);
}

TEST_F(AppDialogTest, WithoutALayerOpenDoesNothing)
{
    AppDialog::layer = nullptr;
    enter(PlayStatus::Play);
    // A dialog object still comes back, but it stays closed and the game is not paused, since no
    // closing would follow to resume it.
    auto dialog = show(700, 400);
    EXPECT_FALSE(dialog->isOpened());
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Play);
}

}  // namespace
}  // namespace torvane::testing
