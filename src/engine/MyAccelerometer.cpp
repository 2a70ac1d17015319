#include "engine/MyAccelerometer.hpp"

namespace torvane {

void MyAccelerometer::update(double ax, double ay, double az)
{
    if (!supported_) {
        return;
    }
    // The x axis is mirrored so that tilting right reads positive in game space.
    x_ = -ax;
    y_ = ay;
    z_ = az;
}

}  // namespace torvane
