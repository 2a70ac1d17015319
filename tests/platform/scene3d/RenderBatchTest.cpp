#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OffscreenScene.hpp"
#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/DirectionalLight.hpp"
#include "platform/scene3d/Renderer.hpp"
#include "platform/scene3d/View.hpp"

using namespace torvane::scene3d;

namespace {

class RenderBatchTest : public torvane::scene3d::testing::OffscreenScene {
protected:
    // A cube of its own geometry (equal content, a separate object) at a place on a grid.
    std::shared_ptr<Mesh> addCube(std::shared_ptr<Material> material, int i, float size = 40)
    {
        auto m = std::make_shared<Mesh>(std::make_shared<BoxGeometry>(size, size, size), std::move(material));
        m->setX(static_cast<float>((i % 5 - 2) * 60));
        m->setY(static_cast<float>((i / 5 - 1) * 60));
        m->setZ(400);
        m->setRotationY(static_cast<float>(i * 17));
        m->setRotationX(static_cast<float>(i * 7));
        m->setScaleY(1.0f + static_cast<float>(i % 3) * 0.3f);  // normals through a non-uniform scale
        add(m);
        return m;
    }
};

}  // namespace

// Equal cubes draw from one set of buffers, and a run of them under one material is one draw;
// the picture is the one a draw of each makes, pixel for pixel.
TEST_F(RenderBatchTest, LikeSurfacesShareBuffersAndDrawTogetherIntoTheSamePicture)
{
    auto light = std::make_shared<DirectionalLight>(glm::vec3(1, -1, 1));
    light->setAmbient(0.3f);
    auto lit = std::make_shared<ColorMaterial>(0xFFAA33);
    lit->setLightPicker(std::make_shared<LightPicker>(std::vector<std::shared_ptr<Light>>{light}));
    auto plain = std::make_shared<ColorMaterial>(0x3366FF);
    auto glass = std::make_shared<ColorMaterial>(0x00FF00);
    glass->setAlpha(0.5f);
    for (int i = 0; i < 6; ++i) addCube(lit, i);
    addCube(plain, 6);  // breaks the run
    for (int i = 7; i < 12; ++i) addCube(lit, i);
    addCube(glass, 12);
    addCube(glass, 13);
    addCube(lit, 14, 30);  // another size: other buffers

    frame();
    const auto batched = shot;
    Renderer* renderer = view->renderer();
    ASSERT_TRUE(renderer);
    // Runs: 6 lit, 1 plain, 5 lit, the other-sized one; the blended ones one by one.
    EXPECT_EQ(renderer->drawCalls(), 4u + 2u);
    EXPECT_EQ(renderer->sharedGeometryCount(), 2u);

    renderer->setInstancing(false);
    frame();
    EXPECT_EQ(renderer->drawCalls(), 15u);
    ASSERT_EQ(shot.width(), batched.width());
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (pixel(x, y) != colourOf(batched, x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    // Something was drawn at all: the middle cube's lit colour.
    EXPECT_NE(pixel(100, 100), (torvane::scene3d::testing::Rgb{0, 0, 0}));
}
