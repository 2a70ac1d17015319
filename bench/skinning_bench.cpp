// What a frame's pose costs the CPU for one skinned mesh: with GPU skinning the animator only
// hands over joint matrices; on the CPU it rewrites every vertex.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/import/SkeletonAnimator.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"

using namespace torvane::scene3d;

namespace {

// One skinned box with the animator bound to it; makeColumn fills both, and pose drives the
// animator and reads the matrices back from the mesh.
struct Column {
    std::shared_ptr<SkinnedMesh> mesh;
    std::shared_ptr<SkeletonAnimator> animator;
};

// Builds the skin from the box's own vertices, then a chain of joints, and binds the animator to
// the mesh last, once both exist. jointCount must be at least 1, since 0 would wrap jointCount -
// 1.
Column makeColumn(int segments, std::size_t jointCount)
{
    auto geometry = std::make_shared<BoxGeometry>(60, 200, 60, segments, segments, segments);
    const auto& sub = *geometry->subGeometries()[0];
    auto skin = std::make_shared<SkinnedMesh::Skin>();
    skin->bindPositions = sub.positions();
    skin->bindNormals = sub.normals();
    const float step = 200.0f / static_cast<float>(jointCount);
    for (std::size_t v = 0; v < sub.vertexCount(); ++v) {
        // Height above y -100, counted in joint steps. With 24 joints a step is about 8.33, so y
        // 30 gives 15.6: joint 15 weighs 0.4 and joint 16 0.6. At y 100 the 24 is clamped to 23,
        // and both indices name the last joint.
        const float at = std::clamp((sub.positions()[v * 3 + 1] + 100.0f) / step, 0.0f, float(jointCount - 1));
        const auto lower = static_cast<std::uint16_t>(at);
        const auto upper = static_cast<std::uint16_t>(std::min<std::size_t>(lower + 1, jointCount - 1));
        // Four slots per vertex in both arrays; the unused two keep weight 0, so their joint index
        // 0 adds nothing.
        skin->joints.insert(skin->joints.end(), {lower, upper, 0, 0});
        skin->weights.insert(skin->weights.end(), {1 - (at - lower), at - lower, 0, 0});
    }
    auto skeleton = std::make_shared<Skeleton>();
    for (std::size_t j = 0; j < jointCount; ++j) {
        Skeleton::Joint joint;
        joint.name = "j" + std::to_string(j);
        // Joint 0 gets parent -1 and is the root; each later joint hangs from the one before.
        joint.parent = static_cast<int>(j) - 1;
        // The offset is relative to the parent, so only the root carries the -100, and the 0.1
        // radian turns add up along the chain.
        joint.bindLocal = glm::rotate(glm::translate(glm::mat4(1), {0, j == 0 ? -100.0f : step, 0}), 0.1f, {0, 0, 1});
        skeleton->joints().push_back(joint);
    }
    Column c;
    c.mesh = std::make_shared<SkinnedMesh>(geometry, std::vector<std::shared_ptr<const SkinnedMesh::Skin>>{skin});
    c.animator = std::make_shared<SkeletonAnimator>(nullptr, skeleton);
    c.animator->bind(*c.mesh);
    return c;
}

void pose(benchmark::State& state, SkinnedMesh::Skinning skinning)
{
    // Built before the loop, so setup is not timed.
    Column column = makeColumn(static_cast<int>(state.range(0)), 24);
    column.mesh->setSkinning(skinning);
    double t = 0;
    for (auto _ : state) {
        // Each iteration asks for a new time, 16 ms on from the last.
        column.animator->setAnimationTimeMs(t += 16);
        benchmark::DoNotOptimize(column.mesh->jointMatrices().data());
    }
    state.counters["vertices"] = static_cast<double>(column.mesh->geometry()->subGeometries()[0]->vertexCount());
}

void BM_PoseSkinnedOnGpu(benchmark::State& state) { pose(state, SkinnedMesh::Skinning::Gpu); }
void BM_PoseSkinnedOnCpu(benchmark::State& state) { pose(state, SkinnedMesh::Skinning::Cpu); }

}  // namespace

// The argument is the box's segments per axis; both modes take the same two, so their times
// compare pair by pair.
BENCHMARK(BM_PoseSkinnedOnGpu)->Arg(8)->Arg(32);
BENCHMARK(BM_PoseSkinnedOnCpu)->Arg(8)->Arg(32);
BENCHMARK_MAIN();
