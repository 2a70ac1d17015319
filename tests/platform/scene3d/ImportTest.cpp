/*
 * Runs the in-memory fixtures through ModelImporter::import() and checks what comes out: geometry,
 * bounds, skeleton, skin and animation. The animation tests import mesh and clip separately and
 * join them through a SkeletonAnimationSet and a SkeletonAnimator, which must be bound to the
 * meshes before its clock can move them. They switch the mesh to CPU skinning first, because they
 * read the pose from vertex positions. The last test feeds in damaged input, where ImportError is
 * the one exception allowed out.
 */
#include "platform/scene3d/import/ModelImporter.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/scene3d/import/ImportError.hpp"
#include "platform/scene3d/import/SkeletonAnimationSet.hpp"
#include "platform/scene3d/import/SkeletonAnimator.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"
#include "platform/scene3d/ImportFixtures.hpp"

namespace torvane::scene3d {
namespace {

using testing::bytesOf;

// The ASSERT leaves only this helper, which keeps min() and max() of an empty box from being
// compared; the calling test carries on.
void expectBounds(const Bounds& b, glm::vec3 min, glm::vec3 max)
{
    ASSERT_FALSE(b.empty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.min()[i], min[i], 1e-4) << "axis " << i;
        EXPECT_NEAR(b.max()[i], max[i], 1e-4) << "axis " << i;
    }
}

TEST(ImportTest, ObjPartsArriveAsMeshesWithTheirVerticesAndBounds)
{
    const auto bytes = bytesOf(testing::objQuadAndTriangle());
    // The extension is given in capitals here and in small letters in the next test, so both
    // spellings have to work.
    ImportedModel model = ModelImporter::import(bytes, "OBJ");
    ASSERT_EQ(model.meshes.size(), 2u);
    EXPECT_EQ(model.meshes[0]->geometry()->vertexCount(), 4u);
    EXPECT_EQ(model.meshes[0]->geometry()->triangleCount(), 2u);
    EXPECT_EQ(model.meshes[1]->geometry()->vertexCount(), 3u);
    // The file is right-handed: z = 2 lands at z = -2 in the scene.
    expectBounds(model.meshes[0]->bounds(), {0, 0, -2}, {1, 1, -2});
    expectBounds(model.meshes[1]->bounds(), {5, 0, 0}, {6, 3, 0});
    EXPECT_FALSE(model.skeleton);
}

TEST(ImportTest, MirroredFacesStillFaceTheirNormals)
{
    const auto bytes = bytesOf(testing::objQuadAndTriangle());
    ImportedModel model = ModelImporter::import(bytes, "obj");
    const auto& sub = *model.meshes[0]->geometry()->subGeometries()[0];
    const auto& idx = sub.indices();
    const glm::vec3 a = sub.vertex(idx[0]), b = sub.vertex(idx[1]), c = sub.vertex(idx[2]);
    // Mirroring an axis reverses the winding as seen from the normal's side. The cross product of
    // the edges, taken in index order, shows which side the winding faces: its dot product with
    // the stored normal is 1 when they agree and -1 when the triangle is inside out.
    const glm::vec3 faceNormal = glm::normalize(glm::cross(b - a, c - a));
    const glm::vec3 n(sub.normals()[idx[0] * 3], sub.normals()[idx[0] * 3 + 1], sub.normals()[idx[0] * 3 + 2]);
    EXPECT_GT(glm::dot(faceNormal, n), 0.99f);
}

TEST(ImportTest, ThreeDsTriangleArrivesWithItsBounds)
{
    ImportedModel model = ModelImporter::import(testing::threeDsTriangle(), "3ds");
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0]->geometry()->vertexCount(), 3u);
    EXPECT_EQ(model.meshes[0]->geometry()->triangleCount(), 1u);
    const Bounds b = model.meshes[0]->bounds();
    EXPECT_NEAR(b.size().x, 4, 1e-4);
    EXPECT_NEAR(glm::length(b.size()), 5, 1e-4);  // 4 by 3, whichever axis is up
}

