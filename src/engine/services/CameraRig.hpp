#pragma once

namespace torvane {

// The scene camera with its controller.
class CameraRig {
public:
    virtual ~CameraRig() = default;
    virtual void updateController() = 0;
    virtual double x() const = 0;
    virtual double z() const = 0;
    virtual void clean() = 0;
    virtual void reset() = 0;
};

}  // namespace torvane
