/*
 * Tests a group that draws its member cubes as one mesh while the cubes keep their own physics
 * bodies. The fixture registers the group first and then the cubes under it, and Init does the
 * merging, so textures and the shadow setting have to be in place before that call. The tests look
 * at the merged geometry and its picture, at shadow casting, and at what becomes of the bodies
 * when the group leaves the scene or is removed.
 */
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "objects3d/Fakes.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyMerge.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/DirectionalLight.hpp"
#include "platform/scene3d/LightPicker.hpp"
#include "platform/scene3d/OffscreenSurface.hpp"
#include "platform/scene3d/PointLight.hpp"
#include "platform/scene3d/View.hpp"

using namespace torvane;
using scene3d::Dimension;
using torvane::testing::PhysicsHarness;

namespace {

// Counts the meshes at any depth under the node, without the node itself. A merged group gives 1
// and an unmerged one 3.
int meshesBelow(const scene3d::Node& node)
{
    int count = 0;
    for (const auto& child : node.children()) {
        count += (dynamic_cast<const scene3d::Mesh*>(child.get()) ? 1 : 0) + meshesBelow(*child);
    }
    return count;
}

class MyMergeTest : public ::testing::Test {
protected:
    // A group of three 100-unit cubes side by side at z = 600, each a floating body.
    std::shared_ptr<MyMerge> group(const std::string& texture = "red")
    {
        auto g = std::make_shared<MyMerge>();
        // The id is set before the call that advances the counter, so the object and its
        // registration carry the same number, and a test can build several groups without a clash.
        g->setId(h.nextId);
        h.engine->Add3DObject(h.nextId++, g, nullptr, "scene");
        for (float x : {-150.0f, 0.0f, 150.0f}) {
            auto c = std::make_shared<MyCube>();
            for (Dimension d : {Dimension::Width, Dimension::Height, Dimension::Depth}) {
                c->setSize(d, 100);
            }
            c->setPosition({x, 0, 600});
            c->setTexture(texture);
            c->setGravity(1, 0);
            c->setCollision(true);
            c->setId(h.nextId);
            h.engine->Add3DObject(h.nextId++, c, g.get(), "scene");
            // The list grows with each group built, so indexes 0 to 2 mean the first group's cubes
            // unless the test clears it.
            cubes.push_back(c);
        }
        return g;
    }

    PhysicsHarness h;
    std::vector<std::shared_ptr<MyCube>> cubes;
};

}  // namespace

TEST_F(MyMergeTest, ThreeCubesDrawAsOneMeshWhileEachKeepsItsOwnBody)
{
    torvane::testing::addMaterial(*h.engine, "red", std::make_shared<scene3d::ColorMaterial>(0xFF0000));
    auto g = group();
    ASSERT_EQ(g->childList.size(), 3u);
    g->Init();

    ASSERT_TRUE(g->isMerge());
    ASSERT_TRUE(g->mergedMesh());
    // One mesh with one material: one draw for the whole group.
    EXPECT_EQ(meshesBelow(*g), 1);
    EXPECT_EQ(g->mergedMesh()->geometry()->subGeometries().size(), 1u);
    EXPECT_EQ(g->mergedMesh()->geometry()->vertexCount(), 3 * cubes[0]->geometry()->vertexCount());

    scene3d::testing::OffscreenSurface screen;
    screen.view->scene()->addChild(std::static_pointer_cast<scene3d::Node>(g));
    // The background is green, which fails the test for red, so a gap cannot pass for a cube.
    screen.device->clear(0, 1, 0);
    screen.view->render(*screen.device);
    ASSERT_EQ(screen.view->renderError(), "");
    const raster::Picture shot = screen.device->readBackBuffer();
    auto isRed = [&](int dx) {
        const auto p = shot.pixel(100 + dx, 100);
        return p.r > 200 && p.g < 50 && p.b < 50;
    };
    // Each cube's middle shows; the gaps between them show the background.
    for (int dx : {-50, 0, 50}) EXPECT_TRUE(isRed(dx)) << dx;
    // The cubes cover x from -200 to -100, -50 to 50 and 100 to 200. Offsets of -25 and 25 fall in
    // the gaps between them, and 90 lies beyond the right cube.
    for (int dx : {-25, 25, 90}) EXPECT_FALSE(isRed(dx)) << dx;

    for (const auto& c : cubes) {
        ASSERT_NE(c->rigidBody(), nullptr);
        EXPECT_TRUE(c->rigidBody()->inWorld());
    }
    // The push upwards goes to the middle cube alone. Its neighbours must stay at 0, which shows
    // that drawing as one mesh has not joined the bodies.
    cubes[1]->ApplyCenteralImpulse(0, 1, 0, 0, 0, 0, 300, false);
    h.seconds(0.5);
    EXPECT_GT(cubes[1]->y(), 50);
    EXPECT_NEAR(cubes[0]->y(), 0, 1e-3);
    EXPECT_NEAR(cubes[2]->y(), 0, 1e-3);
    screen.close();
}

