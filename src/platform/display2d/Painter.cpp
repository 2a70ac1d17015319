/*
 * Collects quads as already transformed vertices and sends them to the GPU in runs that share a
 * texture and a clip. Calls go between begin, which sets the device state and empties the batch,
 * and end, which sends the rest and lets the device go. A change of texture, a change of clip or a
 * full batch forces a flush, so quads reach the surface in the order they were drawn. The clip
 * stack starts with the viewport, and its top entry is the scissor in force.
 */
#include "platform/display2d/Painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include <SDL2/SDL.h>

namespace torvane::display2d {

namespace {

// Four vertices a quad make 65536, so the highest index is 65535, the last that 16 bits can hold.
constexpr std::size_t kMaxQuads = 16384;  // 16-bit indices

constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform mat3 uProjection;
out vec2 vUv;
out vec4 vColour;
void main() {
    vec3 p = uProjection * vec3(aPosition, 1.0);
    gl_Position = vec4(p.xy, 0.0, 1.0);
    vUv = aUv;
    vColour = aColour;
}
)";

// Textures hold straight alpha; the blend works on premultiplied colour.
constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() {
    vec4 t = texture(uTexture, vUv);
    fragColour = vec4(t.rgb * t.a, t.a) * vColour;
}
)";

// Plain colour quads: on a software rasteriser a texture fetch per pixel is most of the cost
// of a full-surface quad, such as the loading screen's background while it fades.
constexpr const char* kPlainFragment = R"(#version 300 es
precision mediump float;
in vec4 vColour;
out vec4 fragColour;
void main() {
    fragColour = vColour;
}
)";

}  // namespace

Painter::Painter() = default;
Painter::~Painter() = default;

// The index buffer is filled once, as the pattern is the same for each batch: quad 2 starts at
// vertex 8 and becomes triangles 8, 9, 10 and 8, 10, 11. The attribute locations 0, 1 and 2 must
// match those in kVertex.
Painter::Gpu::Gpu()
    : program(kVertex, kFragment), plain(kVertex, kPlainFragment),
      vertices(gfx::BufferKind::Vertex, gfx::BufferUsage::Dynamic), indices(gfx::BufferKind::Index)
{
    std::vector<std::uint16_t> idx;
    idx.reserve(kMaxQuads * 6);
    for (std::size_t q = 0; q < kMaxQuads; ++q) {
        const auto b = static_cast<std::uint16_t>(q * 4);
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) {
            idx.push_back(static_cast<std::uint16_t>(b + i));
        }
    }
    indices.setData(idx);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    layout.addAttribute({0, &vertices, 2, GL_FLOAT, false, stride, offsetof(Vertex, x)});
    layout.addAttribute({1, &vertices, 2, GL_FLOAT, false, stride, offsetof(Vertex, u)});
    layout.addAttribute({2, &vertices, 4, GL_FLOAT, false, stride, offsetof(Vertex, r)});
    layout.setIndices(&indices);
}

