#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Stage.hpp"
#include "engine/services/SoundService.hpp"
#include "platform/app/Liveness.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/media/SoundManager.hpp"

namespace torvane {

class TorvaneEngine;

// The game's named sounds (`engine.mySound`): loads a sound file under a name, watched by a
// timer and retried, and plays named sounds with volume, start, loops, overlap rules and fades.
// The sounds themselves live in the sound manager, which also holds the global mute.
class MySound final : public js::ScriptObject, public SoundService {
public:
    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    using OnComplete = std::function<void(const std::string& url, const std::string& name, bool ok)>;

    static constexpr double kTimeOutMs = 5000;
    static constexpr int kRetries = 2;

    explicit MySound(TorvaneEngine& engine);
    ~MySound() override;

    // Each attempt that ends reports through `onComplete`, so one call can report more than once.
    void LoadSound(const std::string& url, const std::string& name, OnComplete onComplete = {},
                   double timeOut = kTimeOutMs, int numRetries = kRetries);
    // Plays only while the game runs; fades go to and from `volume`, and a fade-out ends the sound.
    // Returns the playing instance, 0 when nothing plays.
    media::SoundInstance PlaySound(const std::string& name, double volume = 1, double startTime = 0, int loops = 0,
                                   bool allowMultiple = false, bool allowInterrupt = true, bool fadeIn = false,
                                   double fadeInDuration = 1000, bool fadeOut = false, double fadeOutDuration = 1000);
    void StopAll() { sounds_.stopAll(); }
    void PauseAll() { sounds_.pauseAll(); }
    void ResumeAll() { sounds_.resumeAll(); }
    void Clear();

    // The engine's seam.
    void resumeAll() override { ResumeAll(); }
    void pauseAll() override { PauseAll(); }
    void stopAll() override { StopAll(); }
    void clearLibrary() override { Clear(); }
    void setMute(bool mute) override { sounds_.setMute(mute); }
    bool muted() const override { return sounds_.muted(); }
    void loadSound(const std::string& file, const std::string& name, std::function<void()> done) override
    {
        LoadSound(file, name, [done = std::move(done)](const std::string&, const std::string&, bool) { done(); });
    }
    js::ScriptObject* scriptObject() override { return this; }

    media::SoundManager& sounds() { return sounds_; }

    // Where a sound address loads from: an absolute address (holding "." and ":") unchanged,
    // any other below the sounds folder.
    static std::string SoundUrl(const std::string& url, const std::string& soundsDir);

private:
    struct Attempt {
        Stage::TimerId timer = 0;
    };

    void attempt(const std::string& url, const std::string& name, const OnComplete& onComplete, double timeOut,
                 int numRetries);
    void loaded(std::uint64_t attemptId, const std::string& url, const std::string& name, const OnComplete& onComplete,
                bool ioOk, const std::vector<std::uint8_t>& bytes, const std::string& errorText);
    void endAttempt(std::uint64_t attemptId);
    void fail(const std::exception& error);

    TorvaneEngine& engine_;
    media::SoundManager sounds_;
    std::map<std::uint64_t, Attempt> attempts_;
    std::uint64_t nextAttempt_ = 1;
    Stage::ListenerId frameListener_ = 0;
    app::Liveness life_;
};

}  // namespace torvane