TEST_F(MyMergeTest, InitMergesOnceAndNotInEditMode)
{
    auto g = group();
    g->Init();
    const auto merged = g->mergedMesh();
    g->Init();
    // The same pointer shows that the second Init kept the merged mesh and did not build another.
    EXPECT_EQ(g->mergedMesh(), merged);
    EXPECT_EQ(meshesBelow(*g), 1);

    // Stopping the engine puts it in edit mode, where Init leaves the three cubes as separate
    // meshes.
    h.engine->Stop();
    auto editing = group();
    editing->Init();
    EXPECT_FALSE(editing->isMerge());
    EXPECT_EQ(meshesBelow(*editing), 3);
}

TEST_F(MyMergeTest, ShadowCastingComesFromTheFirstLitMemberUnlessForced)
{
    auto directional = std::make_shared<scene3d::DirectionalLight>();
    auto point = std::make_shared<scene3d::PointLight>();
    // Without a light the material gets no light picker, which makes its cube an unlit member.
    auto litBy = [](std::shared_ptr<scene3d::Light> light) {
        auto m = std::make_shared<scene3d::ColorMaterial>(0xFFFFFF);
        if (light) m->setLightPicker(std::make_shared<scene3d::LightPicker>(std::vector{light}));
        return m;
    };
    torvane::testing::addMaterial(*h.engine, "plain", litBy(nullptr));
    torvane::testing::addMaterial(*h.engine, "directional", litBy(directional));
    torvane::testing::addMaterial(*h.engine, "point", litBy(point));
    struct Case {
        std::vector<std::string> textures;
        std::optional<bool> forced;
        bool casts;
    };
    // The first row skips the unlit cube and is decided by the directional light, so no shadow is
    // cast; in the second the point light comes first and it is. Rows three and four show that a
    // forced value wins either way, and the last that a group with no lit member casts none.
    const Case cases[] = {
        {{"plain", "directional", "point"}, std::nullopt, false},
        {{"plain", "point", "directional"}, std::nullopt, true},
        {{"plain", "directional", "point"}, true, true},
        {{"point", "point", "point"}, false, false},
        {{"plain", "plain", "plain"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Drops the cubes of the previous case, so that the textures below go to the new group.
        cubes.clear();
        auto g = group();
        for (std::size_t i = 0; i < 3; ++i) cubes[i]->setTexture(c.textures[i]);
        g->castShadowsEnable = c.forced;
        g->Init();
        ASSERT_TRUE(g->mergedMesh());
        EXPECT_EQ(g->mergedMesh()->castsShadows(), c.casts) << c.textures[0] << c.textures[1] << c.textures[2];
    }
}

TEST_F(MyMergeTest, LeavingTheSceneTakesMemberBodiesOutAndEnteringPutsBackThoseAtTheLevel)
{
    auto g = group();
    g->Init();
    // The group was registered at the level "scene". This cube now belongs to another, so its body
    // stays out when the group comes back.
    cubes[2]->setLevel("elsewhere");
    h.engine->RemoveFromScene(g);
    for (const auto& c : cubes) EXPECT_FALSE(c->rigidBody()->inWorld());
    h.engine->AddToScene(g);
    EXPECT_TRUE(cubes[0]->rigidBody()->inWorld());
    EXPECT_TRUE(cubes[1]->rigidBody()->inWorld());
    EXPECT_FALSE(cubes[2]->rigidBody()->inWorld());
}

TEST_F(MyMergeTest, RemovingTheGroupReleasesEveryMember)
{
    auto g = group();
    g->Init();
    const int id = *g->id();
    h.engine->RemoveObject(id);
    EXPECT_TRUE(g->childList.empty());
    // The fixture still holds the cubes, so they outlive the removal and can be asked for their
    // bodies, which must be gone.
    for (const auto& c : cubes) EXPECT_EQ(c->rigidBody(), nullptr);
}
