#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/AssetCache.hpp"
#include "engine/FactoryTable.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/MyModel.hpp"
#include "objects3d/MyModelFactories.hpp"
#include "platform/scene3d/ImportFixtures.hpp"
#include "platform/scene3d/OffscreenScene.hpp"
#include "platform/scene3d/View.hpp"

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
