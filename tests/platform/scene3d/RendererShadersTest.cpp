/*
 * Builds the surface and depth shader programs of the scene renderer, once for each listed set of
 * feature bits, and fails with the error's message when a set does not build. A form is a head
 * string generated from the bits and put in front of a fixed vertex and fragment body, so the head
 * alone switches features on and off. The fixture makes a stage and then a device on it before
 * each test, and the programs are built while both are alive. Nothing is drawn: a successful build
 * is the whole check.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/Stage.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/gfx/GfxError.hpp"
#include "platform/gfx/Program.hpp"
#include "platform/scene3d/RendererShaders.hpp"

using namespace torvane;
using F = scene3d::RendererShaders::Feature;

namespace {

class RendererShadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No test here draws, so the 16 x 16 surface only has to exist.
        app::StageOptions options;
        options.width = 16;
        options.height = 16;
        options.resizable = false;
        stage = app::Stage::create(options);
        device = std::make_unique<gfx::Device>(*stage);
    }

    // The driver's log when the form does not build, else empty.
    static std::string build(std::uint32_t features)
    {
        // The same head goes before both bodies, so the vertex and the fragment code are built for
        // one and the same feature set.
        const std::string head = scene3d::RendererShaders::surfaceHead(features);
        try {
            gfx::Program program(head + scene3d::RendererShaders::surfaceVertex,
                                 head + scene3d::RendererShaders::surfaceFragment);
        } catch (const gfx::GfxError& e) {
            // Returning the message instead of failing here lets the caller compare it with an
            // empty string; a failed comparison then prints the log beside the feature bits.
            return e.what();
        }
        return {};
    }

    // The device is made from the stage and declared after it, so it is destroyed first.
    std::unique_ptr<app::Stage> stage;
    std::unique_ptr<gfx::Device> device;
};

// Sets the Shadow bit and stores the filter number in the bits from kShadowFilterShift up. The
// shift binds tighter than |, so only the number moves: shadowFilter(0) is the Shadow bit alone.
std::uint32_t shadowFilter(std::uint32_t filter)
{
    return F::Shadow | filter << scene3d::RendererShaders::kShadowFilterShift;
}

}  // namespace

// Each feature alone (with what it stands on), unlit and lit, and all of them at once: the
// renderer builds whichever set a surface needs, so none may leave the GLSL broken.
TEST_F(RendererShadersTest, EveryFeatureBuildsAloneAndWithTheOthers)
{
    const std::vector<std::uint32_t> anyForm{0u,
                                             F::Textured,
                                             F::Textured | F::Tinted,
                                             F::Cutout,
                                             F::Textured | F::Cutout,
                                             F::Skinned,
                                             F::Fog,
                                             F::EnvMap,
                                             F::LightMap,
                                             F::LightMap | F::LightMapAdd,
                                             F::LightMap | F::LightMapUv2,
                                             F::Textured | F::Tinted | F::Cutout | F::Skinned | F::Fog | F::EnvMap |
                                                 F::LightMap | F::LightMapAdd | F::LightMapUv2};
    for (const std::uint32_t features : anyForm) {
        EXPECT_EQ(build(features), "") << "features " << features;
        EXPECT_EQ(build(features | F::Lit), "") << "lit, features " << features;
    }
    // These are built only together with Lit. A set holds one filter number at a time, so the
    // shadow form is repeated for 0 to 3 and the combined entry takes 3.
    const std::vector<std::uint32_t> litForm{F::NormalMap,
                                             F::SpecularMap,
                                             shadowFilter(0),
                                             shadowFilter(1),
                                             shadowFilter(2),
                                             shadowFilter(3),
                                             F::Textured | F::Tinted | F::Cutout | F::Skinned | F::Fog | F::EnvMap |
                                                 F::LightMap | F::NormalMap | F::SpecularMap | shadowFilter(3)};
    for (const std::uint32_t features : litForm) EXPECT_EQ(build(F::Lit | features), "") << "features " << features;
}

TEST_F(RendererShadersTest, DepthProgramBuildsPlainAndSkinned)
{
    // The flag is the head's only input, so these two passes cover both forms of the depth
    // program.
    for (const bool skinned : {false, true}) {
        const std::string head = scene3d::RendererShaders::depthHead(skinned);
        EXPECT_NO_THROW(
            gfx::Program(head + scene3d::RendererShaders::depthVertex, head + scene3d::RendererShaders::depthFragment))
            << "skinned " << skinned;
    }
}
