/*
 * Queues decoded samples under a lock and hands them out when the SDL mixer's music hook asks for
 * more. The decoder pushes on its thread and the mixer pulls on its own, while volume and pause
 * take effect at the pull. A process-wide pointer under its own mutex records which output owns
 * the hook.
 */
#include "platform/media/VideoSound.hpp"

#include <algorithm>
#include <cmath>

#include <SDL_mixer.h>

namespace torvane::media {

namespace {

// The output the mixer's hook currently feeds.
std::mutex gHookMutex;
VideoSound* gHooked = nullptr;

}  // namespace

VideoSound::VideoSound(int frequency, int channels) : frequency_(frequency), channels_(channels) {}

VideoSound::~VideoSound()
{
    if (!hooked_) return;
    std::lock_guard lock(gHookMutex);
    // If a newer output has taken the hook over, it must stay, so just the current owner unhooks.
    if (gHooked == this) {
        Mix_HookMusic(nullptr, nullptr);  // returns once the mixer no longer calls us
        gHooked = nullptr;
    }
}

std::shared_ptr<VideoSound> VideoSound::forMixer()
{
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The queue holds native 16-bit samples and `hook` casts the mixer's bytes to that type, so
    // another device format is refused.
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS || channels < 1) return nullptr;
    auto sound = std::make_shared<VideoSound>(frequency, channels);
    std::lock_guard lock(gHookMutex);
    sound->hooked_ = true;
    gHooked = sound.get();
    Mix_HookMusic(&VideoSound::hook, sound.get());
    return sound;
}

void VideoSound::hook(void* self, std::uint8_t* stream, int bytes)
{
    static_cast<VideoSound*>(self)->mix({reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 2});
}

void VideoSound::push(std::span<const std::int16_t> samples)
{
    std::lock_guard lock(mutex_);
    // The inner `min` keeps the unsigned subtraction from wrapping. With room for 101 samples in
    // stereo, 100 are taken and the rest of the push is dropped.
    const std::size_t room = kMaxQueuedSamples - std::min(kMaxQueuedSamples, samples_.size());
    // Whole frames only, so channels never swap.
    std::size_t take = std::min(room, samples.size());
    take -= take % static_cast<std::size_t>(channels_);
    samples_.insert(samples_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
}

void VideoSound::clear()
{
    std::lock_guard lock(mutex_);
    samples_.clear();
}

std::size_t VideoSound::queued() const
{
    std::lock_guard lock(mutex_);
    return samples_.size();
}

void VideoSound::setVolume(double volume)
{
    std::lock_guard lock(mutex_);
    // NaN and infinities become silence, since clamping would let NaN through.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
}

void VideoSound::setPaused(bool paused)
{
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

void VideoSound::mix(std::span<std::int16_t> out)
{
    std::lock_guard lock(mutex_);
    std::size_t i = 0;
    if (!paused_) {
        for (; i < out.size() && !samples_.empty(); ++i) {
            // The volume applies here rather than in `push`, so a change is heard on samples
            // already queued. At most 1, it cannot take a sample out of 16-bit range: 20000 at
            // 0.25 gives 5000.
            out[i] = static_cast<std::int16_t>(std::lround(samples_.front() * volume_));
            samples_.pop_front();
        }
    }
    // While paused `i` is still 0, so the whole block is silence; with 4 samples queued for a
    // block of 10, the last 6 are.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), std::int16_t{0});
}

}  // namespace torvane::media
