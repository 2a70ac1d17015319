/*
 * Tests the editing of meshes: grid steps, vertex handles, custom vertex edits, moved vertices and
 * clones. A vertex handle points into the position data of a sub-geometry; its vector is changed
 * first and written back by Update. The tests change a cube through these calls and then read the
 * result from the position data, the bounds or a rendered picture.
 */
#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/support/EngineHarness.hpp"
#include "objects3d/Fakes.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyVertex.hpp"
#include "platform/js/Heap.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/OffscreenSurface.hpp"
#include "platform/scene3d/SubGeometry.hpp"
#include "platform/scene3d/View.hpp"

using namespace torvane;
using scene3d::Dimension;

namespace {

std::shared_ptr<MyCube> cube(double size = 100)
{
    auto c = std::make_shared<MyCube>();
    for (Dimension d : {Dimension::Width, Dimension::Height, Dimension::Depth}) c->setSize(d, size);
    return c;
}

class MeshEditingTest : public ::testing::Test {
protected:
    torvane::testing::EngineHarness h;
};

}  // namespace

TEST_F(MeshEditingTest, GridStepsMoveTurnScaleAndResizeThroughTheSetters)
{
    auto turned = cube(1);
    turned->setPosition({1.234f, 0, 0});
    turned->setRotationY(90);
    turned->GridUpdate();
    // The setters above may have raised the flag, so it is cleared to show that GridMove raises it
    // by itself.
    turned->isDirty = false;
    turned->GridMove(10, 0, 0);
    // The expected place is the start plus 10 along the cube's own right, rounded to two decimals.
    // After a turn of 90 degrees that direction lies along z, so x stays at 1.23.
    const glm::vec3 expected = glm::vec3(1.234f, 0, 0) + turned->rightVector() * 10.0f;
    EXPECT_DOUBLE_EQ(turned->x(), std::round(expected.x * 100) / 100);
    EXPECT_NEAR(turned->z(), std::round(expected.z * 100) / 100, 1e-6);
    EXPECT_NEAR(std::abs(turned->z()), 10, 1e-4);  // along its own right, not the parent's
    EXPECT_TRUE(turned->isDirty);

    auto sized = cube(1);
    sized->GridUpdate();
    sized->GridResize(0.07, 0, 0);
    // Resizing takes plain units: 1.07 snaps down to 1.05.
    EXPECT_NEAR(sized->size(Dimension::Width), 1.05, 1e-6);
    EXPECT_NEAR(sized->size(Dimension::Height), 1.0, 1e-6);
    sized->GridResize(0.08, 0, 0);  // 1.15 in all, which float sums put at 1.1499...
    EXPECT_NEAR(sized->size(Dimension::Width), 1.15, 1e-6);

    auto scaled = cube(1);
    scaled->GridUpdate();
    scaled->GridScale(10, 0, 0);
    // Scaling takes hundredths, so a step of 10 turns 1.0 into 1.1.
    EXPECT_NEAR(scaled->scaleX(), 1.1, 1e-6);
    EXPECT_NEAR(scaled->scaleY(), 1.0, 1e-6);

    auto spun = cube(1);
    spun->GridUpdate();
    spun->GridRotate(0, 45.123, 0);
    EXPECT_NEAR(spun->rotationY(), 45.12, 1e-4);
}

TEST_F(MeshEditingTest, NearestVerticesOfACubeCornerAreOnePerFace)
{
    auto c = cube(100);
    c->setPosition({0, 0, 300});
    // With sides of 100 and its centre at z = 300, the cube has a corner at (50, 50, 250). Three
    // faces meet there and each has its own vertex, hence three handles.
    const auto corner = c->GetNearstVertexList({50, 50, 250});
    ASSERT_EQ(corner.size(), 3u);
    for (const auto& v : corner) {
        EXPECT_EQ(v->meshNumber(), 0);
        // Get() gives the vertex in the cube's own space, here (50, 50, -50), and TransformVertex
        // adds the cube's position.
        EXPECT_EQ(c->TransformVertex(v->Get()), glm::vec3(50, 50, 250));
    }
    EXPECT_TRUE(MyCube().GetNearstVertexList({0, 0, 0}).size() > 0);
    // A mesh without a geometry gives an empty list.
    EXPECT_TRUE(MyMesh().GetNearstVertexList({0, 0, 0}).empty());
}

TEST_F(MeshEditingTest, HandlesReuseTheirVectorAndRefuseDataTheyDoNotHave)
{
    auto c = cube(100);
    const auto sub = c->geometry()->subGeometries().front();
    // The second argument is an index into the flat list of coordinates, three to a vertex, so 3
    // is the second vertex.
    MyVertex first(sub, 0), second(sub, 3);
    EXPECT_EQ(&first.Get(), &first.Get());
    EXPECT_NE(&first.Get(), &second.Get());
    // Starting two places before the end leaves two numbers where a vertex needs three, so the
    // handle is invalid and Get() gives zero.
    MyVertex beyond(sub, int(sub->positions().size()) - 2), none;
    EXPECT_FALSE(beyond.isValid());
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(beyond.Get(), glm::vec3(0.0f));

    js::Heap heap;
    auto handle = std::make_shared<MyVertex>(sub, 0);
    heap.global().set("v", handle->wrapper(heap));
    EXPECT_TRUE(heap.evaluate("v.Get() === v.Get()").toBoolean());
    // Changing p works because Get() returns the handle's own vector and not a fresh copy; the
    // geometry gets the new value at Update.
    heap.evaluate("var p = v.Get(); p.x = 77; v.Update();");
    EXPECT_FLOAT_EQ(sub->positions()[0], 77);
}

