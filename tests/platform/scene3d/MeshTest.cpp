/*
 * Tests that meshes, materials and textures keep their state through edits and refused input, and
 * that a node tree merges into one mesh. A mesh shares its geometry with the caller, so several
 * tests change the geometry after the mesh is built and read the result back through the
 * sub-meshes or the bounds. The merge tests build a small tree, merge it, then check both the new
 * mesh and what became of the sources. Refused values are checked by reading back what was there
 * before.
 */
#include <limits>

#include <gtest/gtest.h>

#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/DefaultMaterial.hpp"
#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/MeshMerge.hpp"
#include "platform/scene3d/PlaneGeometry.hpp"
#include "platform/scene3d/TextureMaterial.hpp"

using namespace torvane::scene3d;

TEST(MeshTest, SubMeshSettingsFollowTheirSubGeometry)
{
    auto geometry = std::make_shared<Geometry>();
    auto a = std::make_shared<SubGeometry>();
    auto b = std::make_shared<SubGeometry>();
    geometry->addSubGeometry(a);
    geometry->addSubGeometry(b);
    Mesh mesh(geometry, std::make_shared<ColorMaterial>());
    auto own = std::make_shared<ColorMaterial>(0xFF0000);
    // Index 1 belongs to b. Once a is removed, b's sub-mesh moves to index 0, and its settings
    // must move with it rather than stay with the index.
    mesh.subMeshes()[1].setMaterial(own);
    mesh.subMeshes()[1].setUvScale({2, 3});
    // Removed through the geometry, not the mesh, so the mesh has to follow a change it did not
    // make itself.
    geometry->removeSubGeometry(*a);
    ASSERT_EQ(mesh.subMeshes().size(), 1u);
    EXPECT_EQ(mesh.subMeshes()[0].subGeometry(), b);
    EXPECT_EQ(mesh.materialOf(mesh.subMeshes()[0]), own);
    EXPECT_EQ(mesh.subMeshes()[0].uvScale(), glm::vec2(2, 3));
    // The whole offset is refused and the earlier (0, 0) stays. A stored NaN would fail the
    // comparison, as NaN equals nothing.
    mesh.subMeshes()[0].setUvOffset({std::numeric_limits<float>::quiet_NaN(), 0});
    EXPECT_EQ(mesh.subMeshes()[0].uvOffset(), glm::vec2(0, 0));
}

TEST(MeshTest, PrimitiveRegenerationKeepsSubMeshSettings)
{
    auto box = std::make_shared<BoxGeometry>();
    Mesh mesh(box);
    mesh.subMeshes()[0].setUvOffset({0.3f, 0.7f});
    // Rebuilds the box's shape under a live mesh. The sub-mesh must survive with its offset, and
    // the bounds must be fresh: a centred box of width 10 reaches x = 5.
    box->setDimension(Dimension::Width, 10);
    EXPECT_EQ(mesh.subMeshes()[0].uvOffset(), glm::vec2(0.3f, 0.7f));
    EXPECT_EQ(mesh.bounds().max().x, 5);
}

TEST(MeshTest, CloneSharesGeometryAndMaterialButNotListeners)
{
    auto mesh = std::make_shared<Mesh>(std::make_shared<BoxGeometry>(), std::make_shared<ColorMaterial>());
    mesh->setCastsShadows(false);
    mesh->subMeshes()[0].setUvScale({4, 4});
    mesh->addPointerListener(PointerEventType::Click, [](const PointerEvent&) {});
    auto copy = std::dynamic_pointer_cast<Mesh>(mesh->clone());
    // Stops here if the clone is not a Mesh, since the lines below dereference the cast result.
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->geometry(), mesh->geometry());
    EXPECT_EQ(copy->material(), mesh->material());
    EXPECT_FALSE(copy->castsShadows());
    EXPECT_EQ(copy->subMeshes()[0].uvScale(), glm::vec2(4, 4));
    EXPECT_FALSE(copy->hasPointerListener(PointerEventType::Click));
}

TEST(MeshTest, RemovedListenerIsNotCalledAndOthersStay)
{
    Mesh mesh;
    int first = 0, second = 0;
    PointerListenerId secondId = 0;
    // The listener reads secondId by reference because the second listener is registered later. By
    // the time of the first dispatch it holds the real id.
    mesh.addPointerListener(PointerEventType::Click, [&](const PointerEvent&) {
        ++first;
        mesh.removePointerListener(secondId);  // removed before its turn this round
    });
    secondId = mesh.addPointerListener(PointerEventType::Click, [&](const PointerEvent&) { ++second; });
    PointerEvent e;
    e.type = PointerEventType::Click;
    mesh.dispatchPointerEvent(e);
    // The second round removes an id that is already gone, which must do no harm: first reaches 2
    // and second stays 0.
    mesh.dispatchPointerEvent(e);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
    e.type = PointerEventType::MouseOver;
    mesh.dispatchPointerEvent(e);
    EXPECT_EQ(first, 2);
}

TEST(MaterialTest, SettersClampAndIgnoreNonFinite)
{
    ColorMaterial m(0x123456);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m.setAlpha(1.7f);
    EXPECT_EQ(m.alpha(), 1);
    // Clamps to 0, and an alpha below 1 is enough to ask for blending.
    m.setAlpha(-3);
    EXPECT_EQ(m.alpha(), 0);
    EXPECT_TRUE(m.requiresBlending());
    // NaN is ignored rather than clamped, so the 0 set above stays.
    m.setAlpha(nan);
    EXPECT_EQ(m.alpha(), 0);
    m.setAlphaThreshold(2);
    EXPECT_EQ(m.alphaThreshold(), 1);
    m.setGloss(nan);
    // 50 is the gloss the material starts with, untouched by the NaN.
    EXPECT_EQ(m.gloss(), 50);
    // Only the low 24 bits are colour, so the top byte must not show up in color().
    m.setColor(0xFF123456);
    EXPECT_EQ(m.color(), 0x123456u);
}

