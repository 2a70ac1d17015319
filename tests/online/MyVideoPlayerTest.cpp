/*
 * Exercises MyVideoPlayer through a VideoRig: a test sets a video address, advances the clock with
 * run or runUntil, and reads the status, the shown frame, the container's children and the game
 * callbacks recorded in calls. A plain file name is streamed directly. A YouTube page link is
 * first turned into a stream address by asking a cache address named after the video id's digest,
 * then a service if that fails. Resolving needs a running game, and Clean drops whatever is
 * pending or playing.
 */
#include "online/MyVideoPlayer.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "engine/AssetLoading.hpp"
#include "online/VideoRig.hpp"
#include "platform/codec/Digest.hpp"
#include "platform/js/Heap.hpp"

namespace torvane::testing {
namespace {

using Calls = std::vector<std::string>;

// Gives the name under which the link cache holds an id: the hex SHA-1 of the decoded id, so a
// link with a%2Bb is looked up by the digest of a+b.
std::string digestOf(const std::string& id) { return codec::Digest::toHex(codec::Digest::sha1(std::string_view(id))); }

// Server routes take their body as a string. Copying by range keeps zero bytes, where a C string
// would end at the first one.
std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(MyVideoPlayerTest, YoutubeIdIsTheVKeyOfTheQuery)
{
    // The optional separates a v key with an empty value, which gives an empty id, from a query
    // without that key, which gives no id. The key must match whole, so vv does not count. In
    // a%2Bb+c the escape becomes a plus and the bare plus a space, giving "a+b c".
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://www.youtube.com/watch?v=abc123", "abc123"},
        {"https://www.youtube.com/watch?feature=share&v=a%2Bb+c&t=3", "a+b c"},
        {"https://www.youtube.com/watch?v=", ""},
        {"https://www.youtube.com/watch?v=ab%2", "ab%2"},  // a broken escape stays as it is
        {"https://www.youtube.com/watch?v=ab%2B", "ab+"},
        {"https://host/clip.flv", std::nullopt},
        {"https://host/clip.flv?w=1&vv=2", std::nullopt},
    };
    for (const auto& [url, id] : cases) EXPECT_EQ(MyVideoPlayer::GetYoutubeId(url), id) << url;
}

TEST(MyVideoPlayerTest, ADirectLinkPlaysItsFramesAndReportsStartAndEnd)
{
    VideoRig rig;
    rig.write("intro.flv", makeVideo(redThenGreen()));
    // The capital letter is lowered to find intro.flv on disk, yet streamAddress keeps the
    // spelling that was set.
    rig.player->setVideoURL("Intro.flv");
    EXPECT_EQ(rig.status(), "Loading");
    EXPECT_EQ(rig.server.requests("/cdn/youtube_url_cache/").size(), 0u);
    ASSERT_TRUE(rig.runUntil([&] { return rig.player->visible(); }));
    EXPECT_EQ(rig.player->streamAddress(), "Intro.flv");
    EXPECT_TRUE(rig.player->play()) << "autoPlay";
    EXPECT_NEAR(rig.player->duration().value_or(0), 1.0, 0.15);
    // The index checks below pin the order of the children as well as their presence.
    ASSERT_EQ(rig.container->numChildren(), 3u);
    EXPECT_EQ(rig.container->children()[0], rig.player->background());
    EXPECT_EQ(rig.container->children()[1], rig.player->videoSurface());
    EXPECT_EQ(rig.container->children()[2], rig.player->skipButton());
    EXPECT_EQ(rig.calls, Calls{"started"});

    // The clip lasts about one second, red in its first half and green in its second. 200 ms lands
    // in the red part, and the 500 ms that follow move to about 700 ms, in the green part.
    rig.run(200);
    const raster::Picture* frame = rig.player->stream().frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_NEAR(frame->pixel(32, 30).r, kRed.r, 12);
    rig.run(500);
    // The frame is fetched anew, since the pointer taken earlier belongs to an earlier moment of
    // the stream.
    EXPECT_NEAR(rig.player->stream().frame()->pixel(32, 30).g, kGreen.g, 12) << "frames follow the clock";

    // The emptiness test has to come first, because back() on an empty list is undefined.
    ASSERT_TRUE(rig.runUntil([&] { return !rig.calls.empty() && rig.calls.back() == "ended"; }));
    EXPECT_EQ(rig.calls, (Calls{"started", "ended"}));
    EXPECT_FALSE(rig.player->visible());
    EXPECT_EQ(rig.container->numChildren(), 0u);
    EXPECT_EQ(rig.status(), "Play.Stop");
}

TEST(MyVideoPlayerTest, RepeatRewindsAtTheEndAndStaysVisible)
{
    VideoRig rig;
    rig.write("loop.flv", makeVideo(redThenGreen()));
    rig.player->repeat = true;
    rig.player->setVideoURL("loop.flv");
    // Three calls are awaited because a repeating video still reports its end before it reports
    // the repeat.
    ASSERT_TRUE(rig.runUntil([&] { return rig.calls.size() >= 3; }));
    EXPECT_EQ(rig.calls, (Calls{"started", "ended", "repeated"}));
    EXPECT_TRUE(rig.player->visible());
    rig.run(100);
    // A position below 0.5 shortly after the repeat shows the stream was rewound and did not stay
    // at its end.
    EXPECT_LT(rig.player->time(), 0.5);
    EXPECT_NEAR(rig.player->stream().frame()->pixel(32, 30).r, kRed.r, 12) << "from the start again";
}

TEST(MyVideoPlayerTest, TheEnginesPauseSuspendsAndRestoresTheGamesPlayState)
{
    VideoRig rig;
    rig.write("clip.flv", makeVideo(redThenGreen()));
    // Asking to play without an address does not stick; playing starts later by itself once the
    // video is ready.
    rig.player->setPlay(true);
    EXPECT_FALSE(rig.player->play()) << "no stream address yet";
    rig.player->setVideoURL("clip.flv");
    ASSERT_TRUE(rig.runUntil([&] { return rig.player->visible(); }));
    rig.run(200);

    rig.engine->Pause();
    EXPECT_FALSE(rig.player->play());
    const double at = rig.player->time();
    // Twice the clip's length, so a stream that ignored the pause would have reached its end.
    rig.run(2000);
    EXPECT_EQ(rig.player->time(), at);
    rig.engine->Play();
    EXPECT_TRUE(rig.player->play());
    rig.run(200);
    EXPECT_GT(rig.player->time(), at);

    rig.player->setPlay(false);  // the game pauses the video itself
    // The engine's Pause now meets a video that is already paused, and Play brings back that state
    // instead of starting it. Earlier in the test the same pair restored a playing video.
    rig.engine->Pause();
    rig.engine->Play();
    EXPECT_FALSE(rig.player->play()) << "and it stays paused";
}

TEST(MyVideoPlayerTest, SeekingThroughTimeShowsTheFrameThere)
{
    VideoRig rig;
    rig.write("clip.flv", makeVideo(redThenGreen()));
    rig.player->setVideoURL("clip.flv");
    ASSERT_TRUE(rig.runUntil([&] { return rig.player->visible(); }));
    // 0.75 s lies in the green half of the clip, so the colour tells whether the seek reached the
    // picture too.
    rig.player->setTime(0.75);
    // Asks for no clock time, so the position read next is still the one that was set.
    rig.run(0);
    EXPECT_NEAR(rig.player->time(), 0.75, 0.01);
    EXPECT_NEAR(rig.player->stream().frame()->pixel(32, 30).g, kGreen.g, 12);
    EXPECT_EQ(rig.status(), "Buffer.Full");
}

TEST(MyVideoPlayerTest, PageLinksResolveOnceThroughTheLinkService)
{
    VideoRig rig;
    const std::string link = "https://www.youtube.com/watch?v=abc123";
    rig.server.route("/clip.flv", {Reply::Answers, asText(makeVideo(redThenGreen())), 0});
    // The cache answers with the address of the clip as plain text, and that text becomes the
    // stream address.
    rig.server.route("/cdn/youtube_url_cache/" + digestOf("abc123"), {Reply::Answers, rig.server.url("/clip.flv"), 0});
    rig.player->setVideoURL(link);
    ASSERT_TRUE(rig.runUntil([&] { return rig.player->visible(); }));
    EXPECT_EQ(rig.player->streamAddress(), rig.server.url("/clip.flv"));
    EXPECT_EQ(rig.server.requests("/cdn/youtube_url_cache/" + digestOf("abc123")).size(), 1u);
    // The service is only a fallback, so it stays unasked when the cache has an answer.
    EXPECT_TRUE(rig.server.requests("/api/YoutubeApi/youtubeurl.php?id=abc123").empty());
    EXPECT_EQ(rig.server.requests("/clip.flv").size(), 1u);

    // Setting the same link again must leave both request counts at 1: the resolved address and
    // the downloaded clip are each kept.
    rig.player->setVideoURL(link);
    rig.run(100);
    EXPECT_EQ(rig.server.requests("/cdn/youtube_url_cache/" + digestOf("abc123")).size(), 1u) << "cached link";
    EXPECT_EQ(rig.server.requests("/clip.flv").size(), 1u) << "and its download is reused";
    EXPECT_EQ(rig.player->streamAddress(), rig.server.url("/clip.flv"));
}

TEST(MyVideoPlayerTest, TheServiceAnswersWhenTheCachedAnswerFails)
{
    VideoRig rig;
    // No route exists for the cache address of this id, so that request fails and the player turns
    // to the service.
    rig.server.route("/clip.flv", {Reply::Answers, asText(makeVideo(redThenGreen())), 0});
    // The id is escaped again for the service's query, a%2Bb, while the cache digest uses the
    // decoded a+b. The answer ends in a newline, which must be gone from the stream address.
    rig.server.route("/api/YoutubeApi/youtubeurl.php?id=a%2Bb",
                     {Reply::Answers, rig.server.url("/clip.flv") + "\n", 0});
    rig.player->setVideoURL("https://www.youtube.com/watch?v=a%2Bb");
    ASSERT_TRUE(rig.runUntil([&] { return rig.player->visible(); }));
    EXPECT_EQ(rig.server.requests("/cdn/youtube_url_cache/" + digestOf("a+b")).size(), 1u);
    EXPECT_EQ(rig.player->streamAddress(), rig.server.url("/clip.flv"));
}

TEST(MyVideoPlayerTest, AFailedResolutionIsNotSupportedAndABadAnswerIsNotCached)
{
    // Both addresses give the same reply in a case, so neither can rescue the other.
    struct Case {
        const char* name;
        Reply reply;
        const char* body;
    };
    // The second case is answered successfully, but the text is no web address, and that has to
    // count as a failed resolution.
    const Case cases[] = {{"both fail", Reply::NotFound, ""}, {"no web address", Reply::Answers, "file:///etc/passwd"}};
    for (const Case& c : cases) {
        VideoRig rig;
        const std::string link = "https://www.youtube.com/watch?v=zzz";
        const std::string cache = "/cdn/youtube_url_cache/" + digestOf("zzz");
        rig.server.route(cache, {c.reply, c.body, 0});
        rig.server.route("/api/YoutubeApi/youtubeurl.php?id=zzz", {c.reply, c.body, 0});
        rig.player->setVideoURL(link);
        ASSERT_TRUE(rig.runUntil([&] { return rig.status() == "Video.Not.Supported"; })) << c.name;
        EXPECT_EQ(rig.server.requests("/api/YoutubeApi/youtubeurl.php?id=zzz").size(), 1u) << c.name;
        EXPECT_FALSE(rig.player->streamAddress()) << c.name;
        EXPECT_FALSE(rig.player->stream().active()) << c.name;

        // The same link must start over from the cache address; had the failed outcome been
        // stored, the count there would stay at 1.
        rig.player->setVideoURL(link);
        ASSERT_TRUE(rig.runUntil([&] { return rig.status() == "Video.Not.Supported"; })) << c.name;
        EXPECT_EQ(rig.server.requests(cache).size(), 2u) << c.name << ": asked again";
    }
}

TEST(MyVideoPlayerTest, UnplayableAddressesEndInTheirStatusNotACrash)
{
    // Bytes that form no video: the file is found but cannot be read as one, which has a different
    // status from a file that does not exist. Paths leading out of the game folder are refused
    // with a third status.
    const std::string words(4000, 'w');
    struct Case {
        const char* link;
        const char* status;
    };
    const Case cases[] = {
        {"missing.flv", "Play.StreamNotFound"},
        {"damaged.flv", "Play.FileStructureInvalid"},
        {"../outside.flv", "Video.Not.Supported"},
        {"/etc/hostname", "Video.Not.Supported"},
    };
    for (const Case& c : cases) {
        VideoRig rig;
        rig.write("damaged.flv", {words.begin(), words.end()});
        rig.player->setVideoURL(c.link);
        ASSERT_TRUE(rig.runUntil([&] { return rig.status() == c.status; }, 2000)) << c.link << ": " << rig.status();
        EXPECT_FALSE(rig.player->visible()) << c.link;
        EXPECT_TRUE(rig.calls.empty()) << c.link;
    }
}

TEST(MyVideoPlayerTest, CleanStopsTheStreamAndRestoresTheDefaults)
{
    VideoRig rig;
    rig.write("clip.flv", makeVideo(redThenGreen()));
    // These values differ from the defaults, so each later check can tell a reset member from a
    // kept one.
    rig.player->repeat = true;
    rig.player->setVolume(0.3);
    rig.player->setSkipButtonLabel("Later");
    rig.player->setSkipButtonRoundness(30);
    rig.player->setVideoURL("clip.flv");
    ASSERT_TRUE(rig.runUntil([&] { return rig.player->visible(); }));

    // Clean is called on the engine, so this also covers the engine passing it on to the player.
    rig.engine->Clean();
    EXPECT_FALSE(rig.player->stream().active());
    EXPECT_FALSE(rig.player->visible());
    EXPECT_FALSE(rig.player->play());
    EXPECT_FALSE(rig.player->repeat);
    EXPECT_FALSE(rig.player->streamAddress());
    EXPECT_FALSE(rig.player->status());
    EXPECT_EQ(rig.player->volume(), 1);
    EXPECT_EQ(rig.player->skipButtonLabel(), "Skip");
    EXPECT_EQ(rig.player->skipButtonRoundness(), 30) << "kept over Clean";
    EXPECT_EQ(rig.player->onVideoEnd, "ended") << "kept over Clean";
    // Well past the clip's length, so an end callback still scheduled would show up in calls.
    rig.run(3000);
    EXPECT_EQ(rig.calls, Calls{"started"}) << "a cleaned video never ends later";
}

TEST(MyVideoPlayerTest, ALinkStillResolvingWhenCleanedPlaysNothing)
{
    VideoRig rig;
    rig.server.route("/clip.flv", {Reply::Answers, asText(makeVideo(redThenGreen())), 0});
    rig.server.route("/cdn/youtube_url_cache/" + digestOf("late"),
                     {Reply::AnswersSlowly, rig.server.url("/clip.flv"), 500});
    rig.player->setVideoURL("https://www.youtube.com/watch?v=late");
    // The cache answers after 500 ms, so Clean comes while the request is still open.
    rig.run(100);
    rig.engine->Clean();
    // Without a running game nothing would resolve anyway. Playing again makes sure the silence
    // comes from Clean and not from a stopped engine.
    rig.engine->Play();
    rig.run(2000);
    EXPECT_FALSE(rig.player->stream().active());
    EXPECT_FALSE(rig.player->visible());
}

TEST(MyVideoPlayerTest, NothingResolvesWhileTheGameIsNotRunning)
{
    VideoRig rig;
    rig.engine->Pause();
    rig.engine->Stop();
    // The address is stored and can be read back, but no request goes out and no status is set
    // while the game is stopped.
    rig.player->setVideoURL("https://www.youtube.com/watch?v=abc");
    rig.run(100);
    EXPECT_EQ(rig.player->videoURL(), "https://www.youtube.com/watch?v=abc");
    EXPECT_FALSE(rig.player->status());
    EXPECT_TRUE(rig.server.requests("/cdn/youtube_url_cache/" + digestOf("abc")).empty());
}

TEST(MyVideoPlayerTest, TheVideoIsFittedAndCentredWithTheSkipButtonInside)
{
    struct Case {
        int videoW, videoH;
        double containerW, containerH;
        double x, y, w, h;
    };
    // The video is scaled by the smaller of the two side ratios and centred. 1280x720 in 800x600
    // gives min(0.625, 0.833) = 0.625, so 800x450 with (600 - 450) / 2 = 75 above it. 640x480 in
    // 1280x720 gives min(2, 1.5) = 1.5, so 960x720 with 160 at the left; small videos are enlarged
    // too.
    const Case cases[] = {
        {1280, 720, 800, 600, 0, 75, 800, 450},
        {640, 480, 1280, 720, 160, 0, 960, 720},
    };
    for (const Case& c : cases) {
        VideoRig rig;
        rig.write("sized.flv", makeVideo({kBlue, kBlue}, c.videoW, c.videoH));
        rig.player->SetContainerSize(c.containerW, c.containerH);
        rig.player->setVideoURL("sized.flv");
        // Waits for a decoded frame as well as for visibility, since the fit depends on the
        // video's own size.
        ASSERT_TRUE(rig.runUntil([&] { return rig.player->stream().frame() != nullptr && rig.player->visible(); }));
        const auto& surface = *rig.player->videoSurface();
        EXPECT_EQ(surface.x(), c.x);
        EXPECT_EQ(surface.y(), c.y);
        EXPECT_DOUBLE_EQ(surface.width(), c.w);
        EXPECT_DOUBLE_EQ(surface.height(), c.h);
        // The background fills the whole container, including the bars beside or above the video.
        EXPECT_EQ(rig.player->background()->width(), c.containerW);

        const auto& button = *rig.player->skipButton();
        const double bw = button.buttonWidth(), bh = button.buttonHeight();
        // Positions are measured from the fitted video and not from the container, with a margin
        // of 2. In the first case Top Left is 2, 77. The unknown name must follow Center, because
        // it keeps whatever position was set before it.
        const std::tuple<const char*, double, double> positions[] = {
            {"Top Left", c.x + 2, c.y + 2},
            {"Top Right", c.x + c.w - bw - 2, c.y + 2},
            {"Bottom Left", c.x + 2, c.y + c.h - bh - 2},
            {"Bottom Right", c.x + c.w - bw - 2, c.y + c.h - bh - 2},
            {"Center", c.x + (c.w - bw) / 2, c.y + (c.h - bh) / 2},
            {"Elsewhere", c.x + (c.w - bw) / 2, c.y + (c.h - bh) / 2},  // unchanged
        };
        for (const auto& [name, bx, by] : positions) {
            rig.player->setSkipButtonPosition(name);
            EXPECT_DOUBLE_EQ(button.x(), bx) << name;
            EXPECT_DOUBLE_EQ(button.y(), by) << name;
        }
    }
}

TEST(MyVideoPlayerTest, SkipHidesAndCallsTheGame)
{
    VideoRig rig;
    rig.write("clip.flv", makeVideo(redThenGreen()));
    rig.player->setVideoURL("clip.flv");
    ASSERT_TRUE(rig.runUntil([&] { return rig.player->visible(); }));
    // Calls the button's handler directly, as a click would. Skipping reports "skipped" in place
    // of "ended" and stops the playing too.
    rig.player->skipButton()->onClick();
    EXPECT_FALSE(rig.player->visible());
    EXPECT_FALSE(rig.player->play());
    EXPECT_EQ(rig.calls, (Calls{"started", "skipped"}));

    rig.player->setShowSkipButton(false);
    // Showing the video again puts back only the background and the video surface.
    rig.player->setVisible(true);
    EXPECT_EQ(rig.container->numChildren(), 2u) << "no skip button";
}

TEST(MyVideoPlayerTest, SettersClampAndVolumeFollowsTheMute)
{
    VideoRig rig;
    struct Case {
        const char* member;
        double value, stored;
    };
    // Values go in and come back through the members that scripts use, so the limits hold for
    // script assignments. Each member is pushed beyond both ends: width 0 to 1220, height 0 to
    // 680, font size 1 to 500, roundness 0 to 50.
    const Case cases[] = {
        {"width", 5000, 1220},          {"width", -3, 0},
        {"height", 5000, 680},          {"height", -3, 0},
        {"skipButtonFontSize", 0, 1},   {"skipButtonFontSize", 900, 500},
        {"skipButtonRoundness", -5, 0}, {"skipButtonRoundness", 80, 50},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.player->setProperty(c.member, js::Value(c.value))) << c.member;
        EXPECT_EQ(rig.player->getProperty(c.member).toNumber(), c.stored) << c.member << " " << c.value;
    }
    rig.player->setSkipButtonFontSize(20);
    const double boxWidth = rig.player->skipButton()->buttonWidth();
    rig.player->setSkipButtonFontSize(40);
    EXPECT_GT(rig.player->skipButton()->buttonWidth(), boxWidth) << "the box grows with its label";

