/*
 * Compares the GPU and CPU skinning paths on a column of joints. makeColumn() builds the mesh, its
 * weights and a skeleton whose joints are already turned, then binds an animator that has no
 * clips, so setting a time is enough to apply the turned pose. One test renders the straight, GPU
 * and CPU versions and counts differing pixels; the other renders nothing and checks the live
 * geometry on both sides of the joint limit.
 */
#include <cstdlib>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "OffscreenScene.hpp"
#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/DirectionalLight.hpp"
#include "platform/scene3d/import/SkeletonAnimator.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"

using namespace torvane::scene3d;

namespace {

// A tall box on a chain of joints: the root holds the lower half, each joint above bends the
// part it carries by a few degrees, so a pose shows as a visibly curved column.
struct Column {
    std::shared_ptr<SkinnedMesh> mesh;
    std::shared_ptr<SkeletonAnimator> animator;
};

Column makeColumn(std::size_t jointCount, std::shared_ptr<Material> material)
{
    auto geometry = std::make_shared<BoxGeometry>(60, 200, 60, 1, 8, 1);
    const auto& sub = *geometry->subGeometries()[0];
    auto skin = std::make_shared<SkinnedMesh::Skin>();
    skin->bindPositions = sub.positions();
    skin->bindNormals = sub.normals();
    const std::size_t n = sub.vertexCount();
    const float step = 200.0f / static_cast<float>(jointCount);
    for (std::size_t v = 0; v < n; ++v) {
        // Height 0..200 from the bottom; each vertex is shared by the joint below and above it.
        const float h = sub.positions()[v * 3 + 1] + 100.0f;
        // The whole part of the position picks the lower joint, the fraction becomes the upper
        // joint's weight. With 6 joints the step is 33.3, so h = 50 gives 1.5: joints 1 and 2 at
        // half weight each. The top, h = 200, would give 6 and is held at 5, where both indices
        // are 5 and the weights are 1 and 0.
        const float at = std::clamp(h / step, 0.0f, static_cast<float>(jointCount - 1));
        const auto lower = static_cast<std::uint16_t>(std::floor(at));
        const auto upper = static_cast<std::uint16_t>(std::min<std::size_t>(lower + 1, jointCount - 1));
        const float w = at - static_cast<float>(lower);
        skin->joints.insert(skin->joints.end(), {lower, upper, 0, 0});
        skin->weights.insert(skin->weights.end(), {1.0f - w, w, 0.0f, 0.0f});
    }
    auto skeleton = std::make_shared<Skeleton>();
    for (std::size_t j = 0; j < jointCount; ++j) {
        Skeleton::Joint joint;
        joint.name = "j" + std::to_string(j);
        joint.parent = static_cast<int>(j) - 1;
        // Offsets are relative to the parent: the root stands at the foot of the box, y = -100,
        // and each later joint one step above the joint before it.
        const float y = j == 0 ? -100.0f : step;
        const glm::mat4 place = glm::translate(glm::mat4(1.0f), {0, y, 0});
        // Posed: each joint turns a little about Z and X; the bind pose stands straight.
        joint.bindLocal = glm::rotate(glm::rotate(place, glm::radians(8.0f), {0, 0, 1}), glm::radians(3.0f), {1, 0, 0});
        // Undoes the joint's height in the straight column, without the turns above. Joint 3 of 6
        // stands at -100 + 3 * 33.3 = 0, so its matrix shifts by 0. Because the turns are left out
        // here, applying bindLocal bends the mesh.
        joint.inverseBind = glm::translate(glm::mat4(1.0f), {0, 100.0f - step * static_cast<float>(j), 0});
        skeleton->joints().push_back(joint);
    }
    Column c;
    c.mesh = std::make_shared<SkinnedMesh>(geometry, std::vector<std::shared_ptr<const SkinnedMesh::Skin>>{skin},
                                           std::move(material));
    c.animator = std::make_shared<SkeletonAnimator>(nullptr, skeleton);
    c.animator->bind(*c.mesh);
    return c;
}

class GpuSkinningTest : public torvane::scene3d::testing::OffscreenScene {
protected:
    std::shared_ptr<ColorMaterial> litMaterial()
    {
        auto light = std::make_shared<DirectionalLight>(glm::vec3(0.4f, -0.5f, 1));
        light->setAmbient(0.2f);
        auto m = std::make_shared<ColorMaterial>(0xE0C080);
        m->setLightPicker(std::make_shared<LightPicker>(std::vector<std::shared_ptr<Light>>{light}));
        return m;
    }

    // Counts a pixel once when its red, green or blue is off by more than the tolerance; alpha is
    // not compared. The loops run over the size of a, so b must be at least as large.
    static int differingPixels(const torvane::raster::Picture& a, const torvane::raster::Picture& b, int tolerance)
    {
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const auto p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance ||
                    std::abs(p.b - q.b) > tolerance)
                    ++count;
            }
        return count;
    }
};

TEST_F(GpuSkinningTest, GpuAndCpuSkinningShowThePosedSkeletonAlike)
{
    Column column = makeColumn(6, litMaterial());
    column.mesh->setZ(400);
    view->scene()->addChild(column.mesh);

    // Taken before the animator has applied a pose, so the column still stands straight.
    frame({0, 0, 40});
    const auto unposed = shot;

    column.animator->setAnimationTimeMs(0);
    ASSERT_TRUE(column.mesh->skinnedOnGpu());
    frame({0, 0, 40});
    const auto gpu = shot;

    column.mesh->setSkinning(SkinnedMesh::Skinning::Cpu);
    // The pose is applied again after the switch, so that the next frame shows what the CPU path
    // makes of it.
    column.animator->setAnimationTimeMs(0);
    ASSERT_FALSE(column.mesh->skinnedOnGpu());
    frame({0, 0, 40});
    const auto cpu = shot;

    EXPECT_GT(differingPixels(unposed, gpu, 8), 400) << "the pose must show";
    // Edge pixels may round apart; nothing more.
    EXPECT_LE(differingPixels(gpu, cpu, 3), 12);
}

TEST(GpuSkinningLimitTest, SkeletonBeyondTheShaderLimitIsSkinnedOnTheCpu)
{
    // The limit itself must still run on the GPU; one joint more must fall back.
    for (std::size_t joints : {SkinnedMesh::kMaxGpuJoints, SkinnedMesh::kMaxGpuJoints + 1}) {
        Column column = makeColumn(joints, nullptr);
        const auto bind = column.mesh->geometry()->subGeometries()[0]->positions();
        column.animator->setAnimationTimeMs(0);
        const bool gpu = joints <= SkinnedMesh::kMaxGpuJoints;
        EXPECT_EQ(column.mesh->skinnedOnGpu(), gpu) << joints;
        // GPU skinning leaves the live geometry at the bind pose; the CPU rewrites it.
        EXPECT_EQ(column.mesh->geometry()->subGeometries()[0]->positions() == bind, gpu) << joints;
    }
}

}  // namespace
