/*
 * Plays generated videos through VideoStream on a hand-moved clock and checks the frames, the
 * time, the status codes and the sound that come out. Most videos change colour once a second, so
 * the colour at the centre of the frame tells which second is on show. StreamRig ties clock and
 * stream together and records codes and metadata in one list, which lets tests compare their
 * order. It waits for the decoder before each update, so results don't hang on how fast the
 * machine decodes.
 */
#include "platform/media/VideoStream.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/app/ManualClock.hpp"
#include "platform/media/TestVideo.hpp"

namespace torvane::testing {
namespace {

using media::StreamBuffer;
using media::VideoStream;

// Each colour has a different strongest channel, and they lie much further apart than the
// tolerance in near, so one is never taken for another.
const TestColour kRed{220, 30, 30}, kGreen{30, 200, 40}, kBlue{40, 50, 210};

// 10 red, 10 green and 10 blue frames at 10 a second: three seconds.
std::vector<TestColour> threeColours()
{
    std::vector<TestColour> frames;
    for (const TestColour c : {kRed, kGreen, kBlue}) frames.insert(frames.end(), 10, c);
    return frames;
}

// Appends the first `count` bytes, or all of them when `count` is larger, as with SIZE_MAX. The
// expected size is that of the whole video even when only a part is given, and an incomplete
// buffer stays open for the test to append the rest.
std::shared_ptr<StreamBuffer> bufferOf(const std::vector<std::uint8_t>& bytes, std::size_t count, bool complete)
{
    auto buffer = std::make_shared<StreamBuffer>();
    buffer->setExpectedSize(static_cast<std::int64_t>(bytes.size()));
    buffer->append({bytes.data(), std::min(count, bytes.size())});
    if (complete) buffer->finish(StreamBuffer::End::Complete);
    return buffer;
}

// Conversion to YUV and lossy encoding shift the colours a little, so each channel may be off by
// 12.
bool near(const raster::Rgba& got, const TestColour& want)
{
    auto close = [](int a, int b) { return std::abs(a - b) <= 12; };
    return close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b);
}

// A stream on the manual clock with every status code and the metadata recorded.
struct StreamRig {
    StreamRig()
    {
        stream.onStatus = [this](const std::string& code) { codes.push_back(code); };
        // The metadata goes into the same list as the codes, so its place among them is checked
        // too.
        stream.onMetadata = [this](const media::VideoMetadata& m) {
            metadata = m;
            codes.push_back("metadata");
        };
    }
    // Moves the clock in steps, letting the decoder catch up before each step is shown.
    void run(double ms, double stepMs = 20)
    {
        // run(500) makes 25 steps of 20 ms, while run(0) leaves the clock alone but still settles
        // and updates once. A failed ASSERT here leaves only run; the calling test goes on.
        for (double t = 0; t < ms; t += stepMs) {
            ASSERT_TRUE(stream.settle());
            stream.update();
            clock.advance(stepMs);
        }
        ASSERT_TRUE(stream.settle());
        stream.update();
    }
    // The middle lies below the noisy top quarter, so it shows the frame's own colour. Without a
    // frame a default pixel comes back.
    raster::Rgba centre() const
    {
        const raster::Picture* frame = stream.frame();
        return frame ? frame->pixel(frame->width() / 2, frame->height() / 2) : raster::Rgba{};
    }

