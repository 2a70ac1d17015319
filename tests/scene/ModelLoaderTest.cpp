#include "scene/ModelLoader.hpp"

#include <gtest/gtest.h>

#include "platform/scene3d/import/SkinnedMesh.hpp"

#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/ImportFixtures.hpp"
#include "scene/LoaderTestRig.hpp"

namespace torvane {
namespace {

using testing::Reply;
using testing::Route;

struct Outcome {
    int completions = 0;
    int errors = 0;
    double reportedAt = -1;
    std::vector<std::string> assets;
};

void watch(ModelLoader& loader, Outcome& out, const testing::LoaderTestRig& rig)
{
    loader.onAssetComplete = [&](ModelLoader::AssetType, const std::string& name) { out.assets.push_back(name); };
    loader.onComplete = [&] {
        ++out.completions;
        out.reportedAt = rig.now();
    };
    loader.onError = [&](const std::string&) {
        ++out.errors;
        out.reportedAt = rig.now();
    };
}

TEST(ModelLoaderTest, AttemptsAndTheOneReportFollowTheServer)
{
    struct Case {
        const char* name;
        Route route;
        std::vector<double> attemptsAt;
        bool completes;
        double reportAt;
    };
    const std::string obj = testing::objQuadAndTriangle();
    const Case cases[] = {
        {"answers", {Reply::Answers, obj, 0}, {0}, true, 0},
        {"404", {Reply::NotFound, "", 0}, {0, 0, 0}, false, 0},
        {"truncated", {Reply::Truncated, obj, 0}, {0, 0, 0}, false, 0},
        // Watched for 10000, 15000 and 20000 ms.
        {"never answers", {Reply::NeverAnswers, "", 0}, {0, 10000, 25000}, false, 45000},
        {"answers slowly", {Reply::AnswersSlowly, obj, 12000}, {0, 10000}, true, 12000},
        // Arrives but is no model: no retry can mend it.
        {"not a model", {Reply::Answers, "f 1 2 3\n", 0}, {0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LoaderTestRig rig;
        rig.server.route("/m.obj", c.route);
        auto loader = ModelLoader::create(rig.stage, &rig.urls);
        Outcome out;
        watch(*loader, out, rig);
        loader->load(rig.server.url("/m.obj"), "obj");
        rig.run(80000);
        const auto times = rig.requestTimes("/m.obj");
        ASSERT_EQ(times.size(), c.attemptsAt.size());
        for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.attemptsAt[i], 100);
        EXPECT_EQ(out.completions + out.errors, 1);
        EXPECT_EQ(out.completions, c.completes ? 1 : 0);
        EXPECT_NEAR(out.reportedAt, c.reportAt, 100);
        EXPECT_EQ(loader->numChildren(), c.completes ? 2u : 0u);
    }
}

struct AnimatedModel {
    std::shared_ptr<ModelLoader> model;
    std::shared_ptr<scene3d::SkeletonAnimationState> walk;
};

AnimatedModel loadAnimated(testing::LoaderTestRig& rig)
{
    auto model = ModelLoader::create(rig.stage, nullptr);
    model->loadData(testing::bytesOf(testing::md5Mesh()), "md5mesh");
    auto anim = ModelLoader::create(rig.stage, nullptr);
    anim->loadData(testing::bytesOf(testing::md5Anim()), "md5anim", "walk");
    rig.run(1);
    // What an animation file brings joins the model's recorded assets before its set-up.
    model->assetLoaded()->animationState["walk"] = anim->assetLoaded()->animationState.at("walk");
    return {model, anim->assetLoaded()->animationState.at("walk")};
}

TEST(ModelLoaderTest, InitSetsUpTheAnimatorOnceWithRootMotionOff)
{
    testing::LoaderTestRig rig;
    auto [model, walk] = loadAnimated(rig);
    model->Init();
    auto animator = model->animationController();
    ASSERT_TRUE(animator);
    EXPECT_FALSE(animator->updatePosition());
    EXPECT_TRUE(model->animationSet()->hasAnimation("walk"));
    model->Init();
    EXPECT_EQ(model->animationController(), animator);

    auto plain = ModelLoader::create(rig.stage, nullptr);
    plain->loadData(testing::bytesOf(testing::objQuadAndTriangle()), "obj");
    rig.run(1);
    plain->Init();
    EXPECT_FALSE(plain->animationController());
}

TEST(ModelLoaderTest, CopiesShareTheFileButPlayApart)
{
    testing::LoaderTestRig rig;
    auto [model, walk] = loadAnimated(rig);
    model->Init();
    auto copy = model->Clone();
    EXPECT_EQ(copy->assetLoaded(), model->assetLoaded());
    ASSERT_TRUE(copy->animationController());
    EXPECT_NE(copy->animationController(), model->animationController());

    // Skinned on the CPU, so each copy's pose shows in its own live geometry.
    for (const auto& loaded : {model, copy}) {
        for (const auto& mesh : loaded->meshes()) {
            if (auto skinned = std::dynamic_pointer_cast<scene3d::SkinnedMesh>(mesh)) {
                skinned->setSkinning(scene3d::SkinnedMesh::Skinning::Cpu);
            }
        }
    }
    const auto bind = copy->meshes()[0]->geometry()->subGeometries()[0]->positions();
    model->animationController()->play("walk");
    model->animationController()->update(0);
    model->animationController()->update(500);
    EXPECT_NE(model->meshes()[0]->geometry()->subGeometries()[0]->positions(), bind);
    EXPECT_EQ(copy->meshes()[0]->geometry()->subGeometries()[0]->positions(), bind);
    EXPECT_FALSE(copy->animationController()->isPlaying());
}

TEST(ModelLoaderTest, MeshAnimatorPlaysStatesFromTheirFirstFrame)
{
    testing::LoaderTestRig rig;
    auto [model, walk] = loadAnimated(rig);
    EXPECT_FALSE(model->meshAnimator());
    model->Init();
    auto animator = model->meshAnimator();
    ASSERT_TRUE(animator);
    EXPECT_TRUE(animator->hasState("walk"));
    auto skeleton = model->animationController();
    animator->play("walk");
    skeleton->update(0);
    skeleton->update(400);
    EXPECT_NEAR(skeleton->animationTimeMs(), 400, 1e-6);
    animator->play("walk");  // again: back to the start
    EXPECT_NEAR(skeleton->animationTimeMs(), 0, 1e-6);
    animator->setPlaybackSpeed(0.5);
    skeleton->update(600);
    EXPECT_NEAR(skeleton->animationTimeMs(), 100, 1e-6);
    animator->setRootMotion(true);
    EXPECT_TRUE(skeleton->updatePosition());
    animator->stop();
    EXPECT_FALSE(skeleton->isPlaying());
}

TEST(ModelLoaderTest, MaterialReachesMeshesAtEveryDepth)
{
    testing::LoaderTestRig rig;
    auto model = ModelLoader::create(rig.stage, nullptr);
    auto nested = std::make_shared<scene3d::Node>();
    auto deep = std::make_shared<scene3d::Mesh>();
    nested->addChild(deep);
    model->addChild(nested);
    model->addChild(std::make_shared<scene3d::Mesh>());
    auto red = std::make_shared<scene3d::ColorMaterial>(0xFF0000);
    model->setMaterial(red);
    ASSERT_EQ(model->meshes().size(), 2u);
    for (const auto& mesh : model->meshes()) EXPECT_EQ(mesh->material(), red);
}

TEST(ModelLoaderTest, DataLoadThatDoesNotParseFailsOnceWithoutRetry)
{
    testing::LoaderTestRig rig;
    for (const char* ext : {"obj", "3ds", "md5mesh", "md5anim", "awd"}) {
        SCOPED_TRACE(ext);
        auto loader = ModelLoader::create(rig.stage, nullptr);
        Outcome out;
        watch(*loader, out, rig);
        loader->loadData({}, ext);
        rig.run(30000);
        EXPECT_EQ(out.errors, 1);
        EXPECT_EQ(out.completions, 0);
    }
}

}  // namespace
}  // namespace torvane
