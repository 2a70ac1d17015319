#pragma once

#include <memory>
#include <string>

#include "overlay/MySprite.hpp"
#include "platform/display2d/Image.hpp"

namespace torvane {

// The on-screen joystick: a base disc and a knob that follows the finger within the disc. The
// direction flags follow the finger's offset from the centre, each axis beyond its dead zone,
// and are written into the engine's key map under the mapped key codes.
class MyJoystick : public MySprite {
public:
    static constexpr int RADIUS1 = 40;
    static constexpr int RADIUS2 = 100;
    static constexpr int DISTANCE_MIN = 50;
    static constexpr int DISTANCE_MAX = 100;
    // From a touch begin to its end on any joystick; the camera controller ignores such presses.
    static bool isJoystickDown;

    explicit MyJoystick(TorvaneEngine* engine = nullptr);
    ~MyJoystick() override;

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    bool Up = false, Down = false, Left = false, Right = false;
    bool None = true;
    double speed_factor = 0;
    double angle = 0;

    // The direction takes the code of a key name; an unknown name unmaps it (-1).
    void leftKey(const std::string& name);
    void rightKey(const std::string& name);
    void upKey(const std::string& name);
    void downKey(const std::string& name);
    int leftCode() const { return left_; }
    int rightCode() const { return right_; }
    int upCode() const { return up_; }
    int downCode() const { return down_; }

    int knobX() const { return knobX_; }
    int knobY() const { return knobY_; }
    const std::shared_ptr<display2d::Image>& base() const { return base_; }

    // Removes the touch handler and every child.
    void destroy();
    void dispose() override;

private:
    void onTouch(class display2d::TouchEvent& event);
    void release();
    void press(double touchX, double touchY);
    void writeKey(int code, bool pressed);

    int left_ = 37, right_ = 39, up_ = 38, down_ = 40;
    int knobX_ = 0, knobY_ = 0;
    std::shared_ptr<display2d::Image> base_;
    std::shared_ptr<display2d::Image> knob_;
    display2d::DisplayObject::ListenerId handler_ = 0;
};

}  // namespace torvane
