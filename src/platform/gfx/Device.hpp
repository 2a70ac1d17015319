#pragma once

#include <cstdint>
#include <optional>

#include <GLES3/gl3.h>

#include "platform/raster/Picture.hpp"

namespace torvane::app {
class Stage;
}

namespace torvane::gfx {

enum class Blend { Off, Alpha, Premultiplied, Additive, Multiply };
enum class DepthTest { Off, Less, LessEqual, Always };
enum class DepthWrite { No, Yes };
enum class Cull { None, Back, Front };
enum class Primitive { Triangles, TriangleStrip, Lines, LineStrip, Points };

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;  // pixels, origin bottom left as GL has it
};

// The GPU surface of a stage: frame-wide state, drawing calls, present and read-back. Made
// after the stage's context exists; all calls run on the loop's thread with that context current.
class Device {
public:
    explicit Device(app::Stage& stage);

    int surfaceWidth() const;
    int surfaceHeight() const;

    void setViewport(const Rect& rect);
    // The whole stage surface.
    void resetViewport();
    // nullopt turns the scissor test off.
    void setScissor(std::optional<Rect> rect);

    // Clears colour (straight alpha, 0..1 per channel) and, when asked, depth and stencil.
    void clear(float r, float g, float b, float a = 1.0f, bool depth = true);
    // 0xRRGGBB, opaque: the stage background form.
    void clearRgb(std::uint32_t rgb, bool depth = true);

    void setBlend(Blend blend);
    void setDepth(DepthTest test, DepthWrite write);
    void setCull(Cull cull);

    void draw(Primitive primitive, int first, int count);
    // Indices of 16 or 32 bits from the bound index buffer, starting at `byteOffset`.
    void drawIndexed(Primitive primitive, int count, GLenum indexType = GL_UNSIGNED_SHORT, std::size_t byteOffset = 0);

    // The pixels drawn so far into the bound surface, top row first. Read before present():
    // after a swap the back buffer's content is undefined.
    raster::Picture readPixels(const Rect& rect) const;
    raster::Picture readBackBuffer() const;

    void present();

private:
    app::Stage& stage_;
};

}  // namespace torvane::gfx
