#include "engine/MyAccelerometer.hpp"

#include "platform/js/ClassTable.hpp"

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

namespace torvane {

const js::ClassTable& MyAccelerometer::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyAccelerometer>("MyAccelerometer")
                                        .readOnly("x", &MyAccelerometer::x)
                                        .readOnly("y", &MyAccelerometer::y)
                                        .readOnly("z", &MyAccelerometer::z)
                                        .build();
    return t;
}

}  // namespace torvane
