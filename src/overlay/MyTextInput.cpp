/*
 * Wraps a kit text input as a sprite: the constructor hangs the input on the sprite's display
 * node, and the members pass text and size through to it. Once `destroy` has dropped the input
 * nothing makes another, so the setters do nothing from then on and the getters answer an empty
 * text and zero sizes.
 */
#include "overlay/MyTextInput.hpp"

#include <cmath>

namespace torvane {

MyTextInput::MyTextInput(TorvaneEngine* engine) : MySprite(engine) { display()->addChild(input_); }

const js::ClassTable& MyTextInput::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyTextInput>("MyTextInput", &MySprite::table())
                                        .property("text", &MyTextInput::text, &MyTextInput::setText)
                                        .property("width", &MyTextInput::width, &MyTextInput::setWidth)
                                        .property("height", &MyTextInput::height, &MyTextInput::setHeight)
                                        .readOnly("hasFocus", &MyTextInput::hasFocus)
                                        .method("redraw", [](MyTextInput&) {})
                                        .method("destroy", &MyTextInput::destroy)
                                        .build();
    return t;
}

void MyTextInput::setText(const std::string& text)
{
    if (input_) {
        input_->setText(text);
    }
}

void MyTextInput::setWidth(double width)
{
    // The input takes both sizes at once, so its present height is read back and passed on
    // unchanged.
    if (input_ && !std::isnan(width)) {
        input_->setSize(width, input_->inputHeight());
    }
}

void MyTextInput::setHeight(double height)
{
    if (input_ && !std::isnan(height)) {
        input_->setSize(input_->inputWidth(), height);
    }
}

void MyTextInput::destroy()
{
    if (input_) {
        // `component` hands out shared pointers, so the input may outlive this object; without its
        // callbacks it can no longer call into the old handlers.
        input_->onChange = nullptr;
        input_->onEnter = nullptr;
        input_.reset();
    }
    display()->removeChildren();
}

void MyTextInput::dispose()
{
    destroy();
    MySprite::dispose();
}

}  // namespace torvane
