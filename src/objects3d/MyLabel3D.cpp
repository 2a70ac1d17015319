/*
 * Draws a text into a picture and shows it as the texture of a sprite's material. Each setter that
 * changes a value runs `rebuild`, which paints the whole text again, puts a new material in place
 * and then disposes of the old texture. Colours are kept as texts and read as numbers only while
 * drawing, where an unset background leaves the picture see-through around the letters.
 */
#include "objects3d/MyLabel3D.hpp"

#include <algorithm>

#include "engine/TorvaneEngine.hpp"
#include "platform/js/Conversions.hpp"
#include "platform/raster/TextPainter.hpp"
#include "scene/MyTextMaterial.hpp"

namespace torvane {
namespace {

// A number text ("0xffff00", "16776960") as 0xRRGGBB; unset when empty or not a number.
std::optional<std::uint32_t> colourOf(const std::string& text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    const double v = js::toNumber(text);
    if (!std::isfinite(v)) {
        return std::nullopt;
    }
    // The number wraps to 32 bits and loses its top byte, so 0xFF00FF00 becomes 0x00FF00 and -1
    // becomes 0xFFFFFF.
    return js::toUint32(v) & 0xFFFFFF;
}

// `over` laid on `under` (same size), straight alpha.
void composite(raster::Picture& under, const raster::Picture& over)
{
    for (int y = 0; y < under.height(); ++y) {
        for (int x = 0; x < under.width(); ++x) {
            const raster::Rgba top = over.pixel(x, y);
            const raster::Rgba bottom = under.pixel(x, y);
            const double a = top.a / 255.0;
            const double outA = a + bottom.a / 255.0 * (1 - a);
            // Where both pixels are fully clear there is no colour to mix, and the division by
            // `outA` below would be by zero.
            if (outA <= 0) {
                continue;
            }
            // Each colour is weighted by its share of the alpha. A top value of 200 at alpha 128
            // over an opaque 100 gives about 150.
            const auto mix = [&](std::uint8_t t, std::uint8_t b) {
                return static_cast<std::uint8_t>(
                    std::clamp((t * a + b * (bottom.a / 255.0) * (1 - a)) / outA, 0.0, 255.0));
            };
            under.setPixel(x, y,
                           {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b),
                            static_cast<std::uint8_t>(outA * 255 + 0.5)});
        }
    }
}

}  // namespace

MyLabel3D::MyLabel3D()
{
    // Gives the label its material from the default values; the flag is cleared afterwards so that
    // a new label does not start as changed.
    rebuild();
    isDirty = false;
}

raster::Picture MyLabel3D::drawText(const std::string& text, const std::string& textColor, const std::string& bgColor,
                                    const std::string& glowColor, bool bold)
{
    if (text.empty()) {
        // An empty text still yields one pixel, so the texture never has a size of zero.
        return raster::Picture(1, 1);
    }
    raster::TextStyle style;
    style.family = kFontFamily;
    style.size = kTextSize;
    style.bold = bold;
    style.align = raster::TextAlign::Center;
    style.colour = raster::Rgba::fromRgb(colourOf(textColor).value_or(0x000000));
    if (const auto glow = colourOf(glowColor)) {
        style.glow = raster::Glow{raster::Rgba::fromRgb(*glow), 6, 6, 2, 1};
    }
    raster::Picture ink = raster::TextPainter::render(text, style);
    const auto background = colourOf(bgColor);
    if (!background) {
        return ink;
    }
    // Takes its size from the ink, since `composite` reads both pictures at the same coordinates.
    raster::Picture out(ink.width(), ink.height(), raster::Rgba::fromRgb(*background));
    composite(out, ink);
    return out;
}

void MyLabel3D::rebuild()
{
    // Held here so that the old material outlives `setMaterial`. Its texture is disposed of only
    // once the new one is in place, so the label never shows a texture that is gone.
    const std::shared_ptr<scene3d::Material> previous = material();
    auto texture = scene3d::Texture::create(drawText(text_, textColor_, bgColor_, glowColor_, bold_));
    auto made = std::make_shared<MyTextMaterial>(std::move(texture));
    made->setAlphaBlending(true);
    made->setName(name());
    setMaterial(made);
    ++rebuilds_;
    // Only a text material of its own goes: a shared registry material stays for others.
    if (auto* old = dynamic_cast<MyTextMaterial*>(previous.get()); old && old->texture()) {
        old->texture()->dispose();
    }
    if (!engineRunning()) {
        Init();
    }
    // Comes last, when the new material is set and bears the label's name. A label without a name
    // or an engine skips this step.
    if (TorvaneEngine* e = engine(); e && !name().empty()) {
        e->InitModelTextures(name());
    }
}

// As in the other setters, an equal value returns early, which saves drawing the text and making a
// texture for nothing.
void MyLabel3D::setText(const std::string& v)
{
    if (v == text_) return;
    text_ = v;
    rebuild();
}

void MyLabel3D::setTextColor(const std::string& v)
{
    if (v == textColor_) return;
    textColor_ = v;
    rebuild();
}

void MyLabel3D::setBgColor(const std::string& v)
{
    if (v == bgColor_) return;
    bgColor_ = v;
    rebuild();
}

void MyLabel3D::setGlowColor(const std::string& v)
{
    if (v == glowColor_) return;
    glowColor_ = v;
    rebuild();
}

void MyLabel3D::setBold(bool v)
{
    if (v == bold_) return;
    bold_ = v;
    rebuild();
}

const js::ClassTable& MyLabel3D::table()
{
    using L = MyLabel3D;
    static const js::ClassTable t = js::ClassBuilder<L>("MyLabel3D", &MySprite3D::table())
                                        .property("text", &L::text, [](L& l, std::string v) { l.setText(v); })
                                        .property("textColor", &L::textColor, &L::setTextColor)
                                        .property("bgColor", &L::bgColor, &L::setBgColor)
                                        .property("glowColor", &L::glowColor, &L::setGlowColor)
                                        .property("bold", &L::bold, &L::setBold)
                                        .build();
    return t;
}

}  // namespace torvane
