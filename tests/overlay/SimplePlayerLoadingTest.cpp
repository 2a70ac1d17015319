/*
 * Percent, show, hide and layout rules of the loading screen are checked against a stage whose
 * time moves when a test calls frame or advance, so fades and delayed callbacks can be stopped at
 * an exact point. The bar's position lives in static members shared by all screens, so it is
 * cleared before a screen is laid out. The last test keeps that clock but draws with a real device
 * and reads the pixels back.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/support/FakeStage.hpp"
#include "overlay/SimplePlayerLoading.hpp"
#include "platform/app/Stage.hpp"

namespace torvane::testing {
namespace {

class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static members outlive a test, so a position left by an earlier one is cleared before
        // setStageSize places the bar.
        SimpleProgressBar::xPos = 0;
        SimpleProgressBar::yPos = 0;
        loading = std::make_unique<SimplePlayerLoading>(stage, 2);
        loading->setStageSize(1280, 720);
    }
    // Hides and runs frames until the fade has ended.
    void hideFully()
    {
        loading->Hide();
        // Twenty frames of 100 ms allow two seconds, twice the longest fade, so a fade that never
        // ends fails below instead of hanging.
        for (int i = 0; i < 20 && loading->visible(); ++i) {
            stage.frame(100);
        }
        // A fatal assertion returns from this helper only; the calling test still runs on.
        ASSERT_FALSE(loading->visible());
    }

    FakeStage stage;
    std::unique_ptr<SimplePlayerLoading> loading;
};

TEST_F(LoadingTest, PercentNeverFallsAndStaysWithinItsBounds)
{
    struct Step {
        double set, expected;
    };
    // Each step gets a fresh screen, because an earlier, higher percent would hide the lower
    // bound.
    for (const Step s : {Step{0, 0.05}, Step{1.5, 1}}) {
        SimplePlayerLoading fresh(stage);
        fresh.setPercent(s.set);
        EXPECT_DOUBLE_EQ(fresh.percent(), s.expected) << s.set;
    }
    SimplePlayerLoading l(stage);
    // One screen takes all the steps: 0.3 and even 0.04 leave it at 0.5, and 0.9 raises it.
    for (const Step s : {Step{0.5, 0.5}, Step{0.3, 0.5}, Step{0.04, 0.5}, Step{0.9, 0.9}}) {
        l.setPercent(s.set);
        EXPECT_DOUBLE_EQ(l.percent(), s.expected) << s.set;
    }
}

TEST_F(LoadingTest, ShowOnAHiddenScreenStartsAgainButKeepsTheBarWhenVisible)
{
    loading->setPercent(0.9);
    loading->Show(1, 0);
    EXPECT_DOUBLE_EQ(loading->percent(), 0.9);
    hideFully();
    loading->Show(1, 0);
    EXPECT_TRUE(loading->visible());
    EXPECT_DOUBLE_EQ(loading->percent(), 0.05);
    stage.frame(16);
    // The fill is in the bar's own units, before the scale of 2: 500 * 0.05 = 25.
    EXPECT_DOUBLE_EQ(loading->bar().fillWidth(), 500 * 0.05);
}

TEST_F(LoadingTest, FirstHideFadesOverASecondLaterOnesOverHalf)
{
    int completes = 0;
    loading->setOnHideComplete([&] { ++completes; });
    loading->Hide();
    stage.frame(500);
    EXPECT_NEAR(loading->alpha(), 0.5, 1e-9);
    EXPECT_TRUE(loading->visible());
    stage.frame(500);
    EXPECT_FALSE(loading->visible());
    EXPECT_EQ(completes, 1);

    loading->Show();
    loading->Hide();
    stage.frame(250);
    EXPECT_NEAR(loading->alpha(), 0.5, 1e-9);
    stage.frame(250);
    EXPECT_FALSE(loading->visible());
    // The callback stays set after it has run, so the second fade raises the count to 2.
    EXPECT_EQ(completes, 2);
}

TEST_F(LoadingTest, HideOnAHiddenScreenOnlyDropsTheBusyCursor)
{
    std::vector<bool> cursor;
    loading->setBusyCursorFunc([&](bool on) { cursor.push_back(on); });
    hideFully();
    int completes = 0;
    loading->setOnHideComplete([&] { ++completes; });
    loading->Hide();
    stage.frame(1000);
    EXPECT_EQ(completes, 0);
    // One false comes from the Hide in hideFully and one from the Hide on the hidden screen.
    EXPECT_EQ(cursor, (std::vector<bool>{false, false}));
}

TEST_F(LoadingTest, ShowDuringTheFadeOutStopsItAndShows)
{
    loading->Hide();
    stage.frame(400);
    loading->Show();
    EXPECT_DOUBLE_EQ(loading->alpha(), 1);
    // Two seconds outlast the whole fade, so one still running would have hidden the screen by
    // now.
    stage.frame(2000);
    EXPECT_TRUE(loading->visible());
    EXPECT_DOUBLE_EQ(loading->alpha(), 1);
}

TEST_F(LoadingTest, ShowCallsItsCallbackATenthOfASecondLater)
{
    int called = 0;
    loading->Show(1, 0, [&] { ++called; });
    stage.advance(99);
    EXPECT_EQ(called, 0);
    stage.advance(1);
    EXPECT_EQ(called, 1);
}

TEST_F(LoadingTest, PressesAreSwallowedOnlyWhileVisible)
{
    const app::InputEvent press = app::PointerButtonEvent{app::PointerButton::Primary, true, 10, 10};
    const app::InputEvent tap = app::TouchEvent{app::TouchPhase::Down, 1, 10, 10};
    const app::InputEvent release = app::PointerButtonEvent{app::PointerButton::Primary, false, 10, 10};
    EXPECT_TRUE(loading->swallows(press));
    EXPECT_TRUE(loading->swallows(tap));
    EXPECT_FALSE(loading->swallows(release));
    hideFully();
    EXPECT_FALSE(loading->swallows(press));
    loading->Show();
    EXPECT_TRUE(loading->swallows(press));
}

TEST_F(LoadingTest, BarIsCentredOnceVerticallyAndAlwaysHorizontally)
{
    // 512 x 44 at scale 2.
    EXPECT_DOUBLE_EQ(SimpleProgressBar::xPos, 128);
    // The bar is 1024 x 88 after scaling: (1280 - 1024) / 2 = 128 and (720 - 88) / 2 = 316.
    EXPECT_DOUBLE_EQ(SimpleProgressBar::yPos, 316);
    loading->setStageSize(800, 1000);  // narrower than the bar: it overflows both sides alike
    EXPECT_DOUBLE_EQ(SimpleProgressBar::xPos, -112);
    // Centring again in a height of 1000 would give 456; the first value is kept.
    EXPECT_DOUBLE_EQ(SimpleProgressBar::yPos, 316);
    EXPECT_DOUBLE_EQ(loading->background().width(), 800);
    EXPECT_DOUBLE_EQ(loading->background().height(), 1000);
}

TEST(LoadingDrawTest, DrawsBackgroundAndBarIntoTheOpenFrame)
{
    app::StageOptions options;
    options.width = 320;
    options.height = 200;
    options.resizable = false;
    auto app = app::Stage::create(options);
    auto device = std::make_unique<gfx::Device>(*app);
    SimpleProgressBar::xPos = 0;
    SimpleProgressBar::yPos = 0;
    FakeStage stage;
    {
        SimplePlayerLoading loading(stage, 0.5);  // bar 256 x 22 at (32, 89)
        loading.setStageSize(320, 200);
        loading.setPercent(0.5);
        stage.frame(16);
        device->clear(0, 0, 1);
        loading.draw(*device);
        const auto shot = device->readBackBuffer();
        EXPECT_EQ(shot.pixel(5, 5), (raster::Rgba{0, 0, 0, 255}));           // background over the blue
        EXPECT_EQ(shot.pixel(33, 100), (raster::Rgba{255, 255, 255, 255}));  // frame
        // The fill is 500 * 0.5 * 0.5 = 125 pixels long and ends near x = 160, so 80 lies inside
        // it and 220 beyond it.
        EXPECT_EQ(shot.pixel(80, 100), (raster::Rgba{255, 255, 255, 255}));  // fill, half the bar
        EXPECT_EQ(shot.pixel(220, 100), (raster::Rgba{0, 0, 0, 255}));       // not filled yet

        loading.Hide();
        stage.frame(2000);
        device->clear(0, 0, 1);
        loading.draw(*device);
        EXPECT_EQ(device->readBackBuffer().pixel(5, 5), (raster::Rgba{0, 0, 255, 255}));
    }
    // The device was made from the app, so it goes first; the block above has already destroyed
    // the screen.
    device.reset();
    app.reset();
}

}  // namespace
}  // namespace torvane::testing
