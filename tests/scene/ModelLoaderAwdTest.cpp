/*
 * AWD bytes built in memory are fed to the model loader for both outcomes: a whole skinned
 * triangle becomes a mesh whose animation moves its vertices, and a damaged copy ends in one error
 * with no children. Both tests load through one helper that hooks up a report, hands over the
 * bytes and steps the rig.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene3d/AwdFixture.hpp"
#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"
#include "scene/LoaderTestRig.hpp"
#include "scene/ModelLoader.hpp"

namespace torvane {
namespace {

using Bytes = testing::AwdFixture::Bytes;

// Completions are counted and errors collected, so a second report of either kind would show.
struct Report {
    int completions = 0;
    std::vector<std::string> errors;
};

// The callbacks keep a reference to `report`, which must therefore outlive them. The outcome is in
// after one step of 1 ms.
std::shared_ptr<ModelLoader> loadAwd(testing::LoaderTestRig& rig, Bytes bytes, Report& report)
{
    auto loader = ModelLoader::create(rig.stage, nullptr);
    loader->onComplete = [&report] { ++report.completions; };
    loader->onError = [&report](const std::string& text) { report.errors.push_back(text); };
    loader->loadData(std::move(bytes), "AWD");
    rig.run(1);
    return loader;
}

TEST(ModelLoaderAwdTest, SkinnedFileLoadsIntoMeshesWithItsAnimation)
{
    testing::LoaderTestRig rig;
    Report report;
    auto loader = loadAwd(rig, testing::AwdFixture::skinnedTriangle().file(), report);
    ASSERT_EQ(report.completions, 1);
    ASSERT_EQ(loader->meshes().size(), 1u);
    const auto& mesh = *loader->meshes()[0];
    EXPECT_EQ(mesh.geometry()->vertexCount(), 3u);
    EXPECT_EQ(mesh.geometry()->bounds().max(), glm::vec3(4, 3, 0));

    auto skinned = std::dynamic_pointer_cast<scene3d::SkinnedMesh>(loader->meshes()[0]);
    ASSERT_TRUE(skinned);
    skinned->setSkinning(scene3d::SkinnedMesh::Skinning::Cpu);  // the pose lands in the live geometry
    loader->Init();
    ASSERT_TRUE(loader->animationController());
    auto animator = loader->meshAnimator();
    EXPECT_EQ(animator->stateNames(), std::vector<std::string>{"wave"});
    animator->play("wave");
    // The times are absolute: 0 fixes the start and 500 puts the pose half a second in.
    loader->animationController()->update(0);
    loader->animationController()->update(500);
    EXPECT_NEAR(mesh.geometry()->subGeometries()[0]->vertex(0).y, 10.0f, 1e-4);
}

TEST(ModelLoaderAwdTest, DamagedFileTakesTheErrorRoadOnce)
{
    struct Case {
        const char* name;
        std::size_t cut;      // bytes taken off the end
        std::size_t patchAt;  // byte changed, 0 for none
        std::uint8_t value;
    };
    // Offsets into the skinned triangle: the first block's length, the geometry's sub-count
    // and its first triangle index.
    const Case cases[] = {
        {"truncated", 9, 0, 0},
        {"block length past the end", 0, 12 + 10, 0x40},
        {"sub-geometry count past the end", 0, 12 + 11 + 25 + 11 + 10 + 1, 0x30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LoaderTestRig rig;
        Bytes bytes = testing::AwdFixture::skinnedTriangle().file();
        // The cut comes before the patch, and `at` throws if the offset lies outside what is left.
        bytes.resize(bytes.size() - c.cut);
        if (c.patchAt) bytes.at(c.patchAt) = c.value;
        Report report;
        auto loader = loadAwd(rig, bytes, report);
        // Runs on long after the failure to show that no second report follows.
        rig.run(30000);
        EXPECT_EQ(report.completions, 0);
        ASSERT_EQ(report.errors.size(), 1u);
        // `rfind` from position 0 yields 0 just when the text starts with this prefix.
        EXPECT_EQ(report.errors[0].rfind("Error while parsing model: ", 0), 0u) << report.errors[0];
        EXPECT_EQ(loader->numChildren(), 0u);
    }
}

}  // namespace
}  // namespace torvane
