#pragma once

namespace torvane {

// The message line, the script random object and the joystick flag, which `Clean` resets.
class RunResettables {
public:
    virtual ~RunResettables() = default;
    virtual void clearMessage() = 0;
    virtual void resetRandom() = 0;
    virtual void releaseJoystick() = 0;
};

}  // namespace torvane
