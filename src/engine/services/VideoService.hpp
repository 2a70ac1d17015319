#pragma once

namespace torvane {

// The full-screen video player as the play states reach it.
class VideoService {
public:
    virtual ~VideoService() = default;
    virtual void setPaused(bool paused) = 0;
    virtual void clean() = 0;
};

}  // namespace torvane