    // Declared before the stream, which is built with it: members are made in this order and
    // destroyed in reverse.
    app::ManualClock clock;
    VideoStream stream{clock};
    std::vector<std::string> codes;
    media::VideoMetadata metadata;
};

TEST(VideoStreamTest, FramesFollowTheClockAndTheEndIsReportedOnce)
{
    StreamRig rig;
    rig.stream.play(bufferOf(makeVideo(threeColours()), SIZE_MAX, true));
    rig.run(0);
    EXPECT_EQ(rig.metadata.width, 64);
    EXPECT_EQ(rig.metadata.height, 48);
    EXPECT_NEAR(rig.metadata.duration, 3.0, 0.15);
    EXPECT_TRUE(near(rig.centre(), kRed));

    rig.run(500);
    EXPECT_TRUE(near(rig.centre(), kRed)) << "no frame runs ahead of the clock";
    const auto serial = rig.stream.frameSerial();
    // 500 and 1000 ms make 1.5 seconds, the middle of green; the next 1000 reach 2.5, the middle
    // of blue.
    rig.run(1000);
    EXPECT_TRUE(near(rig.centre(), kGreen));
    EXPECT_NE(rig.stream.frameSerial(), serial);
    EXPECT_NEAR(rig.stream.time(), 1.5, 0.05);
    rig.run(1000);
    EXPECT_TRUE(near(rig.centre(), kBlue));
    rig.run(2000);
    // The whole list is compared, so a second Stop during the time run past the end would fail the
    // test.
    const std::vector<std::string> expected = {"NetStream.Play.Start", "metadata", "NetStream.Buffer.Full",
                                               "NetStream.Play.Stop"};
    EXPECT_EQ(rig.codes, expected);
    EXPECT_NEAR(rig.stream.time(), 3.0, 0.15) << "time stops at the end";
}

TEST(VideoStreamTest, PauseHoldsTimeAndSeekShowsTheFrameThere)
{
    StreamRig rig;
    rig.stream.play(bufferOf(makeVideo(threeColours()), SIZE_MAX, true));
    rig.run(200);
    rig.stream.pause();
    // The clock moves by the length of the whole video, so any leak of time through the pause
    // would show.
    rig.run(3000);
    EXPECT_TRUE(near(rig.centre(), kRed));
    EXPECT_NEAR(rig.stream.time(), 0.2, 0.05);
    rig.stream.resume();

    // Blue starts at 2.0 seconds. Running for 0 ms afterwards shows the new frame without moving
    // the clock, so the time can be checked closely.
    rig.stream.seek(2.55);
    rig.run(0);
    EXPECT_TRUE(near(rig.centre(), kBlue));
    EXPECT_NEAR(rig.stream.time(), 2.55, 0.01);
    rig.stream.seek(1.2);  // backwards
    rig.run(0);
    EXPECT_TRUE(near(rig.centre(), kGreen));

    // From 1.2 seconds 1.8 remain, so this goes well past the end.
    rig.run(3000);
    ASSERT_FALSE(rig.codes.empty());
    EXPECT_EQ(rig.codes.back(), "NetStream.Play.Stop");
    rig.stream.seek(0);  // rewinding an ended stream plays it again
    rig.run(100);
    EXPECT_TRUE(near(rig.centre(), kRed));
    const std::vector<std::string> tail(rig.codes.end() - 2, rig.codes.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"NetStream.Seek.Notify", "NetStream.Buffer.Full"}));
    for (const char* code : {"NetStream.Pause.Notify", "NetStream.Unpause.Notify"})
        EXPECT_NE(std::find(rig.codes.begin(), rig.codes.end(), code), rig.codes.end()) << code;
}

TEST(VideoStreamTest, AStalledDownloadIsBufferingThenPlaysOn)
{
    const auto bytes = makeVideo(threeColours());
    StreamRig rig;
    // The cut falls at a byte count and not at a chosen frame, so the test below accepts a wide
    // range for the time at which playback stalls.
    const std::size_t part = bytes.size() * 4 / 5;
    auto buffer = bufferOf(bytes, part, false);
    rig.stream.play(buffer);
    rig.run(3000);
    const std::vector<std::string> stalled = {"NetStream.Play.Start", "metadata", "NetStream.Buffer.Full",
                                              "NetStream.Buffer.Empty"};
    // Must hold before going on, since the tail below is taken from the fifth code onwards.
    ASSERT_EQ(rig.codes, stalled);
    const double heldAt = rig.stream.time();
    EXPECT_GT(heldAt, 0.5);
    EXPECT_LT(heldAt, 2.5);
    rig.run(1000);
    EXPECT_EQ(rig.stream.time(), heldAt) << "time waits while buffering";

    buffer->append({bytes.data() + part, bytes.size() - part});
    buffer->finish(StreamBuffer::End::Complete);
    rig.run(4000);
    const std::vector<std::string> tail(rig.codes.begin() + 4, rig.codes.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"NetStream.Buffer.Full", "NetStream.Play.Stop"}));
    EXPECT_TRUE(near(rig.centre(), kBlue));
}

TEST(VideoStreamTest, UnreadableStreamsEndWithTheirCode)
{
    const auto good = makeVideo(threeColours());
    const std::string text = "this is plainly not a video file, only words repeated. ";
    std::vector<std::uint8_t> words;
    // 200 copies of 55 characters make 11000 bytes, so this case fails on its content and not for
    // being short.
    for (int i = 0; i < 200; ++i) words.insert(words.end(), text.begin(), text.end());

    struct Case {
        const char* name;
        std::shared_ptr<StreamBuffer> buffer;
        const char* code;
    };
    auto failed = std::make_shared<StreamBuffer>();
    failed->finish(StreamBuffer::End::Failed);
    // Twenty bytes hold the 9-byte FLV header and the start of the first tag, but no whole tag and
    // so no frame.
    const Case cases[] = {
        {"download failed", failed, "NetStream.Play.StreamNotFound"},
        {"words", bufferOf(words, SIZE_MAX, true), "NetStream.Play.FileStructureInvalid"},
        {"header only", bufferOf(good, 20, true), "NetStream.Play.FileStructureInvalid"},
    };
    for (const Case& c : cases) {
        StreamRig rig;
        rig.stream.play(c.buffer);
        rig.run(1000);
        // One code and no other: a stream that can't be read must not report a start first.
        ASSERT_EQ(rig.codes.size(), 1u) << c.name;
        EXPECT_EQ(rig.codes[0], c.code) << c.name;
        EXPECT_EQ(rig.stream.frame(), nullptr) << c.name;
    }
}

