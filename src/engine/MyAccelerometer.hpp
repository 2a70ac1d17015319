#pragma once

#include "platform/js/ScriptObject.hpp"

namespace torvane {

// Polled device tilt; stays at 0 on a device without a sensor.
class MyAccelerometer final : public js::ScriptObject {
public:
    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    explicit MyAccelerometer(bool supported = false) : supported_(supported) {}

    bool isSupported() const { return supported_; }
    void setSupported(bool supported) { supported_ = supported; }
    // One sensor update, in the sensor's units along the device axes.
    void update(double ax, double ay, double az);

    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }

private:
    bool supported_;
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
};

}  // namespace torvane
