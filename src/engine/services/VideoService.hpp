#pragma once

#include <functional>
#include <optional>
#include <string>

namespace torvane {

class TorvaneEngine;

namespace js {
class ScriptObject;
}

// The full-screen video player as the play states reach it.
class VideoService {
public:
    using Resolved = std::function<void(const std::string& url, const std::optional<std::string>& address)>;

    virtual ~VideoService() = default;
    // The engine that owns this service; services are made before it, so it tells them.
    virtual void attach(TorvaneEngine& /*engine*/) {}
    virtual void setPaused(bool paused) = 0;
    virtual void clean() = 0;
    // 0 silences the video's sound, 1 is full volume.
    virtual void setMasterVolume(double volume) = 0;
    // Turns a video link into the stream address to play, or none; asset loading resolves every
    // link of a game this way before it runs.
    virtual void ResolveVideoUrl(const std::string& url, Resolved onComplete) { onComplete(url, std::nullopt); }
    // What scripts see as `engine.videoplayer`; null when the service has no script side.
    virtual js::ScriptObject* scriptObject() { return nullptr; }
};

}  // namespace torvane