std::shared_ptr<Painter::Gpu> Painter::gpuOfCurrentContext()
{
    // Painters free their objects before their context goes, so an entry of a context that is
    // gone has expired and a new context at its address makes its own.
    static std::map<SDL_GLContext, std::weak_ptr<Gpu>> made;
    // The map holds weak pointers only, so the painters own the objects and the last one to go
    // frees them. Expired entries are swept before the lookup.
    std::erase_if(made, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<Gpu>& entry = made[SDL_GL_GetCurrentContext()];
    std::shared_ptr<Gpu> gpu = entry.lock();
    if (!gpu) {
        gpu = std::make_shared<Gpu>();
        entry = gpu;
    }
    return gpu;
}

void Painter::begin(gfx::Device& device, const gfx::Rect& viewport, double logicalWidth, double logicalHeight)
{
    // Looked up once per painter, so a painter must stay with the context of its first begin.
    if (!gpu_) {
        gpu_ = gpuOfCurrentContext();
        batch_.reserve(1024);
    }
    device_ = &device;
    device.setViewport(viewport);
    device.setScissor(viewport);
    device.setBlend(gfx::Blend::Premultiplied);
    device.setDepth(gfx::DepthTest::Off, gfx::DepthWrite::No);
    device.setCull(gfx::Cull::None);
    // Maps x from 0..width to -1..1 and y from 0..height to 1..-1. At a width of 800 the factor is
    // 0.0025, and x = 800 lands on 800 * 0.0025 - 1 = 1. A size of zero or less gives factor 0,
    // which flattens the quads to nothing instead of dividing by zero.
    const float sx = logicalWidth > 0 ? static_cast<float>(2.0 / logicalWidth) : 0.0f;
    const float sy = logicalHeight > 0 ? static_cast<float>(-2.0 / logicalHeight) : 0.0f;
    projection_ = glm::mat3(sx, 0, 0, 0, sy, 0, -1, 1, 1);
    viewport_ = viewport;
    logicalWidth_ = logicalWidth;
    logicalHeight_ = logicalHeight;
    clips_.assign(1, viewport);
    batch_.clear();
    batchTexture_ = nullptr;
}

void Painter::pushClip(const glm::dmat3& matrix, double x, double y, double width, double height)
{
    const gfx::Rect outer = clips_.back();
    // Stays empty for a non-finite rectangle or one that misses the outer clip; drawQuad then
    // skips its quads. It is still pushed, so the matching pop stays right.
    gfx::Rect rect{outer.x, outer.y, 0, 0};
    if (logicalWidth_ > 0 && logicalHeight_ > 0 && std::isfinite(x) && std::isfinite(y) && std::isfinite(width) &&
        std::isfinite(height)) {
        // Logical units to surface pixels; GL counts rows from the bottom.
        const double sx = viewport_.width / logicalWidth_, sy = viewport_.height / logicalHeight_;
        // The extremes of all four corners are needed because a turn or a mirroring can make any
        // corner the leftmost or topmost.
        double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
        for (const glm::dvec2 corner : {glm::dvec2{x, y}, glm::dvec2{x + width, y}, glm::dvec2{x, y + height},
                                        glm::dvec2{x + width, y + height}}) {
            const glm::dvec3 p = matrix * glm::dvec3(corner, 1.0);
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        // Rounded edges: clips that share an edge share its pixel column or row.
        const auto px = [](double v) { return std::lround(std::clamp(v, -1e9, 1e9)); };
        const long x0 = std::max<long>(outer.x, viewport_.x + px(left * sx));
        const long x1 = std::min<long>(outer.x + outer.width, viewport_.x + px(right * sx));
        // The flip makes the logical bottom the lower GL edge. With 600 logical units over 300
        // pixels and the viewport at y 0, a clip from 100 to 200 gives y0 = (600 - 200) * 0.5 =
        // 200 and y1 = 250.
        const long y0 = std::max<long>(outer.y, viewport_.y + px((logicalHeight_ - bottom) * sy));
        const long y1 = std::min<long>(outer.y + outer.height, viewport_.y + px((logicalHeight_ - top) * sy));
        if (x1 > x0 && y1 > y0) {
            rect = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
        }
    }
    switchClip(outer, rect);
    clips_.push_back(rect);
}

void Painter::popClip()
{
    // The viewport entry is never popped, so clips_.back() stays valid even after one pop too
    // many.
    if (clips_.size() <= 1) {
        return;
    }
    // A copy, since pop_back ends the entry's life.
    const gfx::Rect inner = clips_.back();
    clips_.pop_back();
    switchClip(inner, clips_.back());
}

// An unchanged rectangle returns early, so a clip that does not narrow the outer one costs no
// extra draw call.
void Painter::switchClip(const gfx::Rect& from, const gfx::Rect& to)
{
    if (to.x == from.x && to.y == from.y && to.width == from.width && to.height == from.height) {
        return;
    }
    // Quads batched so far were meant for the clip they were drawn under.
    flush();
    if (device_) {
        device_->setScissor(to);
    }
}

void Painter::drawQuad(const glm::dmat3& matrix, double width, double height, raster::Rgba colour, double alpha,
                       gfx::Texture* texture)
{
    if (!device_ || alpha <= 0 || width == 0 || height == 0 || clips_.back().width == 0) {
        return;
    }
    // An empty batch can take any texture without a flush.
    if ((texture != batchTexture_ && !batch_.empty()) || batch_.size() >= kMaxQuads * 4) {
        flush();
    }
    // Only the pointer is kept, so the texture must live until the batch is flushed.
    batchTexture_ = texture;
    // Colour is scaled by the final alpha to suit the premultiplied blend: full red at alpha 0.5
    // becomes r = 0.5, a = 0.5.
    const float a = static_cast<float>(alpha * colour.a / 255.0);
    const float r = colour.r / 255.0f * a, g = colour.g / 255.0f * a, b = colour.b / 255.0f * a;
    // Applying the matrix here, not in the shader, lets quads with different placements share one
    // draw call.
    const auto corner = [&](double lx, double ly, float u, float v) {
        const glm::dvec3 p = matrix * glm::dvec3(lx, ly, 1.0);
        batch_.push_back({static_cast<float>(p.x), static_cast<float>(p.y), u, v, r, g, b, a});
    };
    // The order runs around the rectangle, as the index pattern expects; two swapped corners would
    // fold the quad.
    corner(0, 0, 0, 0);
    corner(width, 0, 1, 0);
    corner(width, height, 1, 1);
    corner(0, height, 0, 1);
}

void Painter::flush()
{
    if (batch_.empty() || !device_) {
        return;
    }
    gpu_->vertices.setData(batch_);
    gfx::Program& program = batchTexture_ ? gpu_->program : gpu_->plain;
    program.use();
    // Set at each flush because painters of one context share the programs but have their own
    // projections.
    program.set("uProjection", projection_);
    if (batchTexture_) {
        program.set("uTexture", 0);
        batchTexture_->bind(0);
    }
    gpu_->layout.bind();
    // Six indices for each four vertices: 8 vertices draw 12 indices.
    device_->drawIndexed(gfx::Primitive::Triangles, static_cast<int>(batch_.size() / 4 * 6));
    // An index buffer bound while the vertex array is still bound would replace the one in the
    // layout.
    gfx::VertexArray::unbind();
    batch_.clear();
}

void Painter::end()
{
    // Must come before the scissor and blend are reset, or the last quads would be drawn without
    // them.
    flush();
    if (device_) {
        // The next drawer (the 3D view, another layer) finds the surface's plain state.
        device_->setScissor(std::nullopt);
        device_->setBlend(gfx::Blend::Off);
        device_->resetViewport();
    }
    // Until the next begin, drawQuad and flush do nothing.
    device_ = nullptr;
}

}  // namespace torvane::display2d