TEST_F(MeshEditingTest, CustomVertexEditsSurviveASizeChangeAndBadEntriesAreSkipped)
{
    auto c = cube(100);
    const std::size_t length = c->geometry()->subGeometries().front()->positions().size();
    // An entry names the sub-geometry, the index of the first coordinate and the new position.
    c->customVertexList = std::vector<MyMesh::VertexEdit>{
        {0, 0, {-80, -80, -80}},
        {0, int(length) - 2, {1, 1, 1}},  // beyond the data
        {5, 0, {1, 1, 1}},                // no such sub-geometry
        {-1, 0, {1, 1, 1}},
    };
    c->UpdateCustomVertexList();
    EXPECT_TRUE(c->vertexDirty);
    MyVertex edited(c->geometry()->subGeometries().front(), 0);
    EXPECT_EQ(edited.Get(), glm::vec3(-80, -80, -80));

    // The size rebuilds the primitive: the edit goes in again, then the pivot offset.
    c->setAxisOffset(0, 10);
    c->setSize(Dimension::Width, 300);
    MyVertex again(c->geometry()->subGeometries().front(), 0);
    // The edit puts x at -80 and the pivot offset adds 10, which gives -70. In the other order the
    // edit would overwrite the offset and leave -80.
    EXPECT_EQ(again.Get(), glm::vec3(-70, -80, -80));
    // Half of the new width is 150, and the offset of 10 makes it 160.
    EXPECT_NEAR(c->bounds().max().x, 160, 1e-3);
}

TEST_F(MeshEditingTest, MovedVerticesMoveTheBoundsAndTheDrawnPixels)
{
    torvane::testing::addMaterial(*h.engine, "red", std::make_shared<scene3d::ColorMaterial>(0xFF0000));
    auto c = cube(100);
    c->setPosition({0, 0, 300});
    c->setTexture("red");
    c->Init();

    scene3d::testing::OffscreenSurface screen;
    screen.view->scene()->addChild(std::static_pointer_cast<scene3d::Node>(c));
    // Renders anew at each call, so the answer shows the geometry as it is at that moment. The
    // offset counts pixels from the middle of the picture.
    auto redAt = [&](int dx) {
        screen.device->clear(0, 0, 0);
        screen.view->render(*screen.device);
        EXPECT_EQ(screen.view->renderError(), "");
        const auto p = screen.device->readBackBuffer().pixel(100 + dx, 100);
        return p.r > 200 && p.g < 50;
    };
    EXPECT_TRUE(redAt(20));
    EXPECT_FALSE(redAt(60));

    // The whole right side moves 100 to the right.
    std::vector<std::shared_ptr<MyVertex>> side;
    for (float y : {-50.0f, 50.0f}) {
        for (float z : {250.0f, 350.0f}) {
            const auto corner = c->GetNearstVertexList({50, y, z});
            side.insert(side.end(), corner.begin(), corner.end());
        }
    }
    // Four corners with three vertices each. All twelve must move together, or the faces would
    // come apart at the edges.
    ASSERT_EQ(side.size(), 12u);
    c->VertexMove(side, 100.004, 0, 0);
    EXPECT_TRUE(c->vertexDirty);
    // The step of 100.004 is rounded to 100, so the right side goes from 50 to 150 while the left
    // stays at -50.
    EXPECT_NEAR(c->bounds().max().x, 150, 1e-3);
    EXPECT_NEAR(c->bounds().min().x, -50, 1e-3);
    EXPECT_TRUE(redAt(60));
    EXPECT_FALSE(redAt(-60));
    screen.close();
}

TEST_F(MeshEditingTest, CloneCopiesGeometryMaterialAndMeshChildren)
{
    auto material = std::make_shared<scene3d::ColorMaterial>(0x00FF00);
    auto c = cube(100);
    c->setMaterial(material);
    c->setPosition({1, 2, 3});
    c->setName("box");
    auto child = cube(10);
    // Naming Node calls the base class's addChild directly, past any version of it in the mesh
    // classes.
    c->Node::addChild(child);
    c->Node::addChild(std::make_shared<scene3d::Node>());
    const auto copy = c->Clone();
    // The copy has a geometry of its own, so editing its vertices leaves the source alone, but it
    // shares the material.
    EXPECT_NE(copy->geometry(), c->geometry());
    EXPECT_EQ(copy->geometry()->vertexCount(), c->geometry()->vertexCount());
    EXPECT_EQ(copy->material(), material);
    EXPECT_EQ(copy->position(), c->position());
    EXPECT_EQ(copy->name(), "box");
    // The plain node is not a mesh and is left out of the copy.
    ASSERT_EQ(copy->numChildren(), 1u);

    c->RemoveLoaderChildrens();
    EXPECT_EQ(c->numChildren(), 1u);
    c->RemoveAllChildrens();
    EXPECT_EQ(c->numChildren(), 0u);
}
