#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat3x3.hpp>

#include "platform/gfx/Buffer.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/gfx/Program.hpp"
#include "platform/gfx/Texture.hpp"
#include "platform/gfx/VertexArray.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane::display2d {

// Draws the 2D display list into the current GPU frame: textured quads in batches, one draw call
// per run of quads on the same texture. Plain colour quads batch with each other and are drawn
// by a program that samples no texture. GPU objects are made at the first begin(), when the
// context exists, and shared by every painter of that context (each batch is uploaded and drawn
// at once).
class Painter {
public:
    Painter();
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Maps logical units (0..width, 0..height, y down) onto the viewport (GL pixels, origin
    // bottom left). Only that rectangle is touched; nothing is cleared.
    void begin(gfx::Device& device, const gfx::Rect& viewport, double logicalWidth, double logicalHeight);
    // A rectangle of the local space of `matrix`, tinted and faded; null texture: plain colour.
    void drawQuad(const glm::dmat3& matrix, double width, double height, raster::Rgba colour, double alpha,
                  gfx::Texture* texture = nullptr);
    void end();

    // Narrows drawing to a rectangle of the local space of `matrix` (its bounding box on the
    // surface when turned), inside whatever clip is in force. Each push is matched by a pop.
    void pushClip(const glm::dmat3& matrix, double x, double y, double width, double height);
    void popClip();
    // The clip in force, in GL pixels (origin bottom left); the viewport when none is pushed.
    const gfx::Rect& clip() const { return clips_.back(); }

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;  // premultiplied
    };
    struct Gpu {
        Gpu();
        gfx::Program program;
        gfx::Program plain;
        gfx::Buffer vertices;
        gfx::Buffer indices;
        gfx::VertexArray layout;
    };
    // The GPU objects of the current context, made when none of its painters has them.
    static std::shared_ptr<Gpu> gpuOfCurrentContext();
    void flush();
    void switchClip(const gfx::Rect& from, const gfx::Rect& to);

    gfx::Device* device_ = nullptr;
    std::shared_ptr<Gpu> gpu_;
    std::vector<Vertex> batch_;
    gfx::Texture* batchTexture_ = nullptr;  // null: plain colour
    glm::mat3 projection_{1.0f};
    gfx::Rect viewport_;
    double logicalWidth_ = 0, logicalHeight_ = 0;
    // The viewport first, then one entry per open clip.
    std::vector<gfx::Rect> clips_{gfx::Rect{}};
};

}  // namespace torvane::display2d
