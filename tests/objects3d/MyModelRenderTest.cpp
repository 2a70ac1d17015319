#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/AssetCache.hpp"
#include "engine/FactoryTable.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/MyModel.hpp"
#include "objects3d/MyModelFactories.hpp"
#include "platform/scene3d/AwdFixture.hpp"
#include "platform/scene3d/ImportFixtures.hpp"
#include "platform/scene3d/OffscreenScene.hpp"
#include "platform/scene3d/View.hpp"
#include "scene/ModelLoader.hpp"

using namespace torvane;

namespace {

using scene3d::testing::Rgb;

// A triangle wide enough to cover the middle of a 200 x 200 view from 300 units away.
constexpr const char* kTriangle = "o tri\nv -150 -100 -300\nv 150 -100 -300\nv 0 150 -300\nf 1 2 3\n";

class MyModelRenderTest : public scene3d::testing::OffscreenScene {
protected:
    void SetUp() override
    {
        OffscreenScene::SetUp();
        h.engine->assetCache().SetAssetsCache({{"models/tri.obj", torvane::testing::bytesOf(kTriangle)}});
        h.engine->Play();
    }

    torvane::testing::EngineHarness h;
};

}  // namespace

TEST_F(MyModelRenderTest, FactoryModelShowsItsFileAndOnlyThere)
{
    FactoryTable factories;
    MyModelFactories::addTo(factories);
    auto model = std::dynamic_pointer_cast<MyModel>(factories.make("model"));
    ASSERT_TRUE(model);
    model->setFileName("tri.obj");
    h.stage.frame(16);
    ASSERT_TRUE(model->loader);
    model->setBothSides(true);
    view->scene()->addChild(std::static_pointer_cast<scene3d::Node>(model));

    device->clear(0, 0, 1);
    view->render(*device);
    ASSERT_EQ(view->renderError(), "");
    const raster::Picture shot = device->readBackBuffer();
    const Rgb background{0, 0, 255};
    EXPECT_NE(colourOf(shot, 100, 100), background);  // the file's triangle
    EXPECT_EQ(colourOf(shot, 2, 2), background);      // above its left edge: nothing
}

namespace {

// Red where the triangle is; the background is blue.
bool red(const raster::Picture& shot, int x, int y)
{
    const raster::Rgba p = shot.pixel(x, y);
    return p.r > 200 && p.b < 60;
}

class AwdModelRenderTest : public scene3d::testing::OffscreenScene {
protected:
    void SetUp() override
    {
        OffscreenScene::SetUp();
        h.engine->assetCache().SetAssetsCache(
            {{"models/wave.awd",
              torvane::testing::AwdFixture::lzma(torvane::testing::AwdFixture::skinnedTriangle().file())},
             {"models/two.awd", torvane::testing::AwdFixture::twoAnimators().file()}});
        h.engine->Play();
        MyModelFactories::addTo(factories);
    }

    std::shared_ptr<MyModel> show(const std::string& file, double z)
    {
        auto model = std::dynamic_pointer_cast<MyModel>(factories.make("model"));
        model->setFileName(file);
        h.stage.frame(16);
        EXPECT_TRUE(model->loader);
        model->setBothSides(true);
        model->setProperty("z", z);
        view->scene()->addChild(std::static_pointer_cast<scene3d::Node>(model));
        return model;
    }
    // Plays the state and moves every animator of the model to `ms` into it.
    void play(MyModel& model, const std::string& state, double ms)
    {
        model.setProperty("PlayAnimation", state);
        for (const auto& animator : model.loader->animators()) {
            animator->update(0);
            animator->update(ms);
        }
    }
    raster::Picture shot()
    {
        device->clear(0, 0, 1);
        view->render(*device);
        EXPECT_EQ(view->renderError(), "");
        return device->readBackBuffer();
    }

    torvane::testing::EngineHarness h;
    FactoryTable factories;
};

}  // namespace

// 30 units ahead a pixel spans 0.173 units: the triangle (0..4 by 0..3) covers pixels 100..123
// across and 83..100 up, and the clip lifts it by 10 units, 58 pixels.
TEST_F(AwdModelRenderTest, LzmaFilePlaysItsClip)
{
    auto model = show("wave.awd", 30);
    ASSERT_EQ(model->loader->animators().size(), 1u);
    const raster::Picture still = shot();
    EXPECT_TRUE(red(still, 104, 97));
    EXPECT_FALSE(red(still, 104, 40));
    play(*model, "wave", 500);
    const raster::Picture lifted = shot();
    EXPECT_FALSE(red(lifted, 104, 97));
    EXPECT_TRUE(red(lifted, 104, 40));
}

// 40 units ahead a pixel spans 0.231 units: the left triangle (x -10..-6) covers pixels 57..74,
// the right one (6..10) 126..143, both from y 100 up 13 pixels; 10 units are 43 pixels.
TEST_F(AwdModelRenderTest, EachPartPlaysOnTheAnimatorTheFileGivesIt)
{
    auto model = show("two.awd", 40);
    ASSERT_EQ(model->loader->animators().size(), 2u);
    const raster::Picture still = shot();
    EXPECT_TRUE(red(still, 60, 97));
    EXPECT_TRUE(red(still, 129, 97));

    play(*model, "lift", 500);
    const raster::Picture lifted = shot();
    EXPECT_FALSE(red(lifted, 60, 97));
    EXPECT_TRUE(red(lifted, 60, 54));   // the left one went up
    EXPECT_TRUE(red(lifted, 129, 97));  // the right one stayed

    play(*model, "slide", 500);
    const raster::Picture slid = shot();
    EXPECT_FALSE(red(slid, 129, 97));
    EXPECT_TRUE(red(slid, 172, 97));  // the right one went right
}
