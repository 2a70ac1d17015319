/*
 * Drives PictureLoader against a test server on simulated time and checks when it sends attempts,
 * what it reports and when. Each test sets up a rig, hooks an Outcome to the loader's callbacks
 * before calling load, runs the rig for some milliseconds and then reads the request times and the
 * Outcome. Together the tests pin down that a load reports at most once, that transport failures
 * are retried while undecodable bytes are not, and that a destroyed loader stays silent.
 */
#include "scene/PictureLoader.hpp"

#include <gtest/gtest.h>

#include "platform/raster/PictureCodec.hpp"
#include "scene/LoaderTestRig.hpp"

namespace torvane {
namespace {

using testing::Reply;
using testing::Route;

std::string pngFixture()
{
    raster::Picture picture(3, 2, raster::Rgba{255, 0, 0, 255});
    // The last pixel differs from the rest, so a decoded picture with swapped rows, columns or
    // colour channels would not pass.
    picture.setPixel(2, 1, raster::Rgba{0, 0, 255, 255});
    const auto bytes = raster::PictureCodec::encodePng(picture);
    // Built from a range rather than a C string, so zero bytes inside the PNG are kept.
    return {bytes.begin(), bytes.end()};
}

struct Outcome {
    int completions = 0;
    int errors = 0;
    // Stays -1 when nothing is reported, which is the value the "never answers" case expects.
    double reportedAt = -1;
    std::shared_ptr<raster::Picture> picture;
    std::string errorText;
};

// The callbacks keep references to out and rig, so both must outlive any report the loader can
// still make.
void watch(PictureLoader& loader, Outcome& out, const testing::LoaderTestRig& rig)
{
    loader.onComplete = [&](std::shared_ptr<raster::Picture> p) {
        ++out.completions;
        out.picture = std::move(p);
        out.reportedAt = rig.now();
    };
    loader.onError = [&](const std::string& text) {
        ++out.errors;
        out.errorText = text;
        out.reportedAt = rig.now();
    };
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want)
{
    // A failed assertion here leaves only this helper, before the loop could index past the
    // shorter list; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 100) << "attempt " << i + 1;
}

TEST(PictureLoaderTest, AttemptsAndTheOneReportFollowTheServer)
{
    struct Case {
        const char* name;
        Route route;
        std::vector<double> attemptsAt;
        int reports;
        bool completes;
        double reportAt;
        bool stalls;
    };
    const std::string png = pngFixture();
    const Case cases[] = {
        {"answers", {Reply::Answers, png, 0}, {0}, 1, true, 0, false},
        {"404", {Reply::NotFound, "", 0}, {0, 0, 0}, 1, false, 0, false},
        {"truncated", {Reply::Truncated, png, 0}, {0, 0, 0}, 1, false, 0, false},
        // Watched for 5000, then 10000, then 10000 ms; the last watch running out is a stall,
        // not an end: nothing is reported and the attempts wait on.
        {"never answers", {Reply::NeverAnswers, "", 0}, {0, 5000, 15000}, 0, false, -1, true},
        // The first attempt answers after its watch started a second one: that late answer
        // is the one reported, and the second attempt is dropped.
        {"answers slowly", {Reply::AnswersSlowly, png, 7000}, {0, 5000}, 1, true, 7000, false},
        // Past every watch: the first attempt's answer at 30 s still brings the picture.
        {"answers after every watch", {Reply::AnswersSlowly, png, 30000}, {0, 5000, 15000}, 1, true, 30000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LoaderTestRig rig;
        rig.server.route("/p.png", c.route);
        PictureLoader loader(rig.stage, rig.urls);
        Outcome out;
        watch(loader, out, rig);
        loader.load(rig.server.url("/p.png"));
        // Long enough for the last watch to run out at 5000 + 10000 + 10000 = 25000 ms and for the
        // slowest first answer at 30000 ms.
        rig.run(60000);
        expectNear(rig.requestTimes("/p.png"), c.attemptsAt);
        EXPECT_EQ(out.completions + out.errors, c.reports);
        EXPECT_EQ(out.completions, c.completes ? 1 : 0);
        EXPECT_NEAR(out.reportedAt, c.reportAt, 100);
        if (c.reports == 1 && !c.completes) {
            EXPECT_FALSE(out.errorText.empty());
        }
        // The mark outlasts a late answer: the 30 s case ends both stalled and completed.
        EXPECT_EQ(loader.stalled(), c.stalls);
        // Completed means that the load has ended with a report, so it is also true after the 404
        // and truncated cases end in an error.
        EXPECT_EQ(loader.completed(), c.reports == 1);
        // A stalled load keeps its attempts; an answered one lets the others go.
        EXPECT_EQ(rig.urls.activeCount(), c.reports == 1 ? 0u : c.attemptsAt.size());
    }
}

TEST(PictureLoaderTest, NoRetriesReportsTheFirstErrorAtOnce)
{
    testing::LoaderTestRig rig;
    PictureLoader loader(rig.stage, rig.urls);
    // Set before load; with no retries the single failed attempt must be reported within the 100
    // ms run below.
    loader.setNumRetries(0);
    Outcome out;
    watch(loader, out, rig);
    loader.load(rig.server.url("/missing.png"));
    rig.run(100);
    EXPECT_EQ(rig.requestTimes("/missing.png").size(), 1u);
    EXPECT_EQ(out.errors, 1);
}

TEST(PictureLoaderTest, DecodedPictureArrivesWithItsSizeAndColours)
{
    testing::LoaderTestRig rig;
    rig.server.route("/p.png", Route{Reply::Answers, pngFixture(), 0});
    PictureLoader loader(rig.stage, rig.urls);
    Outcome out;
    watch(loader, out, rig);
    loader.load(rig.server.url("/p.png"));
    rig.run(200);
    ASSERT_TRUE(out.picture);
    EXPECT_EQ(out.picture->width(), 3);
    EXPECT_EQ(out.picture->height(), 2);
    EXPECT_EQ(out.picture->pixel(0, 0), (raster::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(out.picture->pixel(2, 1), (raster::Rgba{0, 0, 255, 255}));
}

TEST(PictureLoaderTest, BytesThatDoNotDecodeEndInOneErrorWithoutRetry)
{
    testing::LoaderTestRig rig;
    // The transfer itself succeeds and only decoding fails. Asking again would bring the same
    // bytes, so one request is expected, unlike the truncated reply, which gets three.
    rig.server.route("/bad.png", Route{Reply::Answers, "\x89PNG but not really", 0});
    PictureLoader loader(rig.stage, rig.urls);
    Outcome out;
    watch(loader, out, rig);
    loader.load(rig.server.url("/bad.png"));
    rig.run(30000);
    EXPECT_EQ(rig.requestTimes("/bad.png").size(), 1u);
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(out.completions, 0);
}

TEST(PictureLoaderTest, LoaderReleasedMidLoadCallsNothing)
{
    testing::LoaderTestRig rig;
    rig.server.route("/p.png", Route{Reply::AnswersSlowly, pngFixture(), 1000});
    Outcome out;
    {
        PictureLoader loader(rig.stage, rig.urls);
        watch(loader, out, rig);
        loader.load(rig.server.url("/p.png"));
        rig.run(10);
    }
    rig.run(30000);
    EXPECT_EQ(out.completions + out.errors, 0);
}

}  // namespace
}  // namespace torvane
