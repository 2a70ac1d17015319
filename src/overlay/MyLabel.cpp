/*
 * Shows text in a field whose box is refitted after changes that can alter the text's size. The
 * setters for text, font, size and weight call fit(), while colour and shadow don't need it.
 * destroy() drops the field, and the setters, redraw() and applyShadow() test for that before
 * touching it.
 */
#include "overlay/MyLabel.hpp"

#include <cmath>

#include "platform/raster/TextPainter.hpp"

namespace torvane {

MyLabel::MyLabel(TorvaneEngine* engine) : MySprite(engine)
{
    field_->setFontName(fontName_);
    field_->setFontSize(12);
    field_->setColour(0xFFFFFF);
    // The box takes its width from the text, so the text must not wrap to the box.
    field_->setWordWrap(false);
    field_->setAutoHeight(true);
    display()->addChild(field_);
    fit();
}

const js::ClassTable& MyLabel::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyLabel>("MyLabel", &MySprite::table())
                                        .property("text", &MyLabel::text, &MyLabel::setText)
                                        .property("fontName", &MyLabel::fontName, &MyLabel::setFontName)
                                        .property("fontSize", &MyLabel::fontSize, &MyLabel::setFontSize)
                                        .property("color", &MyLabel::color, &MyLabel::setColor)
                                        .property("bold", &MyLabel::bold, &MyLabel::setBold)
                                        .property("shadow", &MyLabel::shadow, &MyLabel::setShadow)
                                        .method("redraw", &MyLabel::redraw)
                                        .method("destroy", &MyLabel::destroy)
                                        .build();
    return t;
}

void MyLabel::setText(const std::string& text)
{
    if (field_) {
        field_->setText(text);
        fit();
    }
}

void MyLabel::setFontName(const std::string& family)
{
    fontName_ = family;
    if (field_) {
        field_->setFontName(family);
        fit();
    }
}

void MyLabel::setFontSize(double size)
{
    if (field_ && !std::isnan(size)) {
        field_->setFontSize(size);
        fit();
    }
}

void MyLabel::setColor(const js::Value& value)
{
    // A value that is not a number leaves the colour as it was.
    if (field_ && value.isNumber()) {
        field_->setColour(value.toUint32());
    }
}

void MyLabel::setBold(bool bold)
{
    if (field_) {
        field_->setBold(bold);
        fit();
    }
}

void MyLabel::setShadow(bool shadow)
{
    // Remembered apart from the field, so that addedToLayer() can apply it again.
    shadow_ = shadow;
    applyShadow();
}

void MyLabel::applyShadow()
{
    if (field_) {
        field_->setShadow(shadow_ ? std::optional<raster::DropShadow>(raster::DropShadow{}) : std::nullopt);
    }
}

// Needs a live field_, which the setters check before calling. The style must repeat the field
// settings that affect the size, since the measurement knows only what it is given; a new setting
// of that kind belongs here too.
void MyLabel::fit()
{
    // The box follows the text: as wide as its widest line, as tall as its lines.
    raster::TextStyle style;
    style.family = field_->fontName();
    style.size = field_->fontSize();
    style.bold = field_->bold();
    // Empty text is not measured and takes a default size.
    const raster::TextSize size =
        field_->text().empty() ? raster::TextSize{} : raster::TextPainter::measure(field_->text(), style);
    field_->setBoxSize(size.width, 0);
}

void MyLabel::redraw()
{
    if (field_) {
        // A copy, because the next call empties the field. No fit() is needed, as the text and
        // font end up as they began.
        const std::string text = field_->text();
        field_->setText({});
        field_->setText(text);
        field_->picture();
    }
}

void MyLabel::addedToLayer() { applyShadow(); }

void MyLabel::destroy()
{
    // The test lets dispose() follow an earlier destroy().
    if (field_) {
        field_->removeFromParent();
        field_.reset();
    }
    display()->removeChildren();
}

void MyLabel::dispose()
{
    destroy();
    MySprite::dispose();
}

}  // namespace torvane