TEST(MaterialTest, DefaultMaterialIsOneSharedChecker)
{
    // Compares pointers: two calls must hand out the same object, not equal copies.
    EXPECT_EQ(DefaultMaterial::material(), DefaultMaterial::material());
    EXPECT_EQ(DefaultMaterial::material()->texture(), DefaultMaterial::texture());
    EXPECT_EQ(DefaultMaterial::texture()->width(), 8);
    EXPECT_FALSE(DefaultMaterial::texture()->hasTransparency());
}

TEST(TextureTest, TakesAPictureAndRefusesAnEmptyOne)
{
    torvane::raster::Picture picture(3, 2, {10, 20, 30, 255});
    auto t = Texture::create(picture);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 3);
    // Pixels take four bytes each, so index 4 is the red byte of the second pixel.
    EXPECT_EQ(t->pixels()[4], 10);
    EXPECT_FALSE(Texture::create(torvane::raster::Picture()));
}

TEST(TextureTest, RefusesSizesThatDoNotMatchThePixels)
{
    EXPECT_FALSE(Texture::create(0, 1, {}));
    // A 2 x 2 texture needs 2 * 2 * 4 = 16 bytes, so 15 is one short.
    EXPECT_FALSE(Texture::create(2, 2, std::vector<std::uint8_t>(15)));
    // The byte count matches the size here, which leaves the side limit as the only reason to
    // refuse.
    EXPECT_FALSE(Texture::create(Texture::kMaxSide + 1, 1, std::vector<std::uint8_t>((Texture::kMaxSide + 1) * 4)));
    auto t = Texture::create(1, 1, {1, 2, 3, 128});
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->hasTransparency());
    const auto v = t->version();
    // A refused update must leave the version alone, while the accepted one below raises it, so a
    // version change tells a reader that the pixels were replaced.
    EXPECT_FALSE(t->setPixels(1, 1, {}));
    EXPECT_EQ(t->version(), v);
    EXPECT_TRUE(t->setPixels(1, 1, {1, 2, 3, 255}));
    EXPECT_GT(t->version(), v);
}

TEST(MeshMergeTest, OneSubMeshPerMaterialInTheContainersSpace)
{
    auto red = std::make_shared<ColorMaterial>(0xFF0000);
    auto blue = std::make_shared<ColorMaterial>(0x0000FF);
    auto container = std::make_shared<Node>();
    container->setPosition({1000, 0, 0});  // the container's own place is not baked in
    auto a = std::make_shared<Mesh>(std::make_shared<BoxGeometry>(10, 10, 10), red);
    auto b = std::make_shared<Mesh>(std::make_shared<BoxGeometry>(10, 10, 10), red);
    auto c = std::make_shared<Mesh>(std::make_shared<PlaneGeometry>(10, 10), blue);
    b->setPosition({100, 0, 0});
    auto group = std::make_shared<Node>();
    group->setPosition({0, 50, 0});
    group->addChild(c);
    container->addChild(a);
    container->addChild(b);
    container->addChild(group);

    auto merged = MeshMerge::merge(*container, MergeSources::Keep);
    ASSERT_EQ(merged->subMeshes().size(), 2u);
    EXPECT_EQ(merged->materialOf(merged->subMeshes()[0]), red);
    EXPECT_EQ(merged->materialOf(merged->subMeshes()[1]), blue);
    // Both red boxes share one sub-mesh: 2 boxes * 6 faces * 2 triangles = 24.
    EXPECT_EQ(merged->subMeshes()[0].subGeometry()->triangleCount(), 24u);
    EXPECT_EQ(merged->subMeshes()[1].subGeometry()->triangleCount(), 2u);
    EXPECT_EQ(merged->geometry()->bounds().min(), glm::vec3(-5, -5, -5));
    // Box b spans x 95 to 105 and sets the largest x. The plane lies flat at y = 50 through its
    // group's offset and sets the largest y. The 1000 of the container is absent here and appears
    // as the merged mesh's position instead.
    EXPECT_EQ(merged->geometry()->bounds().max(), glm::vec3(105, 50, 5));
    EXPECT_EQ(merged->position(), glm::vec3(1000, 0, 0));
    EXPECT_EQ(container->numChildren(), 3u);
    EXPECT_EQ(a->parent(), container.get());
}

TEST(MeshMergeTest, ReleasedSourcesLeaveTheTree)
{
    auto container = std::make_shared<Node>();
    auto a = std::make_shared<Mesh>(std::make_shared<BoxGeometry>());
    auto inner = std::make_shared<Mesh>(std::make_shared<BoxGeometry>());
    // A mesh under a mesh: the merge has to go down through a to find it, giving 12 + 12
    // triangles.
    a->addChild(inner);
    container->addChild(a);
    auto merged = MeshMerge::merge(*container, MergeSources::Release);
    EXPECT_EQ(merged->geometry()->triangleCount(), 24u);
    EXPECT_EQ(container->numChildren(), 0u);
    // Release takes the nested mesh off its parent too, not just the container's direct children.
    EXPECT_EQ(inner->parent(), nullptr);
    // The test still holds a, so this shows that the geometry was emptied and not merely dropped.
    EXPECT_EQ(a->geometry()->vertexCount(), 0u);
}

TEST(MeshMergeTest, EmptyContainerGivesAnEmptyMesh)
{
    Node container;
    // With nothing to merge the result is still a mesh that can be used, not a null pointer.
    auto merged = MeshMerge::merge(container);
    EXPECT_TRUE(merged->subMeshes().empty());
    EXPECT_TRUE(merged->bounds().empty());
}