TEST(ImportTest, Md5MeshCarriesItsSkeletonAndSkin)
{
    ImportedModel model = ModelImporter::import(bytesOf(testing::md5Mesh()), "md5mesh");
    ASSERT_TRUE(model.skeleton);
    ASSERT_EQ(model.skeleton->numJoints(), 2u);
    EXPECT_EQ(model.skeleton->joints()[1].parent, 0);
    ASSERT_EQ(model.meshes.size(), 1u);
    auto skinned = std::dynamic_pointer_cast<SkinnedMesh>(model.meshes[0]);
    ASSERT_TRUE(skinned);
    EXPECT_EQ(skinned->geometry()->vertexCount(), 3u);
    // Joints lie along the file's Z, which is up once the file's axes are turned to the scene's.
    const glm::vec3 size = skinned->bounds().size();
    // The vertices span 10 along X and 10 along the joints, so the diagonal is the root of 100 +
    // 100. A length is the same whichever way the axes are turned.
    EXPECT_NEAR(glm::length(size), std::sqrt(200.0f), 1e-3);
}

TEST(ImportTest, Md5AnimationPlaysAndMovesAJointOnTheClock)
{
    ImportedModel mesh = ModelImporter::import(bytesOf(testing::md5Mesh()), "md5mesh");
    ImportedModel anim = ModelImporter::import(bytesOf(testing::md5Anim()), "md5anim");
    ASSERT_EQ(anim.animations.size(), 1u);
    EXPECT_TRUE(anim.meshes.empty());
    // Two frames at one a second have one interval between them, hence 1000 ms and not 2000.
    EXPECT_NEAR(anim.animations[0]->durationMs(), 1000, 1e-6);

    // The live geometry follows the pose only when the CPU skins; the GPU path is checked on pixels.
    std::dynamic_pointer_cast<SkinnedMesh>(mesh.meshes[0])->setSkinning(SkinnedMesh::Skinning::Cpu);
    auto set = std::make_shared<SkeletonAnimationSet>();
    set->addAnimation("walk", anim.animations[0]);
    auto root = std::make_shared<Node>();
    root->addChild(mesh.meshes[0]);
    SkeletonAnimator animator(set, mesh.skeleton);
    animator.bind(*root);
    // Nothing has been started yet, so there is no position to update, and an unknown name is
    // refused.
    EXPECT_FALSE(animator.updatePosition());
    EXPECT_FALSE(animator.play("run"));

    const auto& sub = *mesh.meshes[0]->geometry()->subGeometries()[0];
    std::vector<glm::vec3> bind;
    for (std::size_t v = 0; v < sub.vertexCount(); ++v) bind.push_back(sub.vertex(v));
    // Column 3 of a joint's matrix is its translation; index 1 is "tip".
    const glm::vec3 tipBind = animator.globalPose()[1][3];

    ASSERT_TRUE(animator.play("walk"));
    // The first update gives the clock its starting point; later calls pass absolute times, and
    // the difference is what moves the animation.
    animator.update(0);
    animator.update(500);  // half-way: the tip joint has travelled 5
    EXPECT_NEAR(glm::distance(glm::vec3(animator.globalPose()[1][3]), tipBind), 5, 1e-3);

    int moved = 0;
    for (std::size_t v = 0; v < sub.vertexCount(); ++v) {
        const float d = glm::distance(sub.vertex(v), bind[v]);
        if (d > 1e-3) {
            ++moved;
            // The moving vertex hangs on the tip with its full weight, so it travels exactly as
            // far as the joint.
            EXPECT_NEAR(d, 5, 1e-3);
        }
    }
    EXPECT_EQ(moved, 1);  // only the vertex on the tip

    animator.stop();
    // The pose holds at 500 ms while stopped, but the clock still takes note of 900.
    animator.update(900);
    EXPECT_NEAR(glm::distance(glm::vec3(animator.globalPose()[1][3]), tipBind), 5, 1e-3);

    animator.setPlaybackSpeed(2);
    animator.play("walk");
    // Playing the same clip again goes on from 500 and does not restart. Only the 100 ms since the
    // update at 900 count, doubled by the speed: 500 + 200 = 700.
    animator.update(1000);  // 100 ms at double speed
    EXPECT_NEAR(animator.animationTimeMs(), 700, 1e-6);
}

