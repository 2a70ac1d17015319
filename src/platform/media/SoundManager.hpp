#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Clock.hpp"

struct Mix_Chunk;

namespace torvane::media {

using SoundInstance = std::uint64_t;  // 0 is never a playing instance

// Named sounds on SDL2_mixer: each name is decoded once (WAV, MP3, OGG ...) and plays on its
// own mixer channel per instance. Fades run on the given clock and advance in `update`, so a
// paused game keeps its fades where they were. Volumes are 0..1; the global mute silences every
// channel without touching the volumes. The mixer device is one per process: one manager at a
// time drives it.
class SoundManager {
public:
    static constexpr int kChannels = 32;

    explicit SoundManager(const app::Clock& clock);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens the audio device on first use; false (and traced) when there is none.
    bool open();
    bool isOpen() const { return open_; }

    // Decodes `bytes` and keeps the sound under `name`; a registered name keeps its first sound.
    // False with `error` set when the bytes are no sound the mixer can read.
    bool addSound(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);
    bool hasSound(const std::string& name) const { return sounds_.count(name) != 0; }
    std::size_t soundCount() const { return sounds_.size(); }
    // Stops everything and forgets every sound.
    void removeAll();

    // Plays a named sound from `startTimeMs`, repeated `loops` more times (-1: without end).
    // Already playing and not `allowMultiple`: `allowInterrupt` restarts it, otherwise nothing
    // new plays. Returns the instance, or 0 when nothing plays.
    SoundInstance play(const std::string& name, double volume = 1, double startTimeMs = 0, int loops = 0,
                       bool allowMultiple = false, bool allowInterrupt = true);
    // Fades an instance from one volume to another over `durationMs`; `fadeTo` starts from the
    // volume it has when the fade begins. A fade asked for while one runs follows it. An
    // instance that fades to 0 ends.
    void fade(SoundInstance instance, double from, double to, double durationMs);
    void fadeTo(SoundInstance instance, double to, double durationMs);

    void stopAll();
    void pauseAll();
    void resumeAll();
    bool paused() const { return paused_; }

    void setMute(bool mute);
    bool muted() const { return mute_; }

    // Moves fades to the clock's time and forgets instances that have ended.
    void update();

    bool playing(SoundInstance instance) const;
    // The instance's own volume (before mute), or 0 once it has ended.
    double volume(SoundInstance instance) const;
    // What the mixer plays the instance at, 0..128.
    int mixerVolume(SoundInstance instance) const;
    std::size_t playingCount() const;

private:
    struct Sound;
    struct Fade {
        bool fromCurrent = false;
        double from = 0;
        double to = 0;
        double durationMs = 0;
    };
    struct Voice {
        std::string name;
        int channel = -1;
        std::shared_ptr<Mix_Chunk> chunk;  // an offset view for a start time, else the sound's own
        double volume = 1;
        std::vector<Fade> fades;  // the first runs, the rest follow
        double fadeStart = 0;
    };

    double now() const;
    void applyVolume(Voice& voice) const;
    void stopVoice(SoundInstance id);
    // Steps the running fade; false when the voice faded out and ended.
    bool stepFades(Voice& voice, double at);

    const app::Clock& clock_;
    bool open_ = false;
    bool triedOpen_ = false;
    bool paused_ = false;
    double pausedAt_ = 0;
    bool mute_ = false;
    std::map<std::string, std::shared_ptr<Sound>> sounds_;
    std::map<SoundInstance, Voice> voices_;
    SoundInstance next_ = 1;
};

}  // namespace torvane::media
