#pragma once

namespace torvane {

// Polled device tilt; stays at 0 on a device without a sensor.
class MyAccelerometer {
public:
    explicit MyAccelerometer(bool supported = false) : supported_(supported) {}

    bool isSupported() const { return supported_; }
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
