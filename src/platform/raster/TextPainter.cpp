/*
 * Lays out text with Pango and paints it through Cairo, adding glow and shadow with GlowFilter.
 * Measuring and drawing both build their layout in makeLayout, so the measured size matches what
 * is drawn. Rendering measures first, widens the picture by the room the effects need, draws the
 * bare text and then filters the whole picture. Drawing into an existing picture with effects goes
 * through a separate layer that is then painted over it. The only state kept between calls is the
 * set of missing font families already logged, guarded by a mutex.
 */
#include "platform/raster/TextPainter.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <set>
#include <string>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <spdlog/spdlog.h>

#include "platform/raster/CairoCanvas.hpp"

namespace torvane::raster {

namespace {

// Gives back the single reference that pango_cairo_create_layout hands to its caller.
struct Unref {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, Unref>;

// Lists the fonts that carry the family instead of asking for the best match, because a match
// would offer a substitute and hide that the family is missing. A null list counts as not found.
bool fontconfigHas(const std::string& family)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// Pango reads a comma in a family name as a list separator; a family never holds one.
std::string cleanFamily(std::string_view family)
{
    // For example " Foo,Bar " becomes "Foo Bar"; a name of only commas and spaces becomes empty,
    // which resolveFamily sends to the fallback.
    std::string clean(family);
    std::replace(clean.begin(), clean.end(), ',', ' ');
    const auto first = clean.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

// The finite test comes first because std::clamp would let NaN through; infinity therefore gives
// 12, not 1000.
double clampedSize(double size) { return std::isfinite(size) ? std::clamp(size, 1.0, 1000.0) : 12.0; }

LayoutPtr makeLayout(cairo_t* cr, std::string_view text, const TextStyle& style)
{
    LayoutPtr layout(pango_cairo_create_layout(cr));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options);
    cairo_font_options_destroy(options);
    // The font options were changed after the layout was created, so it must be told to drop
    // anything computed from the old ones.
    pango_layout_context_changed(layout.get());

    PangoFontDescription* font = pango_font_description_new();
    const std::string family = TextPainter::resolveFamily(style.family);
    pango_font_description_set_family(font, family.c_str());
    // An absolute size is in Pango units per pixel, so it does not depend on the screen resolution
    // as points would.
    pango_font_description_set_absolute_size(font, clampedSize(style.size) * PANGO_SCALE);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);