TEST(ImportTest, CopiesOfASkinnedMeshAnimateApart)
{
    ImportedModel mesh = ModelImporter::import(bytesOf(testing::md5Mesh()), "md5mesh");
    ImportedModel anim = ModelImporter::import(bytesOf(testing::md5Anim()), "md5anim");
    auto set = std::make_shared<SkeletonAnimationSet>();
    set->addAnimation("walk", anim.animations[0]);
    // Set before the clone is taken. With GPU skinning the live positions would stay at the bind
    // pose, and the check that the original moved would fail.
    std::dynamic_pointer_cast<SkinnedMesh>(mesh.meshes[0])->setSkinning(SkinnedMesh::Skinning::Cpu);
    auto copy = std::dynamic_pointer_cast<Mesh>(mesh.meshes[0]->clone());
    ASSERT_TRUE(std::dynamic_pointer_cast<SkinnedMesh>(copy));
    const auto bind = copy->geometry()->subGeometries()[0]->positions();

    SkeletonAnimator animator(set, mesh.skeleton);
    animator.bind(*mesh.meshes[0]);
    animator.play("walk");
    animator.update(0);
    animator.update(500);
    EXPECT_NE(mesh.meshes[0]->geometry()->subGeometries()[0]->positions(), bind);
    // Only the original was bound, so the copy stays still as long as the two do not share vertex
    // data.
    EXPECT_EQ(copy->geometry()->subGeometries()[0]->positions(), bind);
}

TEST(ImportTest, DamagedAndEmptyFilesEndInAnImportError)
{
    // The cut falls inside the line of the second joint, so the list ends before the count of 2 is
    // met.
    std::string md5Cut = testing::md5Mesh().substr(0, 120);
    auto threeDs = testing::threeDsTriangle();
    // Of 98 bytes, 30 remain: the chunk headers are whole, but the data stops within the object's
    // name.
    std::vector<std::uint8_t> threeDsCut(threeDs.begin(), threeDs.begin() + 30);
    std::vector<std::uint8_t> threeDsLying = threeDs;
    // Bytes 2 to 5 are the length, low byte first, so 98 turns into 0x7F0000FF.
    threeDsLying[2] = 0xFF;  // main chunk claims far more than the file holds
    threeDsLying[5] = 0x7F;
    // Ends in the first line of the bounds, before the base frame and the frames.
    std::string animCut = testing::md5Anim().substr(0, 150);
    const struct {
        std::vector<std::uint8_t> bytes;
        std::string ext;
    } cases[] = {
        {{}, "obj"},
        {{}, "3ds"},
        {{}, "md5mesh"},
        {{}, "md5anim"},
        {bytesOf("# nothing but a comment\n"), "obj"},
        {bytesOf("f 1 2 3\nv 1\n"), "obj"},
        {bytesOf("\x01\x02garbage"), "3ds"},
        {threeDsCut, "3ds"},
        {threeDsLying, "3ds"},
        {bytesOf(md5Cut), "md5mesh"},
        {bytesOf("MD5Version 10\nnumJoints 99999999\n"), "md5mesh"},
        {bytesOf(animCut), "md5anim"},
        {bytesOf(testing::objQuadAndTriangle()), "awd"},
    };
    for (const auto& c : cases) {
        // Either outcome passes here, a usable model or an ImportError. Any other exception
        // escapes the catch and fails the test.
        try {
            ImportedModel model = ModelImporter::import(c.bytes, c.ext);
            // A damaged file that still yields something must yield sound geometry.
            for (const auto& m : model.meshes) EXPECT_GT(m->geometry()->triangleCount(), 0u) << c.ext;
        } catch (const ImportError&) {
        }
    }
    // For these inputs a partial result is not enough: they have to throw.
    EXPECT_THROW(ModelImporter::import(std::vector<std::uint8_t>{}, "obj"), ImportError);
    EXPECT_THROW(ModelImporter::import(bytesOf("# nothing\n"), "obj"), ImportError);
    EXPECT_THROW(ModelImporter::import(bytesOf("x"), "awd"), ImportError);
    EXPECT_THROW(ModelImporter::import(bytesOf(md5Cut), "md5mesh"), ImportError);
    EXPECT_THROW(ModelImporter::import(bytesOf(animCut), "md5anim"), ImportError);
    EXPECT_THROW(ModelImporter::import(threeDsCut, "3ds"), ImportError);
}

}  // namespace
}  // namespace torvane::scene3d
