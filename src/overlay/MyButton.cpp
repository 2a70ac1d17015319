/*
 * Wraps a kit button in a 2D object and turns its two callbacks into a pressed flag and a click
 * action. A trigger goes to the named script function if there is a name, otherwise to the C++
 * handler. dispose() unhooks both callbacks before it empties the display and hands over to the
 * base class.
 */
#include "overlay/MyButton.hpp"

#include <cmath>

#include "engine/TorvaneEngine.hpp"

namespace torvane {

MyButton::MyButton(TorvaneEngine* engine) : MySprite(engine)
{
    display()->addChild(button_);
    // The kit button lives in this object's tree, but a handler may outlive the object.
    button_->onTriggered = [this, life = lifeToken()] {
        if (!life.expired()) {
            triggered();
        }
    };
    button_->onPressChange = [this, life = lifeToken()](bool pressed) {
        if (!life.expired()) {
            Pressed = pressed;
        }
    };
}

const js::ClassTable& MyButton::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyButton>("MyButton", &MySprite::table())
                                        .property(
                                            "label", [](MyButton& b) { return b.label(); },
                                            [](MyButton& b, const std::string& v) { b.setLabel(v); })
                                        .property(
                                            "onClick", [](MyButton& b) { return b.onClick; },
                                            [](MyButton& b, const std::string& v) { b.onClick = v; })
                                        .readOnly("Pressed", [](MyButton& b) { return b.Pressed; })
                                        .build();
    return t;
}

void MyButton::setWidth(double width)
{
    // NaN, infinite and negative widths leave the size as it is, while zero is accepted. The kit
    // sets both sides at once, so the current height is passed back.
    if (std::isfinite(width) && width >= 0) {
        button_->setSize(width, button_->buttonHeight());
    }
}

void MyButton::setHeight(double height)
{
    if (std::isfinite(height) && height >= 0) {
        button_->setSize(button_->buttonWidth(), height);
    }
}

void MyButton::triggered()
{
    if (!onClick.empty()) {
        // With a name but no engine nothing runs; onClickFunc is not a fallback for that case.
        if (engine()) {
            engine()->CallFunc(onClick);
        }
        return;
    }
    if (onClickFunc) {
        auto handler = onClickFunc;  // the handler may replace itself
        handler();
    }
}

void MyButton::dispose()
{
    // button_ itself is kept, so label() and width() still have a button to ask after disposal.
    button_->onTriggered = nullptr;
    button_->onPressChange = nullptr;
    display()->removeChildren();
    MySprite::dispose();
}

}  // namespace torvane
