/*
 * Turns touches on the base disc into a knob position, direction flags, an angle and a speed
 * factor, and copies the flags into the engine's key map so that they read like pressed keys.
 * onTouch() picks the touch, converts it to the parent's space and passes it to press(), or calls
 * release() when the touch ends. isJoystickDown is static, so joysticks share one flag.
 */
#include "overlay/MyJoystick.hpp"

#include <cmath>

#include "engine/MyKeyboard.hpp"
#include "engine/TorvaneEngine.hpp"
#include "overlay/Discs.hpp"
#include "platform/display2d/TouchEvent.hpp"

namespace torvane {

bool MyJoystick::isJoystickDown = false;

namespace {

// An unknown name becomes -1, a code that writeKey() skips.
int codeOf(const std::string& name) { return MyKeyboard::code(name).value_or(-1); }

// The touch a control answers: the one on it that changed now.
std::optional<display2d::Touch> changedTouch(const display2d::TouchEvent& event, const display2d::DisplayObject& on)
{
    // An event can carry several touches; the first one that changed is taken and the rest are
    // left out.
    for (const display2d::Touch& t : event.getTouches(on)) {
        if (t.phase == display2d::TouchPhase::Began || t.phase == display2d::TouchPhase::Moved ||
            t.phase == display2d::TouchPhase::Ended) {
            return t;
        }
    }
    return std::nullopt;
}

}  // namespace

MyJoystick::MyJoystick(TorvaneEngine* engine) : MySprite(engine)
{
    base_ = Discs::make(2 * RADIUS2, RADIUS2, 0x000000, 0.5);
    knob_ = Discs::make(100, RADIUS1, 0xFFFFFF, 0.5);
    // The knob lies over the base, which has the only listener, so it must let touches through.
    knob_->setTouchable(false);
    display()->addChild(base_);
    display()->addChild(knob_);
    // base() hands the disc out, so it can outlive the joystick; the token keeps a late touch from
    // reaching a destroyed object.
    handler_ = base_->addTouchListener([this, life = lifeToken()](display2d::TouchEvent& e) {
        if (!life.expired()) {
            onTouch(e);
        }
    });
    setX(100);
    setY(100);
}

MyJoystick::~MyJoystick() = default;

const js::ClassTable& MyJoystick::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyJoystick>("MyJoystick", &MySprite::table())
                                        .readOnly("Up", [](MyJoystick& j) { return j.Up; })
                                        .readOnly("Down", [](MyJoystick& j) { return j.Down; })
                                        .readOnly("Left", [](MyJoystick& j) { return j.Left; })
                                        .readOnly("Right", [](MyJoystick& j) { return j.Right; })
                                        .readOnly("None", [](MyJoystick& j) { return j.None; })
                                        .readOnly("speed_factor", [](MyJoystick& j) { return j.speed_factor; })
                                        .readOnly("angle", [](MyJoystick& j) { return j.angle; })
                                        .method("leftKey", &MyJoystick::leftKey)
                                        .method("rightKey", &MyJoystick::rightKey)
                                        .method("upKey", &MyJoystick::upKey)
                                        .method("downKey", &MyJoystick::downKey)
                                        .method("destroy", &MyJoystick::destroy)
                                        .build();
    return t;
}

void MyJoystick::leftKey(const std::string& name) { left_ = codeOf(name); }
void MyJoystick::rightKey(const std::string& name) { right_ = codeOf(name); }
void MyJoystick::upKey(const std::string& name) { up_ = codeOf(name); }
void MyJoystick::downKey(const std::string& name) { down_ = codeOf(name); }

void MyJoystick::writeKey(int code, bool pressed)
{
    if (code != -1 && engine()) {
        engine()->keys[code] = pressed;
    }
}

void MyJoystick::onTouch(display2d::TouchEvent& event)
{
    // Stopped even for touches ignored below, so they don't travel further up the display tree.
    event.stopPropagation();
    const auto touch = changedTouch(event, *base_);
    if (!touch) {
        return;  // hover and stationary: nothing
    }
    if (touch->phase == display2d::TouchPhase::Ended) {
        release();
        return;
    }
    // The finger in the joystick's parent space, where x and y are the centre.
    glm::dvec2 at{touch->globalX, touch->globalY};
    // Without a parent the global point is used as it is.
    if (const display2d::Sprite* parent = display()->parent()) {
        at = parent->globalToLocal(at);
    }
    press(at.x, at.y);
}

void MyJoystick::release()
{
    knobX_ = knobY_ = 0;
    Left = Right = Up = Down = false;
    None = true;
    isJoystickDown = false;
    // Clears each mapped key, whichever of them the last press had set.
    for (int code : {left_, right_, up_, down_}) {
        writeKey(code, false);
    }
    knob_->setPosition(0, 0);
}

void MyJoystick::press(double touchX, double touchY)
{
    None = false;
    isJoystickDown = true;
    // Cut towards zero to whole units, so an offset of -0.9 counts as 0.
    const int dx = static_cast<int>(std::trunc(touchX - x()));
    const int dy = static_cast<int>(std::trunc(touchY - y()));
    // y grows downwards, so straight up gives minus half pi; a touch exactly on the centre gives
    // 0.
    angle = std::atan2(dy, dx);
    int distance = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    if (distance < DISTANCE_MAX) {
        knobX_ = dx;
        knobY_ = dy;
    } else {
        // At or beyond the limit the knob stays on the circle, in the finger's direction: an
        // offset of 150, 0 puts it at 100, 0 and cuts the distance to 100.
        knobX_ = static_cast<int>(std::trunc(std::cos(angle) * DISTANCE_MAX));
        knobY_ = static_cast<int>(std::trunc(std::sin(angle) * DISTANCE_MAX));
        distance = DISTANCE_MAX;
    }
    // On the offsets before the travel limit, each axis on its own.
    Left = dx < -DISTANCE_MIN;
    // The comparison is strict, so 50 sets nothing and 51 sets Right. Two axes can hold at once:
    // 60, -70 gives Right and Up.
    Right = dx > DISTANCE_MIN;
    Up = dy < -DISTANCE_MIN;
    Down = dy > DISTANCE_MIN;
    // Written on each press or move, false values included, so a direction the finger has left is
    // let go.
    writeKey(left_, Left);
    writeKey(right_, Right);
    writeKey(up_, Up);
    writeKey(down_, Down);
    // Uses the limited distance, so it stays between 0 and 1. An offset of 30, -40 gives distance
    // 50 and factor 0.5, with no direction set because neither axis passes 50.
    speed_factor = distance / 100.0;
    knob_->setPosition(knobX_, knobY_);
}

void MyJoystick::destroy()
{
    // A zero handler_ means no listener is attached, so dispose() after an earlier destroy()
    // doesn't remove it twice.
    if (base_ && handler_ != 0) {
        base_->removeTouchListener(handler_);
        handler_ = 0;
    }
    display()->removeChildren();
}

void MyJoystick::dispose()
{
    destroy();
    MySprite::dispose();
}

}  // namespace torvane
