/*
 * Renders a cube with the gizmo attached and reads single pixels back to check how the X arrow
 * looks at rest, hovered and detached. The rig's set-up callback hands the gizmo to the engine's
 * edit tools, and the test projects the arrow's tip to a pixel that it samples after each state
 * change.
 */
#include <memory>

#include <gtest/gtest.h>
#include <glm/vec4.hpp>

#include "platform/scene3d/Mesh.hpp"
#include "scene/Gizmo.hpp"
#include "scene/SceneEditTools.hpp"
#include "scene/support/SceneRig.hpp"

using namespace torvane;
using torvane::testing::rgbAt;
using torvane::testing::SceneRig;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Channels {
    int r, g, b;
};
// Splits 0xRRGGBB, so 0xFF8000 gives 255, 128, 0; red is not masked and needs the top byte to be
// zero.
Channels channels(std::uint32_t rgb) { return {int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)}; }

}  // namespace

TEST(GizmoRenderTest, AttachedCubeShowsItsArrowsAndTheHoveredOneTurnsYellow)
{
    Gizmo* gizmo = nullptr;
    SceneRig rig(kWidth, kHeight, [&](SceneRig& r, EngineServices& s) {
        auto g = std::make_unique<Gizmo>(r.stage, std::make_shared<PointerEvents>(), r.camera);
        g->setScene(r.view->view().scene());
        // Taken before the move below, since the edit tools own the gizmo from then on.
        gizmo = g.get();
        s.editTools = std::make_unique<SceneEditTools>(std::move(g), r.camera);
    });
    auto cube = rig.cube(0xFFFFFF, 0, 100, 0);
    rig.engine->EnableEdit(true);
    rig.camera->setPosition({0, 100, -400});
    rig.camera->setRotation({0, 0, 0});
    rig.engine->services().editTools->attachGizmo(cube);
    rig.frame(0x000000);

    // The X arrow's tip, where the camera shows it.
    const auto& tip = gizmo->handleSet()->children()[0]->children()[0]->children()[1];
    glm::vec4 c = rig.camera->viewProjection() * glm::vec4(tip->scenePosition(), 1.0f);
    c /= c.w;
    const int x = int((c.x + 1) / 2 * kWidth);
    const int y = int((1 - c.y) / 2 * kHeight);
    ASSERT_GT(x, kWidth / 2 + 40);  // right of the cube, on the background

    const Channels red = channels(rgbAt(rig.frame(0x000000), x, y));
    EXPECT_GT(red.r, 90);  // half-transparent red over black
    EXPECT_LT(red.g, 20);
    EXPECT_LT(red.b, 20);
    // Black 30 pixels higher shows that the red belongs to a thin arrow.
    EXPECT_EQ(rgbAt(rig.lastFrame, x, y - 30), 0x000000u);

    rig.view->view().pointerMove({float(x), float(y)});
    EXPECT_TRUE(gizmo->over);
    // The hover colour needs a new frame; lastFrame still holds the red one.
    const Channels yellow = channels(rgbAt(rig.frame(0x000000), x, y));
    EXPECT_GT(yellow.r, 90);
    EXPECT_GT(yellow.g, 90);
    EXPECT_LT(yellow.b, 20);

    rig.engine->services().editTools->detachGizmo();
    EXPECT_EQ(rgbAt(rig.frame(0x000000), x, y), 0x000000u);
    EXPECT_TRUE(rig.errors.empty());
}
