/*
 * Carries pixels between straight RGBA pictures and a Cairo surface. The picture constructor
 * multiplies each colour by its alpha and packs it into a 32-bit word, and toPicture divides it
 * out again; both constructors get surface and context from make. Cairo may hold back drawing, so
 * the pixel memory is touched only after a flush, and a direct write ends with mark_dirty.
 */
#include "platform/raster/CairoCanvas.hpp"

#include <algorithm>
#include <string>

#include "platform/raster/PictureError.hpp"

namespace torvane::raster {

namespace {

// Divides with rounding to nearest. alpha must not be 0, which toPicture sees to; the cap covers a
// channel larger than its alpha.
std::uint8_t unpremultiply(unsigned channel, unsigned alpha)
{
    return static_cast<std::uint8_t>(std::min(255u, (channel * 255 + alpha / 2) / alpha));
}

}  // namespace

CairoCanvas::CairoCanvas(int width, int height) { make(width, height); }

CairoCanvas::CairoCanvas(const Picture& picture)
{
    make(picture.width(), picture.height());
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    // Cairo decides the row length, so rows are found by its stride.
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* in = picture.row(y);
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(stride) * y);
        for (int x = 0; x < width_; ++x, in += 4) {
            const unsigned a = in[3];
            // Adding 127 rounds to nearest: 128 at alpha 128 gives 64, and unpremultiply turns 64
            // back into 128.
            const unsigned r = (in[0] * a + 127) / 255;
            const unsigned g = (in[1] * a + 127) / 255;
            const unsigned b = (in[2] * a + 127) / 255;
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface_);
}

CairoCanvas::~CairoCanvas()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void CairoCanvas::make(int width, int height)
{
    if (width < 0 || height < 0 || !Picture::sizeAllowed(width, height)) throw PictureError("canvas size out of range");
    width_ = width;
    height_ = height;
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(surface_);
    // Cairo returns error objects instead of null, so both can be asked and destroyed. This must
    // happen here, since the destructor does not run when a constructor throws.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        const char* why = cairo_status_to_string(cairo_surface_status(surface_));
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
        throw PictureError(std::string("cannot make a drawing surface: ") + why);
    }
}

Picture CairoCanvas::toPicture()
{
    cairo_surface_flush(surface_);
    Picture picture(width_, height_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(stride) * y);
        std::uint8_t* out = picture.row(y);
        for (int x = 0; x < width_; ++x, out += 4) {
            const std::uint32_t p = in[x];
            const unsigned a = p >> 24;
            // Alpha 0 holds no colour to recover and would divide by zero.
            if (a == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            out[0] = unpremultiply((p >> 16) & 0xff, a);
            out[1] = unpremultiply((p >> 8) & 0xff, a);
            out[2] = unpremultiply(p & 0xff, a);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return picture;
}

void CairoCanvas::setSource(cairo_t* cr, Rgba c)
{
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

}  // namespace torvane::raster
