#pragma once

namespace torvane::app {

// What the device offers, as the engine asks it. The stage fills it from SDL; tests set it.
struct DeviceProfile {
    bool hasAccelerometer = false;
    bool hasTouchScreen = false;
    // Desktop only: Escape is delivered as the back key instead of as a key.
    bool escapeIsBack = false;
};

}  // namespace torvane::app
