#pragma once

namespace torvane {

class SoundService {
public:
    virtual ~SoundService() = default;
    virtual void resumeAll() = 0;
    virtual void pauseAll() = 0;
    virtual void stopAll() = 0;
    virtual void clearLibrary() = 0;
};

}  // namespace torvane
