/*
 * The model loader is tested from request to playback. URL loads run against the loopback server
 * on the manual clock to pin down when attempts are made and when the single report comes; the
 * other tests pass bytes in directly or attach meshes by hand, and then check animator set-up,
 * cloning, playback and the settings that spread to nested meshes. A load needs the rig to run
 * before its results can be read, and Init has to follow before there is an animator.
 */
#include "scene/ModelLoader.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/scene3d/import/SkinnedMesh.hpp"

#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/LightPicker.hpp"
#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/ImportFixtures.hpp"
#include "scene/LoaderTestRig.hpp"

namespace torvane {
namespace {

using testing::Reply;
using testing::Route;

// `reportedAt` stays at -1 until a report comes, which is what a row expecting no report compares
// with. Counts, not flags, so that a double report shows.
struct Outcome {
    int completions = 0;
    int errors = 0;
    double reportedAt = -1;
    std::vector<std::string> assets;
};

// The callbacks refer to `out` and `rig`, so both must outlive the loader's use of them. A later
// report overwrites the time of an earlier one.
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
    // A refused or truncated reply is tried again at once, so its three attempts share time 0.
    // Silence is waited out instead: the second attempt comes at 10000, the third at 10000 + 15000
    // = 25000, and the last watch ends at 45000. With a delay of 12000 the second attempt is
    // already out when the first one's answer completes the load.
    struct Case {
        const char* name;
        Route route;
        std::vector<double> attemptsAt;
        int reports;
        bool completes;
        double reportAt;
    };
    const std::string obj = testing::objQuadAndTriangle();
    const Case cases[] = {
        {"answers", {Reply::Answers, obj, 0}, {0}, 1, true, 0},
        {"404", {Reply::NotFound, "", 0}, {0, 0, 0}, 1, false, 0},
        {"truncated", {Reply::Truncated, obj, 0}, {0, 0, 0}, 1, false, 0},
        // Watched for 10000, 15000 and 20000 ms; then the load is stalled, and waits on.
        {"never answers", {Reply::NeverAnswers, "", 0}, {0, 10000, 25000}, 0, false, -1},
        {"answers slowly", {Reply::AnswersSlowly, obj, 12000}, {0, 10000}, 1, true, 12000},
        // The first attempt answers after the last watch ran out: its answer decides.
        {"answers after every watch", {Reply::AnswersSlowly, obj, 60000}, {0, 10000, 25000}, 1, true, 60000},
        // Arrives but is no model: no retry can mend it.
        {"not a model", {Reply::Answers, "f 1 2 3\n", 0}, {0}, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LoaderTestRig rig;
        rig.server.route("/m.obj", c.route);
        auto loader = ModelLoader::create(rig.stage, &rig.urls);
        Outcome out;
        watch(*loader, out, rig);
        loader->load(rig.server.url("/m.obj"), "obj");
        // Runs past the latest report at 60000, and past 70000, when the second attempt of that
        // row would have its own answer due, so that a second report would be counted.
        rig.run(80000);
        const auto times = rig.requestTimes("/m.obj");
        ASSERT_EQ(times.size(), c.attemptsAt.size());
        for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.attemptsAt[i], 100);
        EXPECT_EQ(out.completions + out.errors, c.reports);
        EXPECT_EQ(out.completions, c.completes ? 1 : 0);
        EXPECT_NEAR(out.reportedAt, c.reportAt, 100);
        EXPECT_EQ(loader->numChildren(), c.completes ? 2u : 0u);
        // Three attempts with the second later than 0 means that the watches ran out, as opposed
        // to three immediate failures. The flag is expected to stay set even when a late answer
        // completes the load.
        EXPECT_EQ(loader->stalled(), c.attemptsAt.size() == 3 && c.attemptsAt[1] > 0);
    }
}

struct AnimatedModel {
    std::shared_ptr<ModelLoader> model;
    std::shared_ptr<scene3d::SkeletonAnimationState> walk;
};

// Both loads are started before the single step that finishes them. `at` throws if the animation
// did not arrive, and Init is left to the caller, since the state must be among the model's assets
// by then.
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
    // A second Init must keep the same animator, or anything holding the first one would drive a
    // controller that the model no longer uses.
    model->Init();
    EXPECT_EQ(model->animationController(), animator);

