/*
 * Shows a single text line that fades in, waits and fades out. Setting a text leads to restart(),
 * which renews the hide timer and starts a fade-in unless the line is already shown or on its way
 * there. When the timer fires, fadeTo(0) runs, and the end of that fade hides the field. Clear()
 * brings back the defaults, while destroy() drops the field for good, after which the setters
 * leave the text alone.
 */
#include "overlay/MyMessage.hpp"

#include <cmath>

namespace torvane {

MyMessage::MyMessage(Stage& stage, TorvaneEngine* engine)
    : MySprite(engine), stage_(stage), field_(std::make_shared<display2d::TextField>(kWidth, 0)), fade_(stage, kFadeMs)
{
    field_->setAutoHeight(true);
    field_->setWordWrap(true);
    field_->setAlign(raster::TextAlign::Center);
    display()->addChild(field_);
    Clear();
}

// The timer's callback holds a bare `this`, so it must not stay pending once the object is gone.
// The stage is held by reference and has to outlive the message.
MyMessage::~MyMessage() { stage_.cancelTimeout(hideTimer_); }

const js::ClassTable& MyMessage::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyMessage>("MyMessage", &MySprite::table())
                                        .property("text", &MyMessage::text, &MyMessage::setText)
                                        .property("timeOut", &MyMessage::timeOut, &MyMessage::setTimeOut)
                                        .property("fontName", &MyMessage::fontName, &MyMessage::setFontName)
                                        .property("fontSize", &MyMessage::fontSize, &MyMessage::setFontSize)
                                        .property("color", &MyMessage::color, &MyMessage::setColor)
                                        .property("bold", &MyMessage::bold, &MyMessage::setBold)
                                        .property("shadow", &MyMessage::shadow, &MyMessage::setShadow)
                                        .method("redraw", &MyMessage::redraw)
                                        .method("Clear", &MyMessage::Clear)
                                        .method("destroy", &MyMessage::destroy)
                                        .build();
    return t;
}

void MyMessage::setText(const std::string& text)
{
    if (!field_) {
        return;
    }
    if (!text.empty()) {
        field_->setText(text);
        field_->setVisible(true);
        restart();
        return;
    }
    // An empty text hides the line at once, without a fade, and cancels the timer and any running
    // fade so that neither touches the field later.
    field_->setText({});
    stage_.cancelTimeout(hideTimer_);
    hideTimer_ = 0;
    fade_.stop();
    field_->setVisible(false);
    field_->setAlpha(0);
}

void MyMessage::setTimeOut(double ms)
{
    timeOut_ = ms;
    // The new delay counts from now, not from when the text was set.
    restart();
}

void MyMessage::setFontName(const std::string& family)
{
    if (field_) field_->setFontName(family);
}

void MyMessage::setFontSize(double size)
{
    if (field_ && !std::isnan(size)) field_->setFontSize(size);
}

void MyMessage::setColor(const js::Value& value)
{
    if (field_ && value.isNumber()) {
        field_->setColour(value.toUint32());
    }
}

void MyMessage::setBold(bool bold)
{
    if (field_) field_->setBold(bold);
}

void MyMessage::setShadow(bool shadow)
{
    shadow_ = shadow;
    applyShadow();
    restart();
}

void MyMessage::applyShadow()
{
    if (field_) {
        field_->setShadow(shadow_ ? std::optional<raster::DropShadow>(raster::DropShadow{}) : std::nullopt);
    }
}

void MyMessage::fadeTo(double target)
{
    // Starts from the present alpha, so a fade-out interrupted at 0.4 climbs from 0.4 rather than
    // jumping. Visibility is settled at the end: a line that reached 0 is hidden.
    fade_.play(
        field_->alpha(), target,
        [this](double a) {
            if (field_) field_->setAlpha(a);
        },
        [this] {
            if (field_) field_->setVisible(field_->alpha() != 0);
        });
}

void MyMessage::restart()
{
    if (!field_) {
        return;
    }
    // One timer at most is pending. With the default delay, texts set at 0 ms and 3000 ms start a
    // single fade-out at 8000 ms. A delay that is NaN or infinite falls back to the default.
    stage_.cancelTimeout(hideTimer_);
    const double delay = std::isfinite(timeOut_) ? timeOut_ : kDefaultTimeOut;
    hideTimer_ = stage_.setTimeout(delay, [this] {
        hideTimer_ = 0;
        if (field_) {
            fade_.stop();
            fadeTo(0);
        }
    });
    // When the line is fully shown or already fading in, renewing the timer is enough; a new fade
    // would only interrupt it.
    if (field_->alpha() == 1 || (fade_.playing() && fade_.target() == 1)) {
        return;
    }
    fade_.stop();
    // An earlier fade-out may have hidden the field, so it is made visible before its alpha rises.
    field_->setVisible(true);
    fadeTo(1);
}

void MyMessage::redraw()
{
    if (field_) {
        const std::string text = field_->text();
        field_->setText({});
        field_->setText(text);
        field_->picture();  // rendered now, at the new size
    }
}

void MyMessage::addedToLayer()
{
    applyShadow();
    restart();
}

void MyMessage::Clear()
{
    stage_.cancelTimeout(hideTimer_);
    hideTimer_ = 0;
    timeOut_ = kDefaultTimeOut;
    if (!field_) {
        return;
    }
    field_->setText({});
    field_->setFontName("Verdana");
    field_->setFontSize(40);
    field_->setColour(0xFFFFFF);
    setShadow(true);
    field_->setBold(false);
    setX(300);
    setY(0);
    // setShadow() above calls restart(), which makes the field visible and may start a fade, so
    // stopping and hiding have to come after it.
    fade_.stop();
    field_->setAlpha(0);
    field_->setVisible(false);
}

void MyMessage::destroy()
{
    stage_.cancelTimeout(hideTimer_);
    hideTimer_ = 0;
    fade_.stop();
    field_.reset();
    display()->removeChildren();
}

void MyMessage::Remove()
{
    // Holds the owning reference until the end of the call, since leaving the parent could
    // otherwise destroy this object while it is still running.
    const GameObjectPtr keep = display()->takeOwner();
    Clear();
    setVisible(true);
    display()->removeFromParent();
}

void MyMessage::dispose()
{
    destroy();
    MySprite::dispose();
}

}  // namespace torvane
