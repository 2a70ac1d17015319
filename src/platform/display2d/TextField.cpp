/*
 * Setters store a property and mark the field dirty; nothing is rendered at that point. The next
 * draw(), picture() or auto-height boxHeight() goes through redrawIfNeeded(), which measures the
 * text, paints it into a picture and hands that to the texture. Several changes between two such
 * reads therefore cost one redraw. The cached results are mutable so that const getters can
 * refresh them.
 */
#include "platform/display2d/TextField.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display2d/Painter.hpp"

namespace torvane::display2d {

namespace {
// Room for a shadow or glow beyond the box's right and bottom edges.
constexpr int kEffectPad = 8;
}  // namespace

TextField::TextField(double width, double height, std::string text)
    : text_(std::move(text)), width_(std::max(0.0, width)), height_(std::max(0.0, height))
{}

void TextField::setText(std::string text)
{
    if (text != text_) {
        text_ = std::move(text);
        changed();
    }
}

void TextField::setFontName(std::string family)
{
    fontName_ = std::move(family);
    changed();
}

void TextField::setFontSize(double size)
{
    // NaN, infinity, zero and negative sizes are ignored: the old size stays and no redraw is
    // asked for.
    if (std::isfinite(size) && size > 0) {
        fontSize_ = size;
        changed();
    }
}

void TextField::setColour(std::uint32_t rgb)
{
    // Drops the top byte, so 0xFF336699 is kept as 0x336699.
    colour_ = rgb & 0xFFFFFFu;
    changed();
}

void TextField::setBold(bool bold)
{
    bold_ = bold;
    changed();
}

void TextField::setAlign(raster::TextAlign align)
{
    align_ = align;
    changed();
}

void TextField::setWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    changed();
}

void TextField::setAutoHeight(bool autoHeight)
{
    autoHeight_ = autoHeight;
    changed();
}

void TextField::setShadow(std::optional<raster::DropShadow> shadow)
{
    shadow_ = shadow;
    changed();
}

void TextField::setGlow(std::optional<raster::Glow> glow)
{
    glow_ = glow;
    changed();
}

void TextField::setBoxSize(double width, double height)
{
    // One non-finite value rejects both sides, so the box never takes half an update.
    if (std::isfinite(width) && std::isfinite(height)) {
        width_ = std::max(0.0, width);
        height_ = std::max(0.0, height);
        changed();
    }
}

double TextField::boxHeight() const
{
    if (!autoHeight_) {
        return height_;
    }
    // The measured height is stale after any change, so asking for it can cost a full redraw.
    redrawIfNeeded();
    return textHeight_;
}

raster::TextStyle TextField::style() const
{
    raster::TextStyle s;
    s.family = fontName_;
    s.size = fontSize_;
    s.colour = raster::Rgba::fromRgb(colour_);
    s.bold = bold_;
    s.align = align_;
    // Zero stands for no wrapping, so a wrapping box narrower than one unit is held at 1 to keep
    // it from turning wrapping off. Fractions are cut: 100.7 wraps at 100.
    s.wrapWidth = wordWrap_ ? std::max(1, static_cast<int>(width_)) : 0;
    s.glow = glow_;
    s.shadow = shadow_;
    return s;
}

void TextField::redrawIfNeeded() const
{
    if (!dirty_) {
        return;
    }
    dirty_ = false;
    const raster::TextStyle s = style();
    raster::TextStyle plain = s;
    // Measured without effects, so adding a glow or shadow does not change the automatic height.
    plain.glow.reset();
    plain.shadow.reset();
    textHeight_ = text_.empty() ? 0 : raster::TextPainter::measure(text_, plain).height;
    const double h = autoHeight_ ? textHeight_ : height_;
    // Rounded up so a fractional box still fits: a width of 100.2 needs 101 pixels.
    const int w = static_cast<int>(std::ceil(width_));
    const int ph = static_cast<int>(std::ceil(h));
    if (text_.empty() || w <= 0 || ph <= 0) {
        picture_ = {};
        // With no texture, draw() shows nothing instead of the previous text.
        texture_.reset();
        return;
    }
    const bool effects = s.glow || s.shadow;
    // A 100 by 20 box with a glow gives a 108 by 28 picture. The text still starts at 0, 0, so the
    // box keeps its place.
    picture_ = raster::Picture(w + (effects ? kEffectPad : 0), ph + (effects ? kEffectPad : 0));
    raster::TextStyle laid = s;
    if (!wordWrap_ && align_ != raster::TextAlign::Left) {
        laid.wrapWidth = w;  // align within the box, not the padded picture
    }
    raster::TextPainter::draw(picture_, 0, 0, text_, laid);
    if (texture_) {
        texture_->setPicture(picture_);
    } else {
        texture_ = std::make_shared<gfx::Texture>(picture_);
    }
}

const raster::Picture& TextField::picture() const
{
    redrawIfNeeded();
    return picture_;
}

void TextField::draw(Painter& painter, const glm::dmat3& matrix, double alpha)
{
    redrawIfNeeded();
    if (texture_) {
        // The quad takes the texture's size, not the box's, so effect padding is shown at its own
        // scale although localBounds() leaves it out.
        painter.drawQuad(matrix, texture_->width(), texture_->height(), {255, 255, 255, 255}, alpha, texture_.get());
    }
}

}  // namespace torvane::display2d