    rig.write("clip.flv", makeVideo(redThenGreen()));
    rig.player->setVideoURL("clip.flv");
    // Muting comes before the volume change on purpose. The new 0.5 must be remembered without
    // reaching the stream, which stays at 0 until the mute is lifted.
    rig.engine->setMuteSound(true);
    rig.player->setVolume(0.5);
    EXPECT_EQ(rig.player->stream().volume(), 0);
    rig.engine->setMuteSound(false);
    EXPECT_EQ(rig.player->stream().volume(), 0.5);
}

TEST(MyVideoPlayerTest, AssetLoadingResolvesEachLinkOnceAndWaitsForTheAnswers)
{
    VideoRig rig;
    // Both elements share one link, so a single request has to serve them. No route is set for
    // /one.flv itself, so completion cannot depend on that clip arriving.
    rig.server.route("/cdn/youtube_url_cache/" + digestOf("one"),
                     {Reply::AnswersSlowly, rig.server.url("/one.flv"), 300});
    pugi::xml_document doc;
    doc.load_string(R"(<Plintor guid="g">
        <Video videoURL="https://www.youtube.com/watch?v=one"/>
        <Video videoURL="https://www.youtube.com/watch?v=one"/>
    </Plintor>)");
    bool complete = false;
    rig.engine->LoadAssets(doc.child("Plintor"), [&] { complete = true; });
    // Stops before the 300 ms answer, when loading must still be open.
    rig.run(200);
    EXPECT_FALSE(complete) << "the answer is awaited";
    ASSERT_TRUE(rig.runUntil([&] { return complete; }));
    EXPECT_EQ(rig.server.requests("/cdn/youtube_url_cache/" + digestOf("one")).size(), 1u);
    // The buffer is keyed by the resolved stream address, not by the page link from the
    // description.
    EXPECT_TRUE(rig.player->preBuffer().has(rig.server.url("/one.flv")));
}

