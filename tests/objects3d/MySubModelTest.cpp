/*
 * Tests how sub-models pick their parts out of a file that their container has loaded. A container
 * gets a file name and a frame to load it, sub-models with part numbers are added as children, and
 * the container's Init then binds them, and those nested below, to the shared loader. Most results
 * are judged by rendering the container offscreen and looking for red where each box should be.
 */
#include <memory>

#include <gtest/gtest.h>

#include "objects3d/Fakes.hpp"
#include "objects3d/ModelFixtures.hpp"
#include "objects3d/MyModelContainer.hpp"
#include "objects3d/MySubModel.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/OffscreenSurface.hpp"
#include "platform/scene3d/View.hpp"
#include "scene/ModelLoader.hpp"

using namespace torvane;
using torvane::testing::PhysicsHarness;

namespace {

// A file of two 100-unit boxes that show at z = 600 (the file is right-handed, so -600 in it):
// part 0 on the left, part 1 on the right.
class MySubModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        torvane::testing::serveModel(*h.engine, "two.obj",
                                     torvane::testing::objBoxes({{"left", {-150, 0, -600}, {100, 100, 100}},
                                                                 {"right", {150, 0, -600}, {100, 100, 100}}}));
        torvane::testing::addMaterial(*h.engine, "red", std::make_shared<scene3d::ColorMaterial>(0xFF0000));
    }

    // The sub-model stays unbound until the holder's Init runs, so a test must call that
    // afterwards. The number is a double so that tests can pass values no part index can hold.
    std::shared_ptr<MySubModel> part(MyModelContainer& holder, double number)
    {
        auto sub = std::make_shared<MySubModel>();
        sub->subModelNumber = js::Value(number);
        sub->setTexture("red");
        holder.addChild(sub);
        return sub;
    }

    // Whether the left and the right box show red.
    std::pair<bool, bool> shown(const std::shared_ptr<scene3d::Node>& node)
    {
        scene3d::testing::OffscreenSurface screen;
        screen.view->scene()->addChild(node);
        // The blue background cannot pass for the red material.
        screen.device->clear(0, 0, 1);
        screen.view->render(*screen.device);
        EXPECT_EQ(screen.view->renderError(), "");
        const raster::Picture shot = screen.device->readBackBuffer();
        // Taken out again, because a test may show the same node several times, each time on a new
        // surface.
        screen.view->scene()->removeChild(*node);
        auto red = [&](int dx) {
            const auto p = shot.pixel(100 + dx, 100);
            return p.r > 200 && p.g < 50 && p.b < 50;
        };
        return {red(-50), red(50)};
    }

    PhysicsHarness h;
};

}  // namespace

TEST_F(MySubModelTest, SubModelShowsOnlyItsOwnPartOfTheFile)
{
    auto holder = std::make_shared<MyModelContainer>();
    holder->setFileName("two.obj");
    h.frames(1);
    ASSERT_TRUE(holder->loader());
    auto sub = part(*holder, 1);
    holder->Init();
    EXPECT_EQ(sub->loader(), holder->loader());
    EXPECT_EQ(shown(holder), std::make_pair(false, true));

    // A new number shows at the parent's next binding, not at the sub-model's own Init.
    sub->subModelNumber = js::Value(0.0);
    sub->Init();
    EXPECT_EQ(shown(holder), std::make_pair(false, true));
    holder->Init();
    EXPECT_EQ(shown(holder), std::make_pair(true, false));
}

TEST_F(MySubModelTest, NestedSubModelsAreBoundByTheirParentSubModel)
{
    auto holder = std::make_shared<MyModelContainer>();
    holder->setFileName("two.obj");
    h.frames(1);
    auto outer = part(*holder, 0);
    auto inner = std::make_shared<MySubModel>();
    inner->subModelNumber = js::Value(1.0);
    inner->setTexture("red");
    // The holder does not have inner as a direct child, so the one Init call on it has to reach
    // inner by way of outer.
    outer->addChild(inner);
    holder->Init();
    EXPECT_EQ(inner->loader(), holder->loader());
    EXPECT_EQ(shown(holder), std::make_pair(true, true));
}

TEST_F(MySubModelTest, PartNumbersOutsideTheFileAndFailedLoadsShowNothing)
{
    struct Case {
        const char* file;
        double number;
    };
    // The valid numbers are 0 and 1. The cases are one past the end, a negative, a value far
    // beyond any integer type, and a valid number with no loaded file.
    for (const Case c : {Case{"two.obj", 2}, Case{"two.obj", -1}, Case{"two.obj", 1.5e300}, Case{"missing.obj", 0}}) {
        auto holder = std::make_shared<MyModelContainer>();
        holder->setFileName(c.file);
        h.frames(2);
        auto sub = part(*holder, c.number);
        holder->Init();
        EXPECT_EQ(sub->geometry()->vertexCount(), 0u) << c.file << " " << c.number;
        EXPECT_EQ(shown(holder), std::make_pair(false, false)) << c.file << " " << c.number;
    }
}

TEST_F(MySubModelTest, NewFileNameRemovesEveryChildAndTheSameNameChangesNothing)
{
    auto holder = std::make_shared<MyModelContainer>();
    holder->setFileName("two.obj");
    h.frames(1);
    part(*holder, 0);
    holder->Init();
    const auto loaded = holder->loader();
    holder->setFileName("two.obj");
    EXPECT_EQ(holder->numChildren(), 1u);
    EXPECT_EQ(holder->loader(), loaded);
    // The children go at once, before any frame has run to load the new file.
    holder->setFileName("other.obj");
    EXPECT_EQ(holder->numChildren(), 0u);
}

TEST_F(MySubModelTest, PivotOffsetMovesOnlyTheSubModelsOwnCopyOnEveryBinding)
{
    auto holder = std::make_shared<MyModelContainer>();
    holder->setFileName("two.obj");
    h.frames(1);
    auto shifted = part(*holder, 1);
    shifted->setAxisOffset(0, 30);
    auto plain = part(*holder, 1);
    holder->Init();
    // The second Init would bring a pile-up to light: the box centre is at 150, so one offset of
    // 30 gives 180 and two would give 210. The plain sub-model uses the same part and must stay at
    // 150.
    holder->Init();
    EXPECT_NEAR(shifted->bounds().center().x, 180, 1e-3);
    EXPECT_NEAR(plain->bounds().center().x, 150, 1e-3);
}
