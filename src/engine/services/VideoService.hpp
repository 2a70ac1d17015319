#pragma once

namespace torvane {

// The full-screen video player as the play states reach it.
class VideoService {
public:
    virtual ~VideoService() = default;
    virtual void setPaused(bool paused) = 0;
    virtual void clean() = 0;
    // 0 silences the video's sound, 1 is full volume.
    virtual void setMasterVolume(double volume) = 0;
};

}  // namespace torvane
