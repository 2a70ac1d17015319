#pragma once

#include <functional>
#include <string>

namespace torvane {

namespace js {
class ScriptObject;
}

class SoundService {
public:
    virtual ~SoundService() = default;
    virtual void resumeAll() = 0;
    virtual void pauseAll() = 0;
    virtual void stopAll() = 0;
    virtual void clearLibrary() = 0;
    // One switch over every sound, kept across plays and cleans.
    virtual void setMute(bool /*mute*/) {}
    virtual bool muted() const = 0;
    // Loads a sound file under a name for the asset loading; `done` follows once it has an
    // answer, loaded or not.
    virtual void loadSound(const std::string& /*file*/, const std::string& /*name*/, std::function<void()> done)
    {
        done();
    }
    // What scripts see as `engine.mySound`; null when the service has no script side.
    virtual js::ScriptObject* scriptObject() { return nullptr; }
};

}  // namespace torvane
