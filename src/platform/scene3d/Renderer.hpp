#pragma once

#include <array>
#include <memory>
#include <string>

#include <GLES3/gl3.h>

#include "platform/scene3d/Camera.hpp"
#include "platform/scene3d/Mesh.hpp"

namespace torvane::scene3d {

// Draws a scene tree through a camera with GLES3 into whatever framebuffer is bound. It makes no
// clear and no present: the frame around it does both. Needs a current GL context from
// construction to destruction; GPU copies of geometry and pictures are made on first draw.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The viewport is in framebuffer pixels, origin bottom left (GL's own).
    void render(Node& scene, const Camera& camera, int viewportX, int viewportY, int viewportWidth,
                int viewportHeight);

    // Empty unless the shading program failed to build (the renderer then draws nothing).
    const std::string& error() const { return error_; }

private:
    struct Uniforms;
    struct DrawItem;

    bool ensureProgram();
    void draw(const DrawItem& item);
    GLuint sampler(const Material& m);

    GLuint program_ = 0;
    std::unique_ptr<Uniforms> uniforms_;
    std::array<GLuint, 8> samplers_{};
    std::string error_;
    bool tried_ = false;
};

}  // namespace torvane::scene3d
