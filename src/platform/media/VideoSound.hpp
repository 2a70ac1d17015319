#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>

namespace torvane::media {

// The sound of the video being played: 16-bit interleaved samples, queued by the decoder and
// pulled by the mixer's music hook (the game's own sounds use the mixer's channels, so the
// hook is free). One hooked output per process: a newer one takes the hook over. Paused, the
// hook plays silence and keeps the queue.
class VideoSound {
public:
    // About two seconds at 48 kHz stereo; the decoder's surplus is dropped.
    static constexpr std::size_t kMaxQueuedSamples = 2 * 48000 * 2;

    // An output in the given format that no mixer pulls from (the caller calls `mix`).
    VideoSound(int frequency, int channels);
    ~VideoSound();
    VideoSound(const VideoSound&) = delete;
    VideoSound& operator=(const VideoSound&) = delete;

    // An output hooked into the open mixer, in its format; null when no audio device is open.
    static std::shared_ptr<VideoSound> forMixer();

    int frequency() const { return frequency_; }
    int channels() const { return channels_; }

    // Decoder side.
    void push(std::span<const std::int16_t> samples);
    void clear();
    std::size_t queued() const;

    void setVolume(double volume);
    void setPaused(bool paused);

    // Fills `out` (16-bit samples, the output's channels interleaved) from the queue at the
    // volume; silence where it has nothing.
    void mix(std::span<std::int16_t> out);

private:
    static void hook(void* self, std::uint8_t* stream, int bytes);

    int frequency_, channels_;
    bool hooked_ = false;
    mutable std::mutex mutex_;
    std::deque<std::int16_t> samples_;
    double volume_ = 1;
    bool paused_ = false;
};

}  // namespace torvane::media
