/*
 * Plays named sounds through SDL_mixer. addSound decodes a file into a chunk, opening the audio
 * device when first needed; play puts the chunk on a mixer channel and records a voice under a new
 * id, which the other calls take. Fades are worked out here from the clock, not by the mixer, so
 * they move on only when update runs. While paused, time stands still at pausedAt_. A voice shares
 * ownership of its samples, so they last as long as its channel may read them.
 */
#include "platform/media/SoundManager.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace torvane::media {

struct SoundManager::Sound {
    std::shared_ptr<Mix_Chunk> chunk;
};

namespace {

// std::clamp would let NaN through, and it would then reach the rounding in applyVolume.
double clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

std::shared_ptr<Mix_Chunk> ownChunk(Mix_Chunk* chunk)
{
    return std::shared_ptr<Mix_Chunk>(chunk, [](Mix_Chunk* c) { Mix_FreeChunk(c); });
}

}  // namespace

SoundManager::SoundManager(const app::Clock& clock) : clock_(clock) {}

SoundManager::~SoundManager()
{
    // Comes first so that channels are halted and chunks let go while the mixer is still open.
    removeAll();
    if (open_) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SoundManager::open()
{
    // The device is tried once. A failure is remembered, so later sounds are turned down at once
    // without another attempt or warning.
    if (triedOpen_) return open_;
    triedOpen_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::warn("sound: no audio: {}", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        spdlog::warn("sound: no audio device: {}", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
    return true;
}

double SoundManager::now() const { return clock_.nowMs(); }

bool SoundManager::addSound(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* error)
{
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (name.empty()) return fail("a sound needs a name");
    // The first sound under a name stays; later bytes for it are ignored and the call still
    // succeeds.
    if (hasSound(name)) return true;
    if (!open()) return fail("no audio device");
    if (bytes.empty()) return fail("empty sound file");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail(SDL_GetError());
    // The 1 makes the mixer close rw, on failure too. The samples are decoded into the chunk's own
    // memory, so the caller's bytes are not needed afterwards.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) return fail(std::string("unreadable sound: ") + Mix_GetError());
    auto sound = std::make_shared<Sound>();
    sound->chunk = ownChunk(chunk);
    sounds_.emplace(name, std::move(sound));
    return true;
}

void SoundManager::removeAll()
{
    stopAll();
    sounds_.clear();
}

SoundInstance SoundManager::play(const std::string& name, double volume, double startTimeMs, int loops,
                                 bool allowMultiple, bool allowInterrupt)
{
    // Clears out voices that have ended, so they do not count as still playing in the check below.
    update();
    auto found = sounds_.find(name);
    if (found == sounds_.end() || !open_) return 0;
    if (!allowMultiple) {
        // Ids are gathered first because stopVoice erases from voices_, which must not happen
        // inside the loop over it.
        std::vector<SoundInstance> same;
        for (const auto& [id, voice] : voices_) {
            if (voice.name == name) same.push_back(id);
        }
        if (!same.empty()) {
            if (!allowInterrupt) return 0;
            for (SoundInstance id : same) stopVoice(id);
        }
    }

    std::shared_ptr<Mix_Chunk> chunk = found->second->chunk;
    if (startTimeMs > 0) {
        int frequency = 0;
        int channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        const std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
        // Cut to whole frames so the view starts on a frame's first channel. At 44100 Hz in 16-bit
        // stereo, 500 ms is 22050 frames of 4 bytes, an offset of 88200.
        const std::size_t frames = static_cast<std::size_t>(startTimeMs * frequency / 1000.0);
        const std::size_t offset = frames * frameBytes;
        if (offset >= chunk->alen) return 0;  // starts past its end: nothing to hear
        // A view into the decoded samples that keeps them alive.
        Mix_Chunk* view = Mix_QuickLoad_RAW(chunk->abuf + offset, static_cast<Uint32>(chunk->alen - offset));
        if (!view) return 0;
        // Freeing the view releases only its header, as the samples belong to the full chunk; the
        // captured pointer keeps that chunk until the view goes.
        chunk = std::shared_ptr<Mix_Chunk>(view, [keep = chunk](Mix_Chunk* c) { Mix_FreeChunk(c); });
    }

    // Loops counts repeats: 0 plays once, 2 plays three times, -1 repeats without end, and
    // anything lower is taken as -1. Repeats of a view start again at startTimeMs, not at the
    // sound's beginning. With every channel busy this fails and play returns 0.
    const int channel = Mix_PlayChannel(-1, chunk.get(), std::max(loops, -1));
    if (channel < 0) {
        spdlog::debug("sound {} not played: {}", name, Mix_GetError());
        return 0;
    }
    // The mixer may hand out the channel of an instance that just ended.
    std::erase_if(voices_, [channel](const auto& entry) { return entry.second.channel == channel; });
    Voice voice;
    voice.name = name;
    voice.channel = channel;
    voice.chunk = std::move(chunk);
    voice.volume = clamp01(volume);
    const SoundInstance id = next_++;
    // A channel keeps the volume its last sound had, so it is set for every new voice.
    applyVolume(voice);
    voices_.emplace(id, std::move(voice));
    return id;
}

// Queues a fade behind those already waiting. Only the first in the queue starts now and sets the
// volume to its start value; a later one begins when those before it are done. A negative duration
// counts as 0, a jump to the end value.
void SoundManager::fade(SoundInstance instance, double from, double to, double durationMs)
{
    auto it = voices_.find(instance);
    if (it == voices_.end()) return;
    Voice& voice = it->second;
    const bool first = voice.fades.empty();
    voice.fades.push_back(Fade{false, clamp01(from), clamp01(to), std::max(0.0, durationMs)});
    if (first) {
        // While paused the start is the pause time, since resumeAll will add the whole pause to
        // it.
        voice.fadeStart = paused_ ? pausedAt_ : now();
        voice.volume = voice.fades.front().from;
        applyVolume(voice);
    }
    update();
}

void SoundManager::fadeTo(SoundInstance instance, double to, double durationMs)
{
    auto it = voices_.find(instance);
    if (it == voices_.end()) return;
    Voice& voice = it->second;
    const bool first = voice.fades.empty();
    // The volume taken here holds only if this fade starts now; behind others, stepFades replaces
    // it with the level the previous fade ended on.
    voice.fades.push_back(Fade{true, voice.volume, clamp01(to), std::max(0.0, durationMs)});
    if (first) voice.fadeStart = paused_ ? pausedAt_ : now();
    update();
}

// Brings the voice's volume to time `at`, finishing as many fades as have run out; false means the
// sound should stop. Take 1 to 0.5 over 100 ms, then fadeTo 1 over 200 ms, first stepped at 150
// ms: the first fade ends at 0.5, the second starts from there at 100 ms, and 50 of its 200 ms
// give 0.625.
bool SoundManager::stepFades(Voice& voice, double at)
{
    while (!voice.fades.empty()) {
        Fade& f = voice.fades.front();
        const double elapsed = at - voice.fadeStart;
        if (f.durationMs > 0 && elapsed < f.durationMs) {
            voice.volume = f.from + (f.to - f.from) * (elapsed / f.durationMs);
            return true;
        }
        voice.volume = f.to;
        // Any fades still queued behind it are dropped with the voice.
        if (f.to <= 0) return false;  // a fade-out ends the sound
        // Moves on by the duration, not to `at`, so a late update does not delay the next fade. It
        // must precede the erase, which ends the life of f.
        voice.fadeStart += f.durationMs;
        voice.fades.erase(voice.fades.begin());
        if (!voice.fades.empty() && voice.fades.front().fromCurrent) voice.fades.front().from = voice.volume;
    }
    return true;
}

void SoundManager::update()
{
    const double at = paused_ ? pausedAt_ : now();
    std::vector<SoundInstance> ended;
    for (auto& [id, voice] : voices_) {
        // Paused channels still count as playing for the mixer, so a pause does not end their
        // voices.
        if (!Mix_Playing(voice.channel) || !stepFades(voice, at)) {
            ended.push_back(id);
            continue;
        }
        applyVolume(voice);
    }
    for (SoundInstance id : ended) stopVoice(id);
}

void SoundManager::applyVolume(Voice& voice) const
{
    // Mute changes only the channel's level: voice.volume and its fades carry on, so unmuting
    // returns to where they have got to. A volume of 0.5 gives 64 of 128.
    Mix_Volume(voice.channel, mute_ ? 0 : static_cast<int>(std::lround(voice.volume * MIX_MAX_VOLUME)));
}

void SoundManager::stopVoice(SoundInstance id)
{
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    // Halted before the erase, which may free the samples the channel is reading.
    if (open_) Mix_HaltChannel(it->second.channel);
    voices_.erase(it);
}

void SoundManager::stopAll()
{
    if (open_) Mix_HaltChannel(-1);
    voices_.clear();
}

void SoundManager::pauseAll()
{
    // A second pause must not move pausedAt_, or resumeAll would count too little time away.
    if (paused_) return;
    // Runs before paused_ is set, so fades are brought up to the present and not to an old
    // pausedAt_.
    update();
    paused_ = true;
    pausedAt_ = now();
    if (open_) Mix_Pause(-1);
}

void SoundManager::resumeAll()
{
    if (!paused_) return;
    // Shifting each start by the pause leaves the elapsed time unchanged: a fade begun at 800,
    // paused at 1000 and resumed at 5000 now starts at 4800, still 200 ms in.
    const double away = now() - pausedAt_;
    for (auto& [id, voice] : voices_) voice.fadeStart += away;
    paused_ = false;
    if (open_) Mix_Resume(-1);
    update();
}

void SoundManager::setMute(bool mute)
{
    mute_ = mute;
    for (auto& [id, voice] : voices_) applyVolume(voice);
}

bool SoundManager::playing(SoundInstance instance) const
{
    auto it = voices_.find(instance);
    // The mixer is asked too, since a voice that has ended stays in the map until the next update.
    return it != voices_.end() && Mix_Playing(it->second.channel);
}

double SoundManager::volume(SoundInstance instance) const
{
    auto it = voices_.find(instance);
    return it == voices_.end() ? 0.0 : it->second.volume;
}

int SoundManager::mixerVolume(SoundInstance instance) const
{
    auto it = voices_.find(instance);
    // A volume of -1 asks for the channel's level without changing it; unlike volume(), this shows
    // the effect of mute.
    return it == voices_.end() ? 0 : Mix_Volume(it->second.channel, -1);
}

std::size_t SoundManager::playingCount() const
{
    return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(),
                                                  [](const auto& e) { return Mix_Playing(e.second.channel) != 0; }));
}

}  // namespace torvane::media
