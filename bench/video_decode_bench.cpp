// How fast a progressive video decodes and reaches the player's clock: a 640 x 480 clip of
// 60 frames played from memory on a manual clock, a frame of stream time per step. A stream
// keeps up with a 30 fps video while one iteration stays under its two seconds of play.
#include <benchmark/benchmark.h>

#include "platform/app/ManualClock.hpp"
#include "platform/media/TestVideo.hpp"
#include "platform/media/VideoStream.hpp"

namespace {

using torvane::testing::TestColour;

const std::vector<std::uint8_t>& clip()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<TestColour> frames;
        for (int i = 0; i < 60; ++i)
            frames.push_back({static_cast<std::uint8_t>(i * 4), 100, static_cast<std::uint8_t>(255 - i * 4)});
        return torvane::testing::makeVideo(frames, 640, 480, 30);
    }();
    return bytes;
}

void PlayClipToTheEnd(benchmark::State& state)
{
    const auto& bytes = clip();
    std::int64_t frames = 0;
    for (auto _ : state) {
        torvane::app::ManualClock clock;
        torvane::media::VideoStream stream(clock);
        bool ended = false;
        stream.onStatus = [&](const std::string& code) { ended = ended || code == "NetStream.Play.Stop"; };
        auto buffer = std::make_shared<torvane::media::StreamBuffer>();
        buffer->append(bytes);
        buffer->finish(torvane::media::StreamBuffer::End::Complete);
        stream.play(buffer);
        for (int step = 0; step < 1000 && !ended; ++step) {
            stream.settle();
            stream.update();
            clock.advance(1000.0 / 30);
        }
        frames += static_cast<std::int64_t>(stream.frameSerial());
        if (!ended) state.SkipWithError("the clip did not end");
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(PlayClipToTheEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
