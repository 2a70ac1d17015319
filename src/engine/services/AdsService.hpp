#pragma once

namespace torvane {

class AdsService {
public:
    virtual ~AdsService() = default;
    virtual void clean() = 0;
};

}  // namespace torvane
