/*
 * Checks how a project's XML is turned into a set of file loads, how the loading bar follows them,
 * and when the completion is called. LoadingRig ties the scratch folder, the asset cache and a
 * fake bar to one loader; start() parses the XML and begins, and run() then moves the clock so
 * that files can answer. The completion is expected once per run, either when the files have
 * answered, failures included, or when nothing has answered for the idle time.
 */
#include "engine/AssetLoading.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <pugixml.hpp>

#include "engine/AssetTestRig.hpp"
#include "platform/scene3d/ImportFixtures.hpp"

namespace torvane {
namespace {

using testing::Reply;
using testing::Route;

// The loading screen's bar: only rises, stays within 0.05..1.
class FakeBar : public AssetLoading::LoadingBar {
public:
    double percent() const override { return percent_; }
    void setPercent(double p) override
    {
        // Starting at 0.05, the calls 0.4, 0.2 and 1.5 leave the bar at 0.4, 0.4 and 1.0, and
        // those are the values that seen records.
        if (p > percent_) percent_ = std::min(p, 1.0);
        seen.push_back(percent_);
    }
    std::vector<double> seen;

private:
    double percent_ = 0.05;
};

std::string pngBytes()
{
    const auto bytes = raster::PictureCodec::encodePng(raster::Picture(2, 2, raster::Rgba{9, 9, 9, 255}));
    return {bytes.begin(), bytes.end()};
}

// The base class is built first, so stage and cache exist when loading takes them. Members go in
// reverse order, so loading is gone before the bar it points to.
struct LoadingRig : testing::AssetTestRig {
    LoadingRig() : loading(stage, cache) { loading.loadingBar = &bar; }

    void start(const std::string& xml, double idleMs = 30000)
    {
        // The elements passed on are only handles into the document, so it is a member and not a
        // local. A failed parse ends start() but not the test that called it.
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        loading.LoadAssets(
            doc.document_element(),
            [this] {
                ++completions;
                completedAt = now();
            },
            idleMs);
    }