    // A model without a skeleton goes through Init as well and simply ends up with no controller.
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
    // `auto` makes this a copy of the positions, so it still holds the unposed vertices after the
    // model has moved. The copy is compared with it too, since it must not follow the model's
    // pose.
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
    // There is no mesh animator until Init has set up the animation.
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
    // The clock goes from 400 to 600, and at half speed those 200 ms advance the animation by 100.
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
    // A plain node between the model and the mesh, so the material has to travel down through a
    // child that cannot wear one.
    auto nested = std::make_shared<scene3d::Node>();
    auto deep = std::make_shared<scene3d::Mesh>();
    nested->addChild(deep);
    model->addChild(nested);
    model->addChild(std::make_shared<scene3d::Mesh>());
    auto red = std::make_shared<scene3d::ColorMaterial>(0xFF0000);
    model->setMaterial(red);
    // Without the right count the loop below could pass by visiting nothing.
    ASSERT_EQ(model->meshes().size(), 2u);
    for (const auto& mesh : model->meshes()) EXPECT_EQ(mesh->material(), red);
}

// A part of two sub-geometries, the second wearing a material of its own.
std::shared_ptr<scene3d::Mesh> twoPartMesh(const std::shared_ptr<scene3d::Material>& own)
{
    auto geometry = std::make_shared<scene3d::Geometry>();
    for (int i = 0; i < 2; ++i) {
        auto sub = std::make_shared<scene3d::SubGeometry>();
        // A triangle in the z = 0 plane whose file normals point along +X, not out of the face.
        sub->assign({0, 0, 0, 0, 1, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 1, 0}, {0, 1, 2});
        geometry->addSubGeometry(sub);
    }
    auto mesh = std::make_shared<scene3d::Mesh>(geometry, std::make_shared<scene3d::ColorMaterial>(0x00FF00));
    // The first sub-mesh keeps using the mesh's material, so a setter has to reach two different
    // materials. Null will do for a test that does not look at them.
    mesh->subMeshes()[1].setMaterial(own);
    return mesh;
}

TEST(ModelLoaderTest, LightsSidesAndSmoothingReachEverySubMeshMaterial)
{
    testing::LoaderTestRig rig;
    auto model = ModelLoader::create(rig.stage, nullptr);
    auto own = std::make_shared<scene3d::ColorMaterial>(0xFF0000);
    auto part = twoPartMesh(own);
    auto nested = std::make_shared<scene3d::Node>();
    nested->addChild(part);
    model->addChild(nested);
    // The picker needs no lights, because the test just checks that the same object arrives.
    auto picker = std::make_shared<scene3d::LightPicker>(std::vector<std::shared_ptr<scene3d::Light>>{});
    model->setLightPicker(picker);
    model->setBothSides(true);
    model->setSmooth(false);
    for (const std::shared_ptr<scene3d::Material>& material :
         {part->material(), std::shared_ptr<scene3d::Material>(own)}) {
        EXPECT_EQ(material->lightPicker(), picker);
        EXPECT_TRUE(material->bothSides());
        EXPECT_FALSE(material->smooth());
    }
    // Blending is turned on for one material alone, which lets the next call tell them apart: it
    // switches both sides off there and leaves the other at the true set earlier.
    own->setAlphaBlending(true);
    model->setAutoBothSides(false);
    EXPECT_FALSE(own->bothSides());
    EXPECT_TRUE(part->material()->bothSides());  // no blending: left as it was
}

TEST(ModelLoaderTest, AutoNormalsOffKeepsTheFilesNormalsThroughVertexChanges)
{
    testing::LoaderTestRig rig;
    auto model = ModelLoader::create(rig.stage, nullptr);
    auto part = twoPartMesh(nullptr);
    model->addChild(part);
    const auto& sub = part->geometry()->subGeometries()[0];
    // The same triangle moved by 5 along z. Its true normal lies along z while the file's point
    // along +X, so kept and derived normals cannot be confused.
    const std::vector<float> moved = {0, 0, 5, 0, 1, 5, 1, 0, 5};
    const std::vector<float> fileNormals = {1, 0, 0, 1, 0, 0, 1, 0, 0};

    model->setAutoNormals(false);
    sub->setPositions(moved);
    EXPECT_EQ(sub->normals(), fileNormals);

    // On: the normals follow the face at once (clockwise from the front: out along -Z).
    model->setAutoNormals(true);
    // No positions are set after switching on, so the change must come from the switch itself.
    ASSERT_EQ(sub->normals().size(), 9u);
    // `i * 3 + 2` picks the z component of each normal. The absolute value leaves the sign out of
    // the check.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::fabs(sub->normals()[i * 3 + 2]), 1.0f, 1e-6f);
    EXPECT_TRUE(part->geometry()->subGeometries()[1]->autoDeriveNormals());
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
        // Longer than the 25000 ms at which a URL load makes its last attempt, so a retry of these
        // bytes would show up as a second error.
        rig.run(30000);
        EXPECT_EQ(out.errors, 1);
        EXPECT_EQ(out.completions, 0);
    }
}

}  // namespace
}  // namespace torvane
