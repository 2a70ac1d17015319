/*
 * Translates the engine's enums and rectangles into GL state and draw calls on a stage's surface.
 * The constructor makes the stage's context current, and the other methods rely on it staying so.
 * No state is mirrored here: what one call sets stays in GL until another call, from here or
 * elsewhere, changes it.
 */
#include "platform/gfx/Device.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/app/Stage.hpp"

namespace torvane::gfx {

namespace {

GLenum toGl(Primitive primitive)
{
    switch (primitive) {
    case Primitive::Triangles: return GL_TRIANGLES;
    case Primitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Primitive::Lines: return GL_LINES;
    case Primitive::LineStrip: return GL_LINE_STRIP;
    case Primitive::Points: return GL_POINTS;
    }
    return GL_TRIANGLES;
}

}  // namespace

Device::Device(app::Stage& stage) : stage_(stage)
{
    // Has to come before resetViewport(), since glViewport acts on the current context.
    stage_.makeCurrent();
    resetViewport();
}

int Device::surfaceWidth() const { return stage_.width(); }
int Device::surfaceHeight() const { return stage_.height(); }

void Device::setViewport(const Rect& rect) { glViewport(rect.x, rect.y, rect.width, rect.height); }

// Reads the stage's size at the time of the call, so a later resize takes effect only when this is
// called again.
void Device::resetViewport() { glViewport(0, 0, surfaceWidth(), surfaceHeight()); }

void Device::setScissor(std::optional<Rect> rect)
{
    if (!rect) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // GL refuses a negative size with an error and would keep the old rectangle; a size of zero
    // lets no pixel through.
    glScissor(rect->x, rect->y, std::max(0, rect->width), std::max(0, rect->height));
}

// glClear obeys the scissor test, so while a scissor is set only that rectangle is cleared.
void Device::clear(float r, float g, float b, float a, bool depth)
{
    glClearColor(r, g, b, a);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (depth) {
        // A depth clear obeys the depth mask; the caller's write state is put back afterwards.
        GLboolean writes = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
        glDepthMask(GL_TRUE);
        glClearDepthf(1.0f);
        glClear(mask | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDepthMask(writes);
        return;
    }
    glClear(mask);
}

void Device::clearRgb(std::uint32_t rgb, bool depth)
{
    // For example, 0xFF8000 becomes 1.0, about 0.502 and 0.0.
    clear(float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1.0f,
          depth);
}

void Device::setBlend(Blend blend)
{
    if (blend == Blend::Off) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    switch (blend) {
    // Alpha has its own factors so that coverage adds up on the surface: 0.5 drawn over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75. With the colour factors it would give 0.25 + 0.25 = 0.5.
    case Blend::Alpha: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
    // The source colour already carries its alpha; multiplying by it again would darken soft
    // edges.
    case Blend::Premultiplied: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
    case Blend::Additive: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    // The result is source * destination + destination * (1 - alpha). An opaque source multiplies,
    // and one that is zero in all channels leaves the destination as it was.
    case Blend::Multiply: glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA); break;
    case Blend::Off: break;
    }
}

// GL stores no depth while the test is disabled, so Off with Yes writes nothing; Always with Yes
// writes without comparing.
void Device::setDepth(DepthTest test, DepthWrite write)
{
    if (test == DepthTest::Off) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(test == DepthTest::Less ? GL_LESS : test == DepthTest::LessEqual ? GL_LEQUAL : GL_ALWAYS);
    }
    glDepthMask(write == DepthWrite::Yes ? GL_TRUE : GL_FALSE);
}

void Device::setCull(Cull cull)
{
    if (cull == Cull::None) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(cull == Cull::Back ? GL_BACK : GL_FRONT);
}

void Device::draw(Primitive primitive, int first, int count)
{
    if (count > 0) glDrawArrays(toGl(primitive), first, count);
}

void Device::drawIndexed(Primitive primitive, int count, GLenum indexType, std::size_t byteOffset)
{
    // With an index buffer bound, GL reads the pointer as a byte offset into it: skipping six
    // 16-bit indices takes 12.
    if (count > 0) glDrawElements(toGl(primitive), count, indexType, reinterpret_cast<const void*>(byteOffset));
}

raster::Picture Device::readPixels(const Rect& rect) const
{
    const int w = std::max(0, rect.width), h = std::max(0, rect.height);
    raster::Picture picture(w, h);
    if (picture.empty()) return picture;
    std::vector<std::uint8_t> bottomUp(picture.stride() * static_cast<std::size_t>(h));
    // Rows arrive without padding between them. The setting belongs to the context and stays at 1
    // afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(rect.x, rect.y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL's rows run bottom to top; pictures run top to bottom.
    for (int y = 0; y < h; ++y) {
        // With h = 3, picture row 0 comes from GL row 2 and row 2 from GL row 0.
        std::memcpy(picture.row(y), bottomUp.data() + picture.stride() * static_cast<std::size_t>(h - 1 - y),
                    picture.stride());
    }
    return picture;
}

raster::Picture Device::readBackBuffer() const { return readPixels({0, 0, surfaceWidth(), surfaceHeight()}); }

void Device::present()
{
    // The offscreen stage's swap is a no-op: without a flush the driver keeps queueing every
    // frame's commands, and the buffers they hold, for as long as the game runs.
    glFlush();
    stage_.swap();
}

}  // namespace torvane::gfx
