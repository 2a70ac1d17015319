#pragma once

#include <GLES3/gl3.h>

#include "platform/gfx/Texture.hpp"

namespace torvane::gfx {

// An offscreen surface: a colour texture that can be sampled afterwards, and a depth buffer.
// Made on the first bind (needs the context); an incomplete framebuffer throws GfxError.
class RenderTarget {
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    Texture& colour() { return colour_; }

    // Draws go here until another target or the stage is bound; sets the viewport to the target.
    void bind();
    // Back to the stage's own surface.
    static void bindStage();

private:
    int width_, height_;
    Texture colour_;
    GLuint framebuffer_ = 0;
    GLuint depth_ = 0;
};

}  // namespace torvane::gfx