TEST(MyVideoPlayerTest, TheVideoCommandReachesThePlayerThroughTheEngine)
{
    VideoRig rig;
    rig.write("clip.flv", makeVideo(redThenGreen()));
    js::Heap heap;
    // The script sees the rig's engine under a global name, so its assignments act on the same
    // player that the C++ checks read.
    heap.defineGlobal("engine", rig.engine->wrapper(heap));
    // As the generated code of a `video` command assigns its attributes.
    heap.evaluate(R"(
        if (engine.running) {
            engine.videoplayer.repeat = true;
            engine.videoplayer.skipButtonLabel = "Go";
            engine.videoplayer.videoURL = "clip.flv";
            engine.videoplayer.visible = true;
            engine.videoplayer.play = true;
        }
    )");
    // Read without running the clock: assigning the address starts loading at once, and the later
    // visible and play assignments leave that status alone.
    EXPECT_EQ(heap.evaluate("engine.videoplayer.status").toString(), "Loading");
    EXPECT_TRUE(rig.player->repeat);
    EXPECT_EQ(rig.player->skipButtonLabel(), "Go");
    // Strict equality, so an unknown duration must reach the script as null and not as undefined
    // or 0.
    EXPECT_TRUE(heap.evaluate("engine.videoplayer.duration === null").toBoolean()) << "until the metadata";
    ASSERT_TRUE(rig.runUntil([&] { return rig.player->duration().has_value(); }));
    EXPECT_NEAR(heap.evaluate("engine.videoplayer.duration").toNumber(), 1.0, 0.15);
    EXPECT_TRUE(heap.evaluate("engine.videoplayer.play").toBoolean());
    EXPECT_TRUE(heap.evaluate("'ads' in engine && 'videoplayer' in engine").toBoolean());
    // An address without a video id also arrives in the script as null.
    EXPECT_TRUE(heap.evaluate("engine.videoplayer.GetYoutubeId('x') === null").toBoolean());
}

}  // namespace
}  // namespace torvane::testing
