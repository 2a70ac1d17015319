/*
 * Stretches a picture onto a fresh Cairo canvas of the wanted size and copies the result out as a
 * new picture, leaving the source untouched.
 */
#include "platform/raster/PictureScaler.hpp"

#include "platform/raster/CairoCanvas.hpp"
#include "platform/raster/PictureError.hpp"

namespace torvane::raster {

Picture PictureScaler::scale(const Picture& source, int width, int height, Background background)
{
    if (width < 0 || height < 0 || !Picture::sizeAllowed(width, height)) throw PictureError("scaled size out of range");
    if (width == 0 || height == 0) return {};
    CairoCanvas target(width, height);
    cairo_t* cr = target.context();
    if (background == Background::Opaque) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    // An empty source would make the scale factors below divide by zero, so the bare background is
    // returned instead.
    if (!source.empty()) {
        CairoCanvas from(source);
        cairo_scale(cr, static_cast<double>(width) / source.width(), static_cast<double>(height) / source.height());
        // Cairo fixes the source to the scale in force now, so scaling must come first; 400 pixels
        // into 100 gives a factor of 0.25.
        cairo_set_source_surface(cr, from.surface(), 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(cr);
        // GOOD is bilinear upward and a box filter downward; PAD keeps the edges from fading
        // into the transparent outside.
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_paint(cr);
    }
    return target.toPicture();
}

}  // namespace torvane::raster
