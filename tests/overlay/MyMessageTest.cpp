/*
 * Drives one MyMessage line through its life: a 500 ms fade-in, a stay that ends 5000 ms after the
 * text was set unless setTimeOut says otherwise, a 500 ms fade-out, then hidden. The fixture puts
 * the line on frontLayer1 and leaves it blank, so a test begins at alpha 0. Time moves by the
 * frames a test asks for through run, so an alpha can be worked out from the milliseconds passed.
 */
#include <memory>

#include <gtest/gtest.h>

#include "overlay/MyMessage.hpp"
#include "overlay/support/OverlayHarness.hpp"

namespace torvane::testing {
namespace {

class MyMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        message = std::make_shared<MyMessage>(h.stage, h.engine.get());
        message->setId(3);
        h.engine->Add2DObject(3, message, h.frontLayer1);
        // Being added fades the (still empty) line in; let that settle first.
        h.stage.frame(600);
        // Blank text hides the line at once, which ends what the fade on adding had shown.
        message->setText({});
    }
    // Frames of 50 ms until `ms` have passed.
    void run(double ms)
    {
        // A time that is not a multiple of 50 is rounded up to whole frames: 75 runs two. The
        // small slack keeps rounding error in ms from adding a frame.
        for (double t = 0; t < ms - 1e-9; t += 50) {
            h.stage.frame(50);
        }
    }

    OverlayHarness h;
    std::shared_ptr<MyMessage> message;
};

TEST_F(MyMessageTest, NewTextFadesInStaysForTheTimeOutThenFadesOutAndHides)
{
    message->setText("Level 2");
    EXPECT_TRUE(message->textVisible());
    run(250);
    EXPECT_NEAR(message->textAlpha(), 0.5, 1e-9);
    run(250);
    EXPECT_DOUBLE_EQ(message->textAlpha(), 1);
    run(4500);  // 5000 after the text: the fade-out starts
    EXPECT_DOUBLE_EQ(message->textAlpha(), 1);
    run(250);
    EXPECT_NEAR(message->textAlpha(), 0.5, 1e-9);
    run(250);
    EXPECT_DOUBLE_EQ(message->textAlpha(), 0);
    EXPECT_FALSE(message->textVisible());
}

TEST_F(MyMessageTest, SecondTextKeepsTheLineUpAndRestartsTheTimeOut)
{
    message->setText("one");
    run(3000);
    message->setText("two");
    EXPECT_DOUBLE_EQ(message->textAlpha(), 1);
    EXPECT_FALSE(message->fading());
    // This is 7950 ms after "one", well past its own time-out at 5000, so the full alpha shows
    // that the count began again with "two".
    run(4950);
    EXPECT_DOUBLE_EQ(message->textAlpha(), 1);
    // Now 5550 ms after "two": 5000 of stay and 500 of fade-out are over.
    run(600);
    EXPECT_FALSE(message->textVisible());
}

TEST_F(MyMessageTest, TextDuringTheFadeOutTurnsItAroundFromTheAlphaReached)
{
    message->setText("one");
    run(5000 + 300);  // 300 ms into the fade-out: alpha 0.4
    EXPECT_NEAR(message->textAlpha(), 0.4, 1e-9);
    message->setText("two");
    // The new fade takes its full 500 ms for the 0.6 still to go: halfway is 0.4 + 0.6 / 2 = 0.7.
    // At the rate of a fade from 0 it would be 0.9.
    run(250);
    EXPECT_NEAR(message->textAlpha(), 0.7, 1e-9);
    run(250);
    EXPECT_DOUBLE_EQ(message->textAlpha(), 1);
}

TEST_F(MyMessageTest, EmptyTextHidesAtOnce)
{
    message->setText("one");
    run(600);
    message->setText("");
    EXPECT_FALSE(message->textVisible());
    EXPECT_DOUBLE_EQ(message->textAlpha(), 0);
    // Long enough for the time-out of "one" to pass, which must not bring the line back.
    run(6000);
    EXPECT_FALSE(message->textVisible());
}

TEST_F(MyMessageTest, TimeOutRestartsTheLineEvenWithoutText)
{
    message->setTimeOut(1000);
    EXPECT_TRUE(message->textVisible());
    run(500);
    EXPECT_DOUBLE_EQ(message->textAlpha(), 1);
    // 1500 ms since setTimeOut: 1000 until the fade-out starts, which includes the fade-in, and
    // 500 to fade.
    run(1000);
    EXPECT_FALSE(message->textVisible());
}

TEST_F(MyMessageTest, FadesRunWhileTheLayerIsNotDrawn)
{
    h.engine->Pause();
    message->setText("paused");
    run(500);
    EXPECT_DOUBLE_EQ(message->textAlpha(), 1);
}

TEST_F(MyMessageTest, CleanLeavesABlankHiddenLineWithItsDefaultsOnNoLayer)
{
    message->setText("one");
    message->setFontSize(12);
    message->setX(10);
    message->setBold(true);
    message->setTimeOut(800);
    // Stops inside the fade-in, so the reset has a running fade to end as well.
    run(200);
    h.frontLayer1->Clean();
    message->Clear();
    EXPECT_EQ(message->display()->parent(), nullptr);
    EXPECT_EQ(message->text(), "");
    EXPECT_FALSE(message->textVisible());
    EXPECT_DOUBLE_EQ(message->textAlpha(), 0);
    EXPECT_DOUBLE_EQ(message->x(), 300);
    EXPECT_DOUBLE_EQ(message->y(), 0);
    EXPECT_DOUBLE_EQ(message->timeOut(), 5000);
    EXPECT_EQ(message->fontName(), "Verdana");
    EXPECT_DOUBLE_EQ(message->fontSize(), 40);
    EXPECT_DOUBLE_EQ(message->color(), 0xFFFFFF);
    EXPECT_FALSE(message->bold());
    EXPECT_TRUE(message->shadow());
}

TEST_F(MyMessageTest, RemovedLineServesTheNextMessage)
{
    message->setText("one");
    // Removal hides an object and releases its display children, so adding it again must make it
    // visible and give it a field that can draw.
    h.engine->Remove2DObject(message);
    EXPECT_EQ(h.frontLayer1->GetComponent(3), nullptr);
    h.engine->Add2DObject(3, message, h.frontLayer1);
    message->setText("two");
    run(500);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->textVisible());
    EXPECT_DOUBLE_EQ(message->textAlpha(), 1);
    EXPECT_EQ(message->text(), "two");
    EXPECT_FALSE(message->field()->picture().empty());
}

TEST_F(MyMessageTest, ColourThatIsNotANumberIsIgnored)
{
    message->setColor(js::Value(0x00FF00));
    // The earlier green differs from the default white, so a reset to the default would fail here
    // too.
    message->setColor(js::Value("red"));
    EXPECT_DOUBLE_EQ(message->color(), 0x00FF00);
}

}  // namespace
}  // namespace torvane::testing
