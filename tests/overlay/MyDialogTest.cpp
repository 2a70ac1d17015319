/*
 * Checks the dialogs that scripts can place as game objects, and the ready-made alert built on
 * them. Unlike the shell's alerts, these close before their callback runs, cannot be opened again
 * once closed and leave the play state alone. The alert opens on the top layer, while a script
 * dialog sits on a game layer inside a wrapper object and has to remove itself from that layer's
 * registry. Tests tap the buttons through simulated touches and frames, or read the panel's layout
 * directly.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/ScriptGameObject.hpp"
#include "overlay/MyAlert.hpp"
#include "overlay/MyButton.hpp"
#include "overlay/MyDialog.hpp"
#include "overlay/MyLabel.hpp"
#include "overlay/OverlayLayer.hpp"
#include "overlay/OverlayLayerSprite.hpp"
#include "overlay/support/OverlayHarness.hpp"
#include "platform/ui/ScrollText.hpp"

namespace torvane::testing {
namespace {

class MyDialogTest : public ::testing::Test {
protected:
    // Measures the inner button node, not the object round it, and maps its middle to global
    // coordinates. Press and release each need a frame to take effect.
    void tap(const MyButton& button)
    {
        const auto& node = button.button();
        const glm::dvec2 centre = node.localToGlobal({node.buttonWidth() / 2, node.buttonHeight() / 2});
        h.down(static_cast<float>(centre.x), static_cast<float>(centre.y));
        h.frame();
        h.up(static_cast<float>(centre.x), static_cast<float>(centre.y));
        h.frame();
    }
    // The position centres the default size on the design area: (1280 - 640) / 2 = 320 and (720 -
    // 360) / 2 = 180. Other sizes open at the same corner and so sit off centre.
    std::shared_ptr<MyAlert> openAlert(double width = 640, double height = 360)
    {
        auto alert = std::make_shared<MyAlert>("Error", "Something failed", width, height, h.engine.get());
        alert->setX(320);
        alert->setY(180);
        alert->Open();
        return alert;
    }

    OverlayHarness h;
};

TEST_F(MyDialogTest, AlertRaisesItsSizeToTheMinimumAndSizesItsTextArea)
{
    struct Case {
        double width, height, dialogW, dialogH, textW, textH;
    };
    // Sides below 300, and NAN, become 300. The text area is then 10 narrower and 205 shorter: 640
    // x 360 gives 630 x 155.
    const Case cases[] = {
        {200, 100, 300, 300, 290, 95},
        {640, 360, 640, 360, 630, 155},
        {NAN, NAN, 300, 300, 290, 95},
    };
    for (const Case& c : cases) {
        // Never opened: the constructor alone settles the sizes, so no layer or frame is needed.
        MyAlert alert("Error", "text", c.width, c.height, h.engine.get());
        EXPECT_EQ(alert.width(), c.dialogW) << c.width;
        EXPECT_EQ(alert.height(), c.dialogH) << c.width;
        EXPECT_EQ(alert.textArea().boxWidth(), c.textW) << c.width;
        EXPECT_EQ(alert.textArea().boxHeight(), c.textH) << c.width;
        // Compares addresses, so the panel must hold this very text area and not a copy.
        EXPECT_EQ(alert.panel().content().front().get(), &alert.textArea());
        EXPECT_EQ(alert.textArea().text(), "text");
        EXPECT_EQ(alert.textArea().verticalScrollPolicy(), ui::ScrollPolicy::Auto);
        EXPECT_TRUE(alert.textArea().hasElasticEdges());
        EXPECT_FALSE(alert.panel().scrollEnabled());
        EXPECT_EQ(alert.panel().title(), "Error");
    }
}

TEST_F(MyDialogTest, OkClosesTheDialogBeforeItsCallbackAndOnlyOnce)
{
    auto alert = openAlert();
    // Kept for the callback, which looks the dialog up after it has left the registry.
    const int id = alert->idValue();
    ASSERT_EQ(h.frontLayer3->GetComponent(id), alert);
    int oks = 0;
    // Both start at the wrong answer, so a callback that never runs fails the checks below.
    bool closedInCallback = false, registeredInCallback = true;
    alert->onOk = [&] {
        ++oks;
        closedInCallback = alert->closed();
        registeredInCallback = h.frontLayer3->GetComponent(id) != nullptr;
    };
    tap(alert->okButton());
    EXPECT_EQ(oks, 1);
    EXPECT_TRUE(closedInCallback);
    EXPECT_FALSE(registeredInCallback);
    EXPECT_FALSE(alert->isVisible());
    // The closed dialog is hidden and off its layer, so a tap on the old spot finds nothing to run
    // the callback again.
    tap(alert->okButton());
    EXPECT_EQ(oks, 1);
    alert->Close();  // a second close does nothing
    alert->Open();   // nor does opening a closed dialog
    EXPECT_EQ(h.frontLayer3->GetComponent(alert->idValue()), nullptr);
}

TEST_F(MyDialogTest, CancelAndTheCloseIconRunTheCancelCallback)
{
    for (const bool icon : {false, true}) {
        auto alert = openAlert();
        int oks = 0, cancels = 0;
        alert->onOk = [&] { ++oks; };
        alert->onCancel = [&] { ++cancels; };
        tap(icon ? alert->cancelButton() : alert->cancelTextButton());
        EXPECT_EQ(cancels, 1) << icon;
        EXPECT_EQ(oks, 0) << icon;
        EXPECT_TRUE(alert->closed()) << icon;
    }
}

TEST_F(MyDialogTest, DisabledDialogDisablesEveryControlInsideIt)
{
    auto alert = openAlert();
    int oks = 0;
    alert->onOk = [&] { ++oks; };
    alert->setEnabled(false);
    EXPECT_FALSE(alert->enabled());
    // The flag on the dialog has to reach the two text buttons and the header's close icon alike,
    // or a disabled dialog could still be closed.
    for (const MyButton* button : {&alert->okButton(), &alert->cancelTextButton(), &alert->cancelButton()}) {
        EXPECT_FALSE(button->button().isEnabled());
    }
    tap(alert->okButton());
    EXPECT_EQ(oks, 0);
    // Enabling must undo it fully: the tap that was ignored a moment ago now counts.
    alert->setEnabled(true);
    tap(alert->okButton());
    EXPECT_EQ(oks, 1);
}

TEST_F(MyDialogTest, TopLayerDialogTakesTouchesInEveryPlayStateWithoutChangingIt)
{
    for (const PlayStatus state : {PlayStatus::Pause, PlayStatus::Stop}) {
        OverlayHarness fresh;
        // A fresh harness is already in Stop, so Pause is the one state that has to be set.
        if (state == PlayStatus::Pause) fresh.engine->Pause();
        ASSERT_EQ(fresh.engine->playStatus(), state);
        auto alert = std::make_shared<MyAlert>("Note", "text", 640, 360, fresh.engine.get());
        alert->Open();
        int cancels = 0;
        alert->onCancel = [&] { ++cancels; };
        // No position was set, so the button is found through its global coordinates on the fresh
        // harness, which the tap helper cannot reach.
        const auto& node = alert->cancelTextButton().button();
        const glm::dvec2 centre = node.localToGlobal({node.buttonWidth() / 2, node.buttonHeight() / 2});
        fresh.down(static_cast<float>(centre.x), static_cast<float>(centre.y));
        fresh.frame();
        fresh.up(static_cast<float>(centre.x), static_cast<float>(centre.y));
        fresh.frame();
        EXPECT_EQ(cancels, 1) << static_cast<int>(state);
        EXPECT_EQ(fresh.engine->playStatus(), state);
    }
}

TEST_F(MyDialogTest, ScriptDialogOnTheGameLayerClosesOutOfItsRegistry)
{
    // A game layer takes touches while playing, unlike the top layer, so the tap on OK below
    // depends on this.
    h.engine->Play();
    auto dialog = std::make_shared<MyDialog>(h.engine.get());
    // The layer stores this wrapper, not the dialog, so closing must find the entry by id 40. The
    // test keeps its own pointer to the dialog to look at it directly.
    const GameObjectPtr script = std::make_shared<ScriptGameObject>(std::shared_ptr<js::ScriptObject>(dialog));
    dialog->setId(40);  // as generated code numbers it
    dialog->setTitle("Shop");
    // NAN falls back to the default width of 700, while the given height of 300 is kept as it is.
    dialog->setWidth(NAN);
    dialog->setHeight(300);
    EXPECT_EQ(dialog->panel().title(), "Shop");
    EXPECT_EQ(dialog->width(), 700);
    EXPECT_EQ(dialog->height(), 300);
    h.engine->Add2DObject(40, script, h.frontLayer1);
    tap(dialog->okButton());
    EXPECT_TRUE(dialog->closed());
    EXPECT_EQ(h.frontLayer1->GetComponent(40), nullptr);
}

TEST_F(MyDialogTest, ObjectsNestedUnderADialogLandInItsContentAreaInOrder)
{
    // Layers hold game objects, so each sprite is wrapped first. The sprites are kept in their own
    // variables as well, for the display checks.
    const auto wrap = [](std::shared_ptr<MySprite> sprite) -> GameObjectPtr {
        return std::make_shared<ScriptGameObject>(std::shared_ptr<js::ScriptObject>(std::move(sprite)));
    };
    auto dialog = std::make_shared<MyDialog>(h.engine.get());
    auto first = std::make_shared<MyLabel>(h.engine.get());
    auto second = std::make_shared<MyLabel>(h.engine.get());
    auto inner = std::make_shared<MyLabel>(h.engine.get());
    const GameObjectPtr dialogObject = wrap(dialog), firstObject = wrap(first), secondObject = wrap(second),
                        innerObject = wrap(inner);
    h.frontLayer1->AddComponnet(50, dialogObject, "shop");
    // The last argument names the parent. A dialog as parent puts the child in its panel's content
    // area, not straight under its own display node.
    h.frontLayer1->AddComponnet(51, firstObject, "", dialogObject.get());
    h.frontLayer1->AddComponnet(52, secondObject, "", dialogObject.get());
    h.frontLayer1->AddComponnet(53, innerObject, "", firstObject.get());

    const display2d::Sprite& content = dialog->panel().contentArea();
    ASSERT_EQ(content.numChildren(), 2u);
    EXPECT_EQ(content.children()[0], first->display());
    EXPECT_EQ(content.children()[1], second->display());
    EXPECT_GT(content.y(), 0) << "below the header";
    EXPECT_GT(second->display()->y(), first->display()->y()) << "laid out top to bottom";
    EXPECT_EQ(inner->display()->parent(), first->display().get()) << "other parents hold children themselves";

    // The same id and object are added with no parent this time, so the label moves to the layer's
    // root and the content area goes from two children to one.
    h.frontLayer1->AddComponnet(52, secondObject);
    const display2d::Sprite* layerRoot = &h.frontLayer1->root();
    EXPECT_EQ(second->display()->parent(), layerRoot) << "adding again moves it out of the dialog";
    EXPECT_EQ(content.numChildren(), 1u);
}

}  // namespace
}  // namespace torvane::testing