    pugi::xml_document doc;
    FakeBar bar;
    AssetLoading loading;
    int completions = 0;
    double completedAt = -1;
};

TEST(AssetLoadingTest, ProjectWithoutAssetsCompletesOnTheNextFrame)
{
    LoadingRig rig;
    rig.start("<Plintor guid='g'><cube name='c'/></Plintor>");
    // Completion never comes from inside LoadAssets, so the caller gets control back first even
    // with nothing to load.
    EXPECT_EQ(rig.completions, 0);
    rig.stage.frame(16);
    EXPECT_EQ(rig.completions, 1);
    EXPECT_DOUBLE_EQ(rig.bar.percent(), 0.6);
    rig.run(1000);
    EXPECT_EQ(rig.completions, 1);
}

TEST(AssetLoadingTest, ProgressRisesWhileFilesArrive)
{
    LoadingRig rig;
    rig.writePicture("textures/near.png", raster::Picture(2, 2, raster::Rgba{1, 2, 3, 255}));
    rig.write("models/box.obj", testing::objQuadAndTriangle());
    rig.server.route("/far.png", Route{Reply::AnswersSlowly, pngBytes(), 2000});
    rig.start(
        "<Plintor><material name='near' picture='near.png'/><model fileName='box.obj'/>"
        "<material name='far' picture='" +
        rig.server.url("/far.png") + "'/></Plintor>");
    // The files are counted during the start: near.png, box.obj and the web picture.
    EXPECT_EQ(rig.loading.total(), 3);
    rig.run(1000);
    EXPECT_EQ(rig.loading.done(), 2);
    EXPECT_EQ(rig.completions, 0);
    // Two of three files are in, so the bar has left 0.05 but not reached 0.6, its value once
    // loading is complete.
    const double midway = rig.bar.percent();
    EXPECT_GT(midway, 0.05);
    EXPECT_LT(midway, 0.6);
    rig.run(1500);
    EXPECT_EQ(rig.completions, 1);
    EXPECT_NEAR(rig.completedAt, 2000, 50);
    EXPECT_DOUBLE_EQ(rig.bar.percent(), 0.6);
    EXPECT_TRUE(std::is_sorted(rig.bar.seen.begin(), rig.bar.seen.end()));
}

TEST(AssetLoadingTest, IdleTimeOutEndsTheWaitForAFileThatNeverAnswers)
{
    LoadingRig rig;
    rig.writePicture("textures/near.png", raster::Picture(2, 2, raster::Rgba{1, 2, 3, 255}));
    rig.server.route("/never.png", Route{Reply::NeverAnswers, "", 0});
    rig.start(
        "<Plintor><material name='near' picture='near.png'/>"
        "<material name='never' picture='" +
            rig.server.url("/never.png") + "'/></Plintor>",
        3000);
    // 2900 ms is just short of the idle limit of 3000, and the next 200 ms step over it.
    rig.run(2900);
    EXPECT_EQ(rig.completions, 0);
    rig.run(200);
    EXPECT_EQ(rig.completions, 1);
    // Counted from the last call back, the near picture's, a moment after the start.
    EXPECT_NEAR(rig.completedAt, 3000, 40);
    rig.run(40000);  // the web picture's loader only stalls later; nothing more happens
    EXPECT_EQ(rig.completions, 1);
}

TEST(AssetLoadingTest, EachFileNameCountsOnceAndOnlyNamedFilesLoad)
{
    struct Case {
        const char* xml;
        int total;
    };
    // Names are compared without regard to case, and empty ones do not count. In the last case
    // h.png, g.png, s.mp3, AbC and m.obj make five, with m.obj named twice.
    const Case cases[] = {
        {"<Plintor><material name='a' picture='Same.png'/><material name='b' picture='same.PNG'/></Plintor>", 1},
        {"<Plintor><skybox left='' right='r.png' top='r.png'/></Plintor>", 1},
        // A picture on an unnamed element other than an image is not loaded here.
        {"<Plintor><cube picture='p.png'/><image picture='i.png'/></Plintor>", 1},
        // A name first seen as a plain element's file counts as done, not later as a picture.
        {"<Plintor><thing fileName='x.png'/><material name='m' picture='x.png'/></Plintor>", 1},
        {"<Plintor><terrain heightMap='h.png' grassPicture='g.png' lightMap=''/><loadsound fileName='s.mp3'/>"
         "<video videoURL='AbC'/><model fileName='m.obj' secondaryUV='m.obj'/></Plintor>",
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A fresh rig for each case keeps cached files of one from affecting the next.
        LoadingRig rig;
        rig.start(c.xml);
        EXPECT_EQ(rig.loading.total(), c.total);
        rig.run(100);
        EXPECT_EQ(rig.completions, 1);  // missing files call back as done
    }
}

TEST(AssetLoadingTest, SameFileAskedTwiceIsRequestedOnce)
{
    LoadingRig rig;
    rig.server.route("/one.png", Route{Reply::Answers, pngBytes(), 0});
    const std::string url = rig.server.url("/one.png");
    rig.start("<Plintor><material name='a' picture='" + url + "'/><material name='b' picture='" + url +
              "'/><skybox top='" + url + "'/></Plintor>");
    rig.run(200);
    EXPECT_EQ(rig.completions, 1);
    EXPECT_EQ(rig.server.requests("/one.png").size(), 1u);
    // A restart over the same files completes from the caches.
    rig.start("<Plintor><material name='a' picture='" + url + "'/></Plintor>");
    // A single frame is enough, because the picture no longer has to come from the server.
    rig.stage.frame(16);
    EXPECT_EQ(rig.completions, 2);
    EXPECT_EQ(rig.server.requests("/one.png").size(), 1u);
}

TEST(AssetLoadingTest, NewRunCancelsThePreviousWithoutItsCompletion)
{
    LoadingRig rig;
    rig.server.route("/slow.png", Route{Reply::AnswersSlowly, pngBytes(), 500});
    int firstCompletions = 0;
    pugi::xml_document first;
    first.load_string(
        ("<Plintor><material name='s' picture='" + rig.server.url("/slow.png") + "'/></Plintor>").c_str());
    rig.loading.LoadAssets(first.document_element(), [&] { ++firstCompletions; });
    // The slow picture needs 500 ms, so the first run is still waiting when the second one starts.
    rig.run(100);
    rig.start("<Plintor><material name='n' picture='nothing-here.png'/></Plintor>", 300000);
    rig.run(1000);
    EXPECT_EQ(firstCompletions, 0);
    EXPECT_EQ(rig.completions, 1);
    // The slow picture's answer falls due during the second run and must not be counted there; the
    // one file done is the missing picture.
    EXPECT_EQ(rig.loading.done(), 1);
}

}  // namespace
}  // namespace torvane
