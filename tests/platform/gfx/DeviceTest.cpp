/*
 * Drives the graphics layer against a real context and checks the pixels read back. The fixture
 * owns the stage, the device and the most recent geometry; its helpers turn float lists into
 * buffers and draw them with a program the test has prepared. Tests then vary one thing at a time:
 * clear colour, texture wrap, mipmaps, render target, scissor or blending. Two cases stand apart:
 * one expects shader errors with the driver's text, the other creates objects with no context at
 * all.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/app/Stage.hpp"
#include "platform/gfx/Buffer.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/gfx/GfxError.hpp"
#include "platform/gfx/Program.hpp"
#include "platform/gfx/RenderTarget.hpp"
#include "platform/gfx/Texture.hpp"
#include "platform/gfx/VertexArray.hpp"

using namespace torvane;
using namespace torvane::gfx;
using raster::Picture;
using raster::Rgba;

namespace {

// Positions pass straight through as clip coordinates, so -1..1 spans the surface and y = 1 is its
// top edge. Location 0 must match the attribute index that drawList uses.
constexpr const char* kColourVs = R"(#version 300 es
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); })";
constexpr const char* kColourFs = R"(#version 300 es
precision mediump float;
uniform vec4 colour;
out vec4 fragColour;
void main() { fragColour = colour; })";

constexpr const char* kTexturedVs = R"(#version 300 es
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
out vec2 vUv;
void main() { vUv = uv; gl_Position = vec4(position, 0.0, 1.0); })";
constexpr const char* kTexturedFs = R"(#version 300 es
precision mediump float;
uniform sampler2D picture;
in vec2 vUv;
out vec4 fragColour;
void main() { fragColour = texture(picture, vUv); })";

constexpr int kWidth = 64;
constexpr int kHeight = 48;

class GpuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::StageOptions options;
        options.width = kWidth;
        options.height = kHeight;
        stage = app::Stage::create(options);
        device = std::make_unique<Device>(*stage);
        // Blending and depth testing start switched off, so a drawn pixel replaces what was there
        // unless a test asks otherwise.
        device->setBlend(Blend::Off);
        device->setDepth(DepthTest::Off, DepthWrite::Yes);
    }
    void TearDown() override
    {
        // The vertex array was set up with a raw pointer to the buffer, so it goes first. Both are
        // released while the device and stage still exist.
        vertexArray.reset();
        vertices.reset();
        device.reset();
        stage.reset();
    }

    // A quad or triangle list of (x, y[, u, v]) rows.
    void drawList(const std::vector<float>& data, bool textured)
    {
        vertices = std::make_unique<Buffer>(BufferKind::Vertex);
        vertices->setData(data);
        vertexArray = std::make_unique<VertexArray>();
        // The stride is one whole row in bytes: 4 floats make 16 with texture coordinates, 2
        // floats make 8 without. Texture coordinates start 8 bytes in, after x and y.
        const GLsizei stride = static_cast<GLsizei>((textured ? 4 : 2) * sizeof(float));
        vertexArray->addAttribute({0, vertices.get(), 2, GL_FLOAT, false, stride, 0});
        if (textured) vertexArray->addAttribute({1, vertices.get(), 2, GL_FLOAT, false, stride, 2 * sizeof(float)});
        vertexArray->bind();
        // The count is in vertices, not floats: the 24 numbers of the textured quad at 4 per row
        // give 6 vertices, or two triangles.
        device->draw(Primitive::Triangles, 0, static_cast<int>(data.size() / (textured ? 4 : 2)));
        VertexArray::unbind();
    }

    // Two triangles over the whole surface; uv (0, 0) at the top left, (uMax, 1) bottom right.
    void drawTexturedQuad(Texture& texture, float uMax = 1.0f)
    {
        Program program(kTexturedVs, kTexturedFs);
        // The sampler is given texture unit 0, the same unit the texture is bound to on the next
        // line; the two numbers have to agree.
        program.set("picture", 0);
        texture.bind(0);
        // Each row is x, y, u, v. The top edge, y = 1, carries v = 0, so the first picture row
        // lands at the top of the surface.
        drawList({-1, 1, 0, 0, 1, 1, uMax, 0, -1, -1, 0, 1, 1, 1, uMax, 0, 1, -1, uMax, 1, -1, -1, 0, 1}, true);
    }

    std::unique_ptr<app::Stage> stage;
    std::unique_ptr<Device> device;
    std::unique_ptr<Buffer> vertices;
    std::unique_ptr<VertexArray> vertexArray;
};

TEST_F(GpuFixture, ClearColourReadsBackOnEveryPixelTopRowFirst)
{
    device->clearRgb(0x336699);
    const Picture shot = device->readBackBuffer();
    ASSERT_EQ(shot.width(), kWidth);
    ASSERT_EQ(shot.height(), kHeight);
    // Steps of 7 and 5 sample the whole surface without comparing all 3072 pixels.
    for (int y = 0; y < kHeight; y += 7) {
        for (int x = 0; x < kWidth; x += 5) EXPECT_EQ(shot.pixel(x, y), (Rgba{0x33, 0x66, 0x99, 255})) << x << "," << y;
    }
}

TEST_F(GpuFixture, TriangleDrawnWithAProgramLandsInTheTopLeftCorner)
{
    device->clearRgb(0x000000);
    Program program(kColourVs, kColourFs);
    program.set("colour", glm::vec4(1, 0, 0, 1));
    // In pixels the corners are (0, 0), (32, 0) and (0, 24). The point (12, 8) checked below is
    // inside, since 12/32 + 8/24 is about 0.71, while (30, 22) gives about 1.85 and lies outside.
    drawList({-1, 1, 0, 1, -1, 0}, false);  // the upper-left half of the top-left quadrant
    const Picture shot = device->readBackBuffer();
    const Rgba red{255, 0, 0, 255}, black{0, 0, 0, 255};
    EXPECT_EQ(shot.pixel(2, 2), red);
    EXPECT_EQ(shot.pixel(kWidth / 4 - 4, kHeight / 4 - 4), red);    // just inside the diagonal
    EXPECT_EQ(shot.pixel(kWidth / 2 - 2, kHeight / 2 - 2), black);  // beyond the diagonal
    EXPECT_EQ(shot.pixel(kWidth - 3, 2), black);
    EXPECT_EQ(shot.pixel(2, kHeight - 3), black);
}

TEST_F(GpuFixture, TextureIsSampledWithItsTopRowAtTheTop)
{
    Picture picture(2, 2);
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    picture.setPixel(0, 0, red);
    picture.setPixel(1, 0, green);
    picture.setPixel(0, 1, blue);
    picture.setPixel(1, 1, white);
    Texture texture(picture, {Wrap::Clamp, Smoothing::Nearest, Mipmaps::No});
    // Creating a texture touches no graphics memory; the upload waits until it is used for
    // drawing.
    EXPECT_FALSE(texture.uploaded());
    drawTexturedQuad(texture);
    EXPECT_TRUE(texture.uploaded());
    const Picture shot = device->readBackBuffer();
    EXPECT_EQ(shot.pixel(4, 4), red);
    EXPECT_EQ(shot.pixel(kWidth - 5, 4), green);
    EXPECT_EQ(shot.pixel(4, kHeight - 5), blue);
    EXPECT_EQ(shot.pixel(kWidth - 5, kHeight - 5), white);
}

TEST_F(GpuFixture, RepeatTilesThePictureAndClampStretchesItsEdge)
{
    struct Case {
        Wrap wrap;
        Rgba thirdQuarter;  // sampled at u = 1.25
    };
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    for (const Case c : {Case{Wrap::Repeat, red}, Case{Wrap::Clamp, blue}}) {
        Picture picture(2, 1);
        picture.setPixel(0, 0, red);
        picture.setPixel(1, 0, blue);
        Texture texture(picture, {c.wrap, Smoothing::Nearest, Mipmaps::No});
        drawTexturedQuad(texture, 2.0f);
        const Picture shot = device->readBackBuffer();
        // With u running from 0 to 2 over 64 pixels, x = 8 samples u = 0.25, the red half, and x =
        // 40 samples u = 1.25. Repeating wraps that back to 0.25, red; clamping holds it at the
        // edge, blue.
        EXPECT_EQ(shot.pixel(kWidth / 8, kHeight / 2), red);
        EXPECT_EQ(shot.pixel(kWidth * 5 / 8, kHeight / 2), c.thirdQuarter);
    }
}

TEST_F(GpuFixture, MipmapsShrinkAFinePatternToItsAverageColour)
{
    // A one-texel checkerboard drawn 64 texels onto 3 pixels: without mipmaps each pixel sees
    // a few neighbouring texels; with them it sees the average grey.
    Picture picture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, (x + y) % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255});
    for (const Mipmaps mipmaps : {Mipmaps::No, Mipmaps::Yes}) {
        Texture texture(picture, {Wrap::Clamp, Smoothing::Linear, mipmaps});
        device->setViewport({0, 0, 3, 3});
        drawTexturedQuad(texture);
        device->resetViewport();
        // Without mipmaps the centre of pixel 0 falls at texel 10.67, where linear filtering
        // weighs black 0.72 and white 0.28. That gives about 71, well over 30 away from 128;
        // averaged levels come close to 128 instead.
        const int red = device->readPixels({0, 0, 3, 3}).pixel(0, 0).r;
        if (mipmaps == Mipmaps::Yes) {
            EXPECT_NEAR(red, 128, 12);
        } else {
            EXPECT_GT(std::abs(red - 128), 30);
        }
    }
}

TEST_F(GpuFixture, RenderTargetColourCanBeSampledOnTheStage)
{
    RenderTarget target(16, 16);
    target.bind();
    device->clear(0, 1, 0, 1);
    EXPECT_EQ(device->readPixels({0, 0, 16, 16}).pixel(8, 8), (Rgba{0, 255, 0, 255}));
    // Drawing goes back to the stage, and the viewport is reset to the full surface, before the
    // target's colour is used as a texture. The black clear proves that the green seen below came
    // from that texture.
    RenderTarget::bindStage();
    device->resetViewport();
    device->clearRgb(0x000000);
    drawTexturedQuad(target.colour());
    EXPECT_EQ(device->readBackBuffer().pixel(kWidth / 2, kHeight / 2), (Rgba{0, 255, 0, 255}));
}

TEST_F(GpuFixture, ScissorLimitsTheClearToItsRectangle)
{
    device->clearRgb(0x000000);
    // With y counted from the bottom, this square covers picture rows 40..47, because read-back
    // pictures start at the top. Hence (2, 45) is white, while (10, 45) is too far right and (2,
    // 2) too high.
    device->setScissor(Rect{0, 0, 8, 8});  // bottom left in GL terms
    device->clearRgb(0xFFFFFF);
    device->setScissor(std::nullopt);
    const Picture shot = device->readBackBuffer();
    EXPECT_EQ(shot.pixel(2, kHeight - 3), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(shot.pixel(10, kHeight - 3), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(shot.pixel(2, 2), (Rgba{0, 0, 0, 255}));
}

TEST_F(GpuFixture, AlphaBlendMixesWithWhatIsThere)
{
    device->clearRgb(0x000000);
    device->setBlend(Blend::Alpha);
    Program program(kColourVs, kColourFs);
    program.set("colour", glm::vec4(1, 1, 1, 0.5f));
    // One oversized triangle covers the whole clip square, so there is no inner edge along which
    // pixels could blend twice.
    drawList({-1, -1, 3, -1, -1, 3}, false);
    device->setBlend(Blend::Off);
    // Half-transparent white over black gives 255 * 0.5 + 0 * 0.5, about 128.
    EXPECT_NEAR(device->readBackBuffer().pixel(10, 10).r, 128, 2);
}

TEST_F(GpuFixture, ShaderAndLinkErrorsCarryTheDriversLogText)
{
    struct Case {
        const char* vs;
        const char* fs;
        const char* expected[2];
    };
    const char* badFs = R"(#version 300 es
precision mediump float;
out vec4 fragColour;
void main() { fragColour = undefinedThing; })";
    const char* badVs = R"(#version 300 es
void main() { gl_Position = vec4(missingInput, 1.0); })";
    // This input is a vec3 while writesOther outputs a vec2 of the same name. Each shader compiles
    // on its own, so the error can only appear at linking.
    const char* needsVarying = R"(#version 300 es
precision mediump float;
in vec3 neverWritten;
out vec4 fragColour;
void main() { fragColour = vec4(neverWritten, 1.0); })";
    const char* writesOther = R"(#version 300 es
out vec2 neverWritten;
void main() { neverWritten = vec2(0.0); gl_Position = vec4(0.0); })";
    // The first two cases pair one broken shader with a working one, so the message must name the
    // right stage. The second expected part is an identifier from the source, which shows that the
    // driver's own text was kept.
    for (const Case& c : {Case{kColourVs, badFs, {"Fragment shader does not compile", "undefinedThing"}},
                          Case{badVs, kColourFs, {"Vertex shader does not compile", "missingInput"}},
                          Case{writesOther, needsVarying, {"Program does not link", "neverWritten"}}}) {
        try {
            Program program(c.vs, c.fs);
            ADD_FAILURE() << "no error for " << c.expected[0];
        } catch (const GfxError& e) {
            const std::string what = e.what();
            for (const char* part : c.expected) EXPECT_NE(what.find(part), std::string::npos) << what;
        }
    }
}

TEST(GpuObjects, TexturesAndBuffersCanBeMadeAndDroppedWithoutAContext)
{
    // No stage or device exists in this test, so construction, setData and destruction must all
    // manage without graphics calls. Sizes are still known, such as 3 floats or 12 bytes for the
    // buffer.
    Texture texture(Picture(4, 4, Rgba{1, 2, 3, 4}), {Wrap::Repeat, Smoothing::Linear, Mipmaps::Yes});
    Buffer buffer(BufferKind::Vertex);
    buffer.setData(std::vector<float>{1, 2, 3});
    RenderTarget target(8, 8);
    EXPECT_FALSE(texture.uploaded());
    EXPECT_EQ(buffer.size(), 3 * sizeof(float));
    EXPECT_EQ(target.colour().width(), 8);
}

}  // namespace