    if (style.wrapWidth > 0) {
        pango_layout_set_width(layout.get(), style.wrapWidth * PANGO_SCALE);
        // Breaks between words where possible, and inside a word only when it is too wide for a
        // line by itself.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout.get(), style.align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                                             : style.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                               : PANGO_ALIGN_LEFT);
    // Invalid UTF-8 would make Pango warn and draw boxes; it draws replacement marks instead.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout.get(), valid, -1);
    g_free(valid);
    return layout;
}

// Room the glow and the shadow need around the ink, per side.
struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Glow takes the same room on each side, while a shadow's room shifts with its offset. A shadow
// with spread 6, distance 4 and angle 0 needs 2 on the left, 10 on the right and 6 above and
// below.
Margins effectMargins(const TextStyle& style)
{
    Margins m;
    const auto spread = [](const Glow& g) {
        // A blur that is not finite counts as 0, and the larger axis serves both directions. Blur
        // 6 at quality 2 gives 6 / 2 * 2 = 6 pixels.
        const double blur = std::max(std::isfinite(g.blurX) ? g.blurX : 0, std::isfinite(g.blurY) ? g.blurY : 0);
        return static_cast<int>(std::ceil(std::clamp(blur, 0.0, 510.0) / 2 * std::clamp(g.quality, 1, 15)));
    };
    if (style.glow) {
        const int s = spread(*style.glow);
        m = {s, s, s, s};
    }
    if (style.shadow) {
        const int s = spread(style.shadow->glow);
        const double d =
            std::isfinite(style.shadow->distance) ? std::clamp(style.shadow->distance, -1000.0, 1000.0) : 0;
        const double a = std::isfinite(style.shadow->angle) ? style.shadow->angle * std::numbers::pi / 180 : 0;
        const int dx = static_cast<int>(std::lround(std::cos(a) * d)),
                  dy = static_cast<int>(std::lround(std::sin(a) * d));
        // Taking the maximum with the glow's room keeps both effects inside, and also stops a far
        // shadow from making the opposite margin negative.
        m.left = std::max(m.left, s - dx);
        m.right = std::max(m.right, s + dx);
        m.top = std::max(m.top, s - dy);
        m.bottom = std::max(m.bottom, s + dy);
    }
    return m;
}

}  // namespace

std::string TextPainter::resolveFamily(std::string_view family)
{
    std::string clean = cleanFamily(family);
    if (!clean.empty() && fontconfigHas(clean)) return clean;
    // Told once per family: every text of a game asks again.
    static std::mutex toldMutex;
    static std::set<std::string> told;
    // The insert succeeds only for a name not seen before, and the lock lasts to the end of the if
    // statement, so it covers the logging too.
    if (std::lock_guard lock(toldMutex); told.insert(clean).second)
        spdlog::info("font family '{}' not found, using {}", clean, kFallbackFamily);
    return kFallbackFamily;
}

TextSize TextPainter::measure(std::string_view text, const TextStyle& style)
{
    // A layout needs a Cairo context for its font settings; nothing is drawn on this one-pixel
    // canvas.
    CairoCanvas scratch(1, 1);
    LayoutPtr layout = makeLayout(scratch.context(), text, style);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout.get(), &width, &height);
    return {width, height};
}

Picture TextPainter::render(std::string_view text, const TextStyle& style)
{
    const TextSize size = measure(text, style);
    const Margins m = effectMargins(style);
    // The full wrap width is kept even for shorter text, so centred and right-aligned lines have
    // their space: text 40 wide, wrap width 100 and margins of 6 give 112. The floor of 1 lets
    // empty text still produce a picture.
    const int width = std::max(1, std::max(size.width, style.wrapWidth) + m.left + m.right);
    const int height = std::max(1, size.height + m.top + m.bottom);
    Picture picture(width, height);
    TextStyle plain = style;
    // With the effects removed, draw paints straight into the picture; leaving them in would apply
    // them there and again below.
    plain.glow.reset();
    plain.shadow.reset();
    if (plain.wrapWidth <= 0 && style.align != TextAlign::Left)
        plain.wrapWidth = std::max(1, size.width);  // align lines against the widest one
    draw(picture, m.left, m.top, text, plain);
    if (style.glow) GlowFilter::apply(picture, *style.glow);
    if (style.shadow) GlowFilter::apply(picture, *style.shadow);
    return picture;
}

void TextPainter::draw(Picture& picture, double x, double y, std::string_view text, const TextStyle& style)
{
    if (picture.empty()) return;
    TextStyle laid = style;
    // This width also wraps the text: at x = 150 in a picture 200 wide, lines break at 50 pixels.
    // Starting at or past the right edge leaves 1.
    if (laid.wrapWidth <= 0 && laid.align != TextAlign::Left)
        laid.wrapWidth = std::max(1, static_cast<int>(picture.width() - x));
    const bool effects = style.glow || style.shadow;
    // With effects the text goes on its own layer first, so that only its ink glows.
    CairoCanvas canvas = effects ? CairoCanvas(picture.width(), picture.height()) : CairoCanvas(picture);
    cairo_t* cr = canvas.context();
    LayoutPtr layout = makeLayout(cr, text, laid);
    CairoCanvas::setSource(cr, style.colour);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
    if (!effects) {
        // The drawing lives on the canvas until this copies it into the picture.
        canvas.writeBack(picture);
        return;
    }
    Picture layer = canvas.toPicture();
    if (style.glow) GlowFilter::apply(layer, *style.glow);
    // Runs after the glow, so the shadow filter works on the already glowing layer, in the same
    // order as in render.
    if (style.shadow) GlowFilter::apply(layer, *style.shadow);
    CairoCanvas base(picture);
    CairoCanvas top(layer);
    // The layer is as large as the picture and the text was already placed at (x, y) on it, so it
    // goes on at the origin.
    cairo_set_source_surface(base.context(), top.surface(), 0, 0);
    cairo_paint(base.context());
    base.writeBack(picture);
}

}  // namespace torvane::raster
