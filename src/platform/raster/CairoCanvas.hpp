#pragma once

#include <cairo.h>

#include "platform/raster/Picture.hpp"

namespace torvane::raster {

// A Cairo image surface over a copy of a picture. Cairo keeps premultiplied native-endian
// ARGB32, our pictures straight RGBA8: the conversion happens once in the constructor and
// once in writeBack, never per drawing call.
class CairoCanvas {
public:
    // Starts from the picture's pixels. Throws PictureError when Cairo cannot make the surface.
    explicit CairoCanvas(const Picture& picture);
    // A transparent canvas of the given size.
    CairoCanvas(int width, int height);
    ~CairoCanvas();
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    cairo_t* context() { return cr_; }
    cairo_surface_t* surface() { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The canvas as a straight-alpha picture.
    Picture toPicture();
    void writeBack(Picture& picture) { picture = toPicture(); }

    // Cairo sources take colours premultiplied by nothing; this sets a straight colour.
    static void setSource(cairo_t* cr, Rgba colour);

private:
    void make(int width, int height);

    int width_ = 0;
    int height_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

}  // namespace torvane::raster
