#pragma once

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
    virtual void setGlobalMute(bool mute) = 0;
    virtual bool globalMute() const = 0;
    // What scripts see as `engine.mySound`; null when the service has no script side.
    virtual js::ScriptObject* scriptObject() { return nullptr; }
};

}  // namespace torvane
