/*
 * Renders primitives into a small offscreen picture and compares single pixels with expected
 * colours. Each test registers a material with the engine under a name, makes an object that
 * refers to that name, draws a frame over a contrasting background and samples points around the
 * centre. Offsets are in pixels from the centre, with negative y towards the top.
 */
#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "engine/support/EngineHarness.hpp"
#include "objects3d/Fakes.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyPlane.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/OffscreenScene.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "platform/scene3d/View.hpp"

using namespace torvane;

namespace {

using scene3d::testing::expectColour;
using scene3d::testing::Rgb;

// 200 x 200 pixels on llvmpipe, camera at the origin looking along +Z: a 100-unit cube at
// z = 300 covers about 35 pixels either side of the centre.
class PrimitiveRenderTest : public scene3d::testing::OffscreenScene {
protected:
    void SetUp() override
    {
        OffscreenScene::SetUp();
        h.engine->Play();
    }

    // The texture property is a material name, so callers register the material before they call
    // this.
    template <class T>
    std::shared_ptr<T> add(const std::string& texture)
    {
        auto object = std::make_shared<T>();
        object->setProperty("z", 300);
        object->setProperty("texture", texture);
        view->scene()->addChild(std::static_pointer_cast<scene3d::Node>(object));
        return object;
    }

    torvane::testing::EngineHarness h;
};

}  // namespace

TEST_F(PrimitiveRenderTest, CubeInItsNamedColourShowsAtTheCentreAndNothingOutsideIt)
{
    torvane::testing::addMaterial(*h.engine, "red", std::make_shared<scene3d::ColorMaterial>(0xFF0000));
    add<MyCube>("red");
    frame({0, 255, 0});
    // The silhouette ends near 35 pixels, so 30 lies inside and 40 outside, with room for edge
    // rounding.
    for (auto [dx, dy] : {std::pair{0, 0}, {30, 30}, {-30, -30}}) expectColour(at(dx, dy), {255, 0, 0});
    for (auto [dx, dy] : {std::pair{40, 0}, {-40, 0}, {0, 40}, {0, -40}}) expectColour(at(dx, dy), {0, 255, 0});
}

TEST_F(PrimitiveRenderTest, TurnedAndScaledCubeChangesItsSilhouette)
{
    torvane::testing::addMaterial(*h.engine, "red", std::make_shared<scene3d::ColorMaterial>(0xFF0000));
    auto cube = add<MyCube>("red");
    cube->setProperty("rotationZ", 45);
    frame({0, 0, 255});
    // Turned by 45 degrees, the square reaches 35 x 1.41 = 49 pixels along each axis, so 42 is
    // covered. Its edge is now where |x| + |y| is about 49, which leaves (28, 28), with a sum of
    // 56, outside.
    expectColour(at(28, 28), {0, 0, 255});  // the corners turned away
    expectColour(at(42, 0), {255, 0, 0});   // a tip reaches out
    cube->setProperty("rotationZ", 0);
    cube->setProperty("scaleX", 2);
    frame({0, 0, 255});
    // Doubling only X widens the half width to about 70 pixels and leaves the half height at 35.
    expectColour(at(60, 0), {255, 0, 0});
    expectColour(at(0, 40), {0, 0, 255});
}

TEST_F(PrimitiveRenderTest, TexturedPlaneShowsItsPicture)
{
    // Rows from the top: red green / blue white.
    auto picture = scene3d::Texture::create(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    ASSERT_TRUE(picture);
    torvane::testing::addMaterial(
        *h.engine, "checks",
        std::make_shared<scene3d::TextureMaterial>(picture, /*smooth=*/false, /*repeat=*/false, /*mipmap=*/false));
    // The plane lies flat in XZ until it is turned. At z = 300 its 200 units reach roughly 58
    // pixels from the centre, so each sample falls well inside one quarter, and without smoothing
    // each quarter keeps its pure colour.
    auto plane = add<MyPlane>("checks");
    plane->setProperty("width", 200);
    plane->setProperty("height", 200);
    plane->setProperty("rotationX", -90);  // its face turns to the camera
    frame({0, 0, 0});
    expectColour(at(-25, -25), {255, 0, 0});
    expectColour(at(25, -25), {0, 255, 0});
    expectColour(at(-25, 25), {0, 0, 255});
    expectColour(at(25, 25), {255, 255, 255});
}

TEST_F(PrimitiveRenderTest, AlphaBlendsTheCubeOverWhatIsBehind)
{
    torvane::testing::addMaterial(*h.engine, "red", std::make_shared<scene3d::ColorMaterial>(0xFF0000));
    auto cube = add<MyCube>("red");
    cube->setProperty("alpha", 0.5);
    frame({0, 0, 255});
    // Half of red over blue is 127.5 in both channels; the tolerance of 4 absorbs rounding.
    expectColour(at(0, 0), {128, 0, 127}, 4);
}