TEST(VideoStreamTest, DamagedBytesAfterTheHeaderEndTheStreamWithoutACrash)
{
    auto bytes = makeVideo(threeColours());
    // The first third stays whole, so the stream can start; after that every seventh byte is
    // overwritten.
    for (std::size_t i = bytes.size() / 3; i < bytes.size(); i += 7) bytes[i] = static_cast<std::uint8_t>(i * 31);
    StreamRig rig;
    rig.stream.play(bufferOf(bytes, SIZE_MAX, true));
    rig.run(5000);
    ASSERT_FALSE(rig.codes.empty());
    EXPECT_EQ(rig.codes.front(), "NetStream.Play.Start");
    EXPECT_EQ(rig.codes.back(), "NetStream.Play.Stop");
}

TEST(VideoStreamTest, FramesWhoseWidthIsNoMultipleOfTheScalersStepArriveWholeAndTight)
{
    // 33 by 17 is odd both ways, so its chroma planes are rounded up to 17 by 9.
    const struct {
        int width, height;
    } sizes[] = {{426, 240}, {33, 17}, {120, 90}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        std::vector<TestColour> frames(10, kRed);
        frames.insert(frames.end(), 10, kBlue);
        StreamRig rig;
        rig.stream.play(bufferOf(makeVideo(frames, size.width, size.height), SIZE_MAX, true));
        // One second of red comes first, so 1.5 seconds is in the middle of blue. The run further
        // down goes to 2.5, past the end at 2.0.
        rig.run(1500);
        const raster::Picture* frame = rig.stream.frame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width(), size.width);
        EXPECT_EQ(frame->height(), size.height);
        // Four bytes a pixel and no padding between rows: 33 by 17 must give 2244 bytes.
        EXPECT_EQ(frame->bytes().size(), static_cast<std::size_t>(size.width) * size.height * 4);
        // The last column and the last row are the frame's own colour, as is the middle.
        for (const auto& [x, y] :
             {std::pair{size.width - 1, size.height - 1}, std::pair{size.width - 1, size.height / 2},
              std::pair{size.width / 2, size.height - 1}}) {
            EXPECT_TRUE(near(frame->pixel(x, y), kBlue)) << x << "," << y;
        }
        rig.run(1000);
        EXPECT_EQ(rig.codes.back(), "NetStream.Play.Stop");
    }
}

TEST(VideoStreamTest, PlaysALocalFileAndStopsWhenClosed)
{
    const auto path = std::filesystem::temp_directory_path() / ("video-" + std::to_string(::getpid()) + ".flv");
    const auto bytes = makeVideo(threeColours());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is played.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    StreamRig rig;
    rig.stream.play(path.string());
    rig.run(100);
    EXPECT_TRUE(near(rig.centre(), kRed));
    rig.stream.close();
    EXPECT_FALSE(rig.stream.active());
    // Counted after closing, so a code sent by the close itself would be allowed; only later ones
    // fail.
    const auto seen = rig.codes.size();
    rig.run(5000);
    EXPECT_EQ(rig.codes.size(), seen) << "a closed stream reports nothing more";

    rig.stream.play((path.string() + ".missing"));
    rig.run(100);
    EXPECT_EQ(rig.codes.back(), "NetStream.Play.StreamNotFound");
    std::filesystem::remove(path);
}

TEST(VideoStreamTest, TheSoundTrackReachesTheOutputAtTheVolume)
{
    // The track is 22050 Hz mono, so reaching this output takes both resampling and spreading over
    // two channels.
    auto output = std::make_shared<media::VideoSound>(44100, 2);
    StreamRig rig;
    rig.stream.setSoundOutput(output);
    rig.stream.play(bufferOf(makeVideo(threeColours(), 64, 48, 10, "flv", AV_CODEC_ID_FLV1, 440), SIZE_MAX, true));
    rig.run(100);
    ASSERT_GT(output->queued(), 4000u) << "decoded ahead with the frames";
    // 2048 values are 1024 for each channel, about 23 ms at 44100 Hz. That covers some ten periods
    // of the 440 Hz tone, so its crest is sure to be met. Each call also takes sound from the
    // queue, unless the stream is paused.
    auto peak = [&] {
        std::vector<std::int16_t> out(2048);
        output->mix(out);
        int p = 0;
        for (const auto v : out) p = std::max(p, std::abs(static_cast<int>(v)));
        return p;
    };
    // Mono spreads over both channels at -3 dB.
    EXPECT_NEAR(peak(), 12000 / std::sqrt(2.0), 300) << "the tone, resampled to the output";
    // The expected peak halves with the volume, from about 8485 to about 4243.
    rig.stream.setVolume(0.5);
    EXPECT_NEAR(peak(), 6000 / std::sqrt(2.0), 300);
    rig.stream.pause();
    const auto kept = output->queued();
    EXPECT_EQ(peak(), 0) << "paused: silence";
    EXPECT_GE(output->queued(), kept) << "and nothing is taken from the queue";
    rig.stream.close();
    EXPECT_EQ(output->queued(), 0u);
}

}  // namespace
}  // namespace torvane::testing
