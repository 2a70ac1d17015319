#pragma once

namespace torvane {

class MultiplayerService {
public:
    virtual ~MultiplayerService() = default;
    virtual void disconnect() = 0;
    virtual void clean() = 0;
};

}  // namespace torvane
