#include "platform/display2d/Painter.hpp"

#include <cstdint>

namespace torvane::display2d {

namespace {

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

}  // namespace

Painter::Painter() = default;
Painter::~Painter() = default;

void Painter::makeGpuObjects()
{
    program_ = std::make_unique<gfx::Program>(kVertex, kFragment);
    vertices_ = std::make_unique<gfx::Buffer>(gfx::BufferKind::Vertex, gfx::BufferUsage::Dynamic);
    indices_ = std::make_unique<gfx::Buffer>(gfx::BufferKind::Index);
    std::vector<std::uint16_t> idx;
    idx.reserve(kMaxQuads * 6);
    for (std::size_t q = 0; q < kMaxQuads; ++q) {
        const auto b = static_cast<std::uint16_t>(q * 4);
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) {
            idx.push_back(static_cast<std::uint16_t>(b + i));
        }
    }
    indices_->setData(idx);
    layout_ = std::make_unique<gfx::VertexArray>();
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    layout_->addAttribute({0, vertices_.get(), 2, GL_FLOAT, false, stride, offsetof(Vertex, x)});
    layout_->addAttribute({1, vertices_.get(), 2, GL_FLOAT, false, stride, offsetof(Vertex, u)});
    layout_->addAttribute({2, vertices_.get(), 4, GL_FLOAT, false, stride, offsetof(Vertex, r)});
    layout_->setIndices(indices_.get());
    white_ = std::make_unique<gfx::Texture>(raster::Picture(1, 1, {255, 255, 255, 255}),
                                            gfx::TextureOptions{gfx::Wrap::Clamp, gfx::Smoothing::Nearest});
    batch_.reserve(1024);
}

void Painter::begin(gfx::Device& device, const gfx::Rect& viewport, double logicalWidth, double logicalHeight)
{
    if (!program_) {
        makeGpuObjects();
    }
    device_ = &device;
    device.setViewport(viewport);
    device.setScissor(viewport);
    device.setBlend(gfx::Blend::Premultiplied);
    device.setDepth(gfx::DepthTest::Off, gfx::DepthWrite::No);
    device.setCull(gfx::Cull::None);
    const float sx = logicalWidth > 0 ? static_cast<float>(2.0 / logicalWidth) : 0.0f;
    const float sy = logicalHeight > 0 ? static_cast<float>(-2.0 / logicalHeight) : 0.0f;
    projection_ = glm::mat3(sx, 0, 0, 0, sy, 0, -1, 1, 1);
    batch_.clear();
    batchTexture_ = nullptr;
}

void Painter::drawQuad(const glm::dmat3& matrix, double width, double height, raster::Rgba colour, double alpha,
                       gfx::Texture* texture)
{
    if (!device_ || alpha <= 0 || width == 0 || height == 0) {
        return;
    }
    gfx::Texture* tex = texture ? texture : white_.get();
    if ((tex != batchTexture_ && !batch_.empty()) || batch_.size() >= kMaxQuads * 4) {
        flush();
    }
    batchTexture_ = tex;
    const float a = static_cast<float>(alpha * colour.a / 255.0);
    const float r = colour.r / 255.0f * a, g = colour.g / 255.0f * a, b = colour.b / 255.0f * a;
    const auto corner = [&](double lx, double ly, float u, float v) {
        const glm::dvec3 p = matrix * glm::dvec3(lx, ly, 1.0);
        batch_.push_back({static_cast<float>(p.x), static_cast<float>(p.y), u, v, r, g, b, a});
    };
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
    vertices_->setData(batch_);
    program_->use();
    program_->set("uProjection", projection_);
    program_->set("uTexture", 0);
    batchTexture_->bind(0);
    layout_->bind();
    device_->drawIndexed(gfx::Primitive::Triangles, static_cast<int>(batch_.size() / 4 * 6));
    gfx::VertexArray::unbind();
    batch_.clear();
}

void Painter::end()
{
    flush();
    if (device_) {
        // The next drawer (the 3D view, another layer) finds the surface's plain state.
        device_->setScissor(std::nullopt);
        device_->setBlend(gfx::Blend::Off);
        device_->resetViewport();
    }
    device_ = nullptr;
}

}  // namespace torvane::display2d
