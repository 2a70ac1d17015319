#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeStage.hpp"
#include "overlay/MyMessage.hpp"
#include "overlay/OverlayBuilder.hpp"
#include "overlay/SimplePlayerLoading.hpp"
#include "overlay/support/Probe.hpp"
#include "platform/app/Stage.hpp"
#include "platform/display2d/Quad.hpp"
#include "platform/gfx/Device.hpp"

namespace torvane::testing {
namespace {

using raster::Rgba;

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// The surface as the shell has it: cleared black, and read back at present, before the swap.
struct GlSurface : RenderSurface {
    explicit GlSurface(gfx::Device& d) : device(d) {}
    void clear() override { device.clearRgb(color); }
    void present() override
    {
        shot = device.readBackBuffer();
        ++presents;
    }
    std::uint32_t clearColor() const override { return color; }
    void setClearColor(std::uint32_t rgb) override { color = rgb; }
    gfx::Device& device;
    std::uint32_t color = 0;
    raster::Picture shot;
    int presents = 0;
};

// A 3D view over a rectangle of the surface whose scene is one opaque blue block covering
// the middle half of the view in both directions.
struct BlockView : ViewRenderer {
    BlockView(gfx::Device& d, gfx::Rect r) : device(d), rect(r) {}
    bool hasSurface() const override { return true; }
    void render() override
    {
        device.setScissor(
            gfx::Rect{rect.x + rect.width / 4, rect.y + rect.height / 4, rect.width / 2, rect.height / 2});
        device.clear(0, 0, 1);
        device.setScissor(std::nullopt);
    }
    int width() const override { return rect.width; }
    int height() const override { return rect.height; }
    bool copyBackBuffer(std::vector<std::uint8_t>&) override { return false; }
    bool sceneHolds(const GameObject&) const override { return false; }
    void addToScene(const GameObjectPtr&) override {}
    void removeFromScene(const GameObject&) override {}
    void clearScene() override {}
    gfx::Device& device;
    gfx::Rect rect;
};

struct BusyRunner : BlockRunner {
    bool isRunning() const override { return running; }
    bool hasCode() const override { return true; }
    void stop(std::function<void()> completion) override { completion(); }
    void runLevel(const std::string&, bool, std::function<void()> completion) override { completion(); }
    bool running = false;
};

std::shared_ptr<Probe> quadObject(TorvaneEngine* engine, double x, double y, double w, double h, Rgba colour)
{
    auto object = std::make_shared<Probe>(nullptr, "", engine);
    object->display()->removeChildren();
    object->display()->addChild(std::make_shared<display2d::Quad>(w, h, colour));
    object->setX(x);
    object->setY(y);
    return object;
}

// A 320 x 240 surface; the 16:9 view is letterboxed into its rows 30..209 (320 x 180), so one
// pixel is four design units. The blue block covers pixels x 80..239, y 75..164.
class OverlayRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::StageOptions options;
        options.width = 320;
        options.height = 240;
        options.resizable = false;
        app = app::Stage::create(options);
        device = std::make_unique<gfx::Device>(*app);
        OverlaySets sets = OverlayBuilder::InitOverlay(stage.clock(), device.get(), {0, 30, 320, 180});
        backLayer1 = sets.backLayer1;
        frontLayer1 = sets.frontLayer1;
        EngineServices s;
        auto surfacePtr = std::make_unique<GlSurface>(*device);
        surface = surfacePtr.get();
        s.renderSurface = std::move(surfacePtr);
        s.view = std::make_unique<BlockView>(*device, gfx::Rect{0, 30, 320, 180});
        auto runnerPtr = std::make_unique<BusyRunner>();
        runner = runnerPtr.get();
        s.codeRunner = std::move(runnerPtr);
        OverlayBuilder::install(sets, s);
        engine = std::make_unique<TorvaneEngine>(
            stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(s));
        engine->OnContextCreated();
        engine->Play();
    }
    void TearDown() override
    {
        engine.reset();
        device.reset();
        app.reset();
    }

    std::unique_ptr<app::Stage> app;
    std::unique_ptr<gfx::Device> device;
    FakeStage stage;
    std::unique_ptr<TorvaneEngine> engine;
    GlSurface* surface = nullptr;
    BusyRunner* runner = nullptr;
    OverlayLayer* backLayer1 = nullptr;
    OverlayLayer* frontLayer1 = nullptr;
};

TEST_F(OverlayRenderTest, BackLayerIsBehindTheSceneAndFrontLayerInFront)
{
    // Red under the left half of the view, green across the block's right edge.
    backLayer1->AddComponnet(1, quadObject(engine.get(), 0, 0, 640, 720, kRed));
    engine->Add2DObject(2, quadObject(engine.get(), 800, 300, 300, 200, kGreen), frontLayer1);
    stage.frame(16);
    const raster::Picture& shot = surface->shot;
    ASSERT_EQ(shot.width(), 320);
    EXPECT_EQ(shot.pixel(40, 60), kRed);      // back quad where the scene leaves the view empty
    EXPECT_EQ(shot.pixel(120, 120), kBlue);   // the scene covers the back quad
    EXPECT_EQ(shot.pixel(220, 130), kGreen);  // the front quad covers the scene
    EXPECT_EQ(shot.pixel(260, 130), kGreen);
    EXPECT_EQ(shot.pixel(220, 100), kBlue);  // above the front quad: design y 280
    EXPECT_EQ(shot.pixel(40, 15), kBlack);   // letterbox bar: nothing of the red there
    EXPECT_EQ(shot.pixel(40, 225), kBlack);
    EXPECT_EQ(shot.pixel(170, 60), kBlack);  // right of the red: design x 680
}

TEST_F(OverlayRenderTest, MessageLineTextShowsInTheFallbackFont)
{
    auto message = std::make_shared<MyMessage>(stage, engine.get());
    message->setId(3);
    engine->Add2DObject(3, message, frontLayer1);
    message->setFontName("Family That Is Not Installed");
    message->setFontSize(120);
    message->setText("HH");
    stage.frame(600);  // faded in
    stage.frame(16);   // and drawn
    const raster::Picture& shot = surface->shot;
    // The line sits at design (300, 0), 500 wide: pixels x 75..200 from row 30 down.
    int white = 0;
    for (int y = 30; y < 75; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Rgba p = shot.pixel(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) {
                ++white;
                EXPECT_TRUE(x >= 75 && x < 200) << x << "," << y;
            }
        }
    }
    EXPECT_GT(white, 50);
}

TEST_F(OverlayRenderTest, LoadingScreenFadesAndDrawsWhileTheEngineSkipsItsFrames)
{
    SimpleProgressBar::xPos = 0;
    SimpleProgressBar::yPos = 0;
    SimplePlayerLoading loading(stage, 0.5);
    loading.setStageSize(320, 240);
    runner->running = true;
    stage.frame(16);
    EXPECT_EQ(surface->presents, 0);  // the engine skipped
    loading.Hide();
    stage.frame(500);
    EXPECT_NEAR(loading.alpha(), 0.5, 1e-9);
    // The shell's own frame: clear, the loading screen, present.
    device->clear(1, 1, 1);
    loading.draw(*device);
    const Rgba half = device->readBackBuffer().pixel(5, 5);
    EXPECT_NEAR(half.r, 128, 2);
    stage.frame(500);
    EXPECT_FALSE(loading.visible());
}

}  // namespace
}  // namespace torvane::testing
