/*
 * Turns touches on a disc into a held key. The touch listener set in the constructor updates the
 * disc's alpha, the Pressed flag and, when a key is set, the engine's key map. destroy() removes
 * that listener, so it must run before the button is let go for good.
 */
#include "overlay/MyRoundButton.hpp"

#include "engine/MyKeyboard.hpp"
#include "engine/TorvaneEngine.hpp"
#include "overlay/Discs.hpp"
#include "platform/display2d/TouchEvent.hpp"

namespace torvane {

MyRoundButton::MyRoundButton(TorvaneEngine* engine) : MySprite(engine)
{
    disc_ = Discs::make(80, radius, 0xFFFFFF, 1.0);
    disc_->setAlpha(0.5);
    display()->addChild(disc_);
    handler_ = disc_->addTouchListener([this, life = lifeToken()](display2d::TouchEvent& e) {
        if (!life.expired()) {
            onTouch(e);
        }
    });
}

const js::ClassTable& MyRoundButton::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyRoundButton>("MyRoundButton", &MySprite::table())
                                        .readOnly("Pressed", [](MyRoundButton& b) { return b.Pressed; })
                                        .writeOnly("key", &MyRoundButton::setKey)
                                        .method("destroy", &MyRoundButton::destroy)
                                        .build();
    return t;
}

// An unknown name stores -1, which onTouch() takes as no key: the button still lights up and sets
// Pressed.
void MyRoundButton::setKey(const std::string& name) { keyCode_ = MyKeyboard::code(name).value_or(-1); }

void MyRoundButton::onTouch(display2d::TouchEvent& event)
{
    event.stopPropagation();
    for (const display2d::Touch& t : event.getTouches(*disc_)) {
        const bool ended = t.phase == display2d::TouchPhase::Ended;
        // Other phases, such as hovering, leave the button's state alone.
        if (!ended && t.phase != display2d::TouchPhase::Began && t.phase != display2d::TouchPhase::Moved) {
            continue;
        }
        disc_->setAlpha(ended ? 0.5 : 1.0);
        Pressed = !ended;
        if (keyCode_ != -1 && engine()) {
            engine()->keys[keyCode_] = Pressed;
        }
        // One touch decides per event: the first that began, moved or ended. A second finger in
        // the same event is not looked at.
        return;
    }
}

void MyRoundButton::destroy()
{
    if (disc_ && handler_ != 0) {
        disc_->removeTouchListener(handler_);
        // Zero stands for no listener, so a second destroy() does not remove it again.
        handler_ = 0;
    }
    display()->removeChildren();
}

void MyRoundButton::dispose()
{
    destroy();
    MySprite::dispose();
}

}  // namespace torvane
