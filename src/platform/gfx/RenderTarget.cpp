#include "platform/gfx/RenderTarget.hpp"

#include <algorithm>
#include <string>

#include "platform/gfx/GfxError.hpp"

namespace torvane::gfx {

RenderTarget::RenderTarget(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)), colour_(width_, height_)
{}

RenderTarget::~RenderTarget()
{
    if (depth_ != 0) glDeleteRenderbuffers(1, &depth_);
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
}

void RenderTarget::bind()
{
    if (framebuffer_ == 0) {
        const GLuint colourId = colour_.id();
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourId, 0);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            throw GfxError("Render target " + std::to_string(width_) + "x" + std::to_string(height_) +
                           " is incomplete (status " + std::to_string(status) + ")");
        }
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    glViewport(0, 0, width_, height_);
}

void RenderTarget::bindStage() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

}  // namespace torvane::gfx
