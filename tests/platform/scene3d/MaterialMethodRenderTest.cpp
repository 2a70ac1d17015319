#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OffscreenScene.hpp"
#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/CubeTexture.hpp"
#include "platform/scene3d/DirectionalLight.hpp"
#include "platform/scene3d/EnvMapMethod.hpp"
#include "platform/scene3d/FogMethod.hpp"
#include "platform/scene3d/LightMapMethod.hpp"
#include "platform/scene3d/NearShadowMapMethod.hpp"
#include "platform/scene3d/PlaneGeometry.hpp"
#include "platform/scene3d/Renderer.hpp"
#include "platform/scene3d/ShadowMapMethod.hpp"
#include "platform/scene3d/SkyBox.hpp"
#include "platform/scene3d/SphereGeometry.hpp"
#include "platform/scene3d/TextureMaterial.hpp"

using namespace torvane::scene3d;
using torvane::scene3d::testing::expectColour;
using torvane::scene3d::testing::Rgb;

namespace {

std::shared_ptr<LightPicker> pick(std::shared_ptr<Light> light)
{
    return std::make_shared<LightPicker>(std::vector<std::shared_ptr<Light>>{std::move(light)});
}

std::shared_ptr<Texture> solid(int w, int h, const std::vector<Rgb>& columns)
{
    // Each column band across the width takes the next colour.
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb& c = columns[static_cast<std::size_t>(x * static_cast<int>(columns.size()) / w)];
            px.insert(px.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                 static_cast<std::uint8_t>(c[2]), 255});
        }
    return Texture::create(w, h, std::move(px));
}

std::shared_ptr<Texture> rows(const Rgb& top, const Rgb& bottom)
{
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgb& c = y < 4 ? top : bottom;
            px.insert(px.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                 static_cast<std::uint8_t>(c[2]), 255});
        }
    return Texture::create(8, 8, std::move(px));
}

// Faces +X red, -X cyan, +Y green, -Y magenta, -Z yellow; +Z (front) blue over white.
std::shared_ptr<CubeTexture> colouredCube()
{
    return CubeTexture::create({solid(8, 8, {{255, 0, 0}}), solid(8, 8, {{0, 255, 255}}), solid(8, 8, {{0, 255, 0}}),
                                solid(8, 8, {{255, 0, 255}}), rows({0, 0, 255}, {255, 255, 255}),
                                solid(8, 8, {{255, 255, 0}})});
}

class MaterialMethodRenderTest : public torvane::scene3d::testing::OffscreenScene {
protected:
    // A white wall facing the camera at z = 500 (1 pixel = 2.89 units there).
    std::shared_ptr<Mesh> addWall(std::shared_ptr<Material> material, float z = 500)
    {
        auto wall = std::make_shared<Mesh>(std::make_shared<PlaneGeometry>(1000, 1000), std::move(material));
        wall->setRotationX(-90);
        wall->setZ(z);
        view->scene()->addChild(wall);
        return wall;
    }

    std::shared_ptr<Mesh> addCube(std::shared_ptr<Material> material, float z = 300)
    {
        auto cube = std::make_shared<Mesh>(std::make_shared<BoxGeometry>(), std::move(material));
        cube->setZ(z);
        view->scene()->addChild(cube);
        return cube;
    }

    std::shared_ptr<ColorMaterial> litWhite(std::shared_ptr<Light> light)
    {
        auto m = std::make_shared<ColorMaterial>(0xFFFFFF);
        m->setSpecular(0);
        m->setLightPicker(pick(std::move(light)));
        return m;
    }
};

// ---------------------------------------------------------------- shadows

// The light travels along +Z leaning to +X (dx = dz / 2): the cube at z 250..350 throws its
// shadow onto the wall from x = 25 to 175 units, that is 9 to 60 pixels right of the centre;
// the cube itself hides up to 35 pixels.
class ShadowRender : public MaterialMethodRenderTest {
protected:
    void build(std::shared_ptr<ShadowMapMethod> (*make)(const std::shared_ptr<Light>&))
    {
        light = std::make_shared<DirectionalLight>(glm::vec3(0.5f, 0, 1));
        light->setAmbient(0.2f);
        auto wallMaterial = litWhite(light);
        wallMaterial->setShadowMethod(make(light));
        // The map must reach the surfaces that receive shadows, not only those that cast them.
        addWall(wallMaterial)->setCastsShadows(false);
        cube = addCube(std::make_shared<ColorMaterial>(0xFF0000));
    }

    std::shared_ptr<DirectionalLight> light;
    std::shared_ptr<Mesh> cube;
};

constexpr Rgb kShadowed{51, 51, 51};  // ambient only
constexpr Rgb kLit{255, 255, 255};

TEST_F(ShadowRender, CasterDarkensTheWallBehindItAndNothingElseWithEveryFilter)
{
    using Make = std::shared_ptr<ShadowMapMethod> (*)(const std::shared_ptr<Light>&);
    const Make makers[] = {
        [](const std::shared_ptr<Light>& l) { return std::make_shared<ShadowMapMethod>(l, ShadowFilter::Hard); },
        [](const std::shared_ptr<Light>& l) { return std::make_shared<ShadowMapMethod>(l, ShadowFilter::Soft); },
        [](const std::shared_ptr<Light>& l) { return std::make_shared<ShadowMapMethod>(l, ShadowFilter::Filtered); },
        [](const std::shared_ptr<Light>& l) {
            return std::make_shared<ShadowMapMethod>(l, ShadowFilter::TripleFiltered);
        },
    };
    for (Make make : makers) {
        view->setScene(nullptr);
        build(make);
        frame();
        expectColour(at(48, 0), kShadowed, 4);
        expectColour(at(48, 12), kShadowed, 4);
        expectColour(at(-48, 0), kLit, 4);    // the other side of the cube
        expectColour(at(90, 0), kLit, 4);     // past the shadow's far edge
        expectColour(at(48, 30), kLit, 4);    // below the shadow
        expectColour(at(0, 0), {255, 0, 0});  // the caster itself
    }
}

TEST_F(ShadowRender, MeshThatCastsNoShadowLeavesTheWallLit)
{
    build([](const std::shared_ptr<Light>& l) { return std::make_shared<ShadowMapMethod>(l, ShadowFilter::Hard); });
    cube->setCastsShadows(false);
    frame();
    expectColour(at(48, 0), kLit, 4);
}

TEST_F(ShadowRender, NearShadowReachesOnlyAsFarAsItsShareOfTheCameraDepth)
{
    // The wall lies 500 units away: half of a far plane at 2000 reaches it, a twentieth (100
    // units) does not; with the far plane at 20000 half still does and a fiftieth does not.
    static float distance;
    struct Case {
        float coverage, far;
        Rgb expected;
    };
    for (const Case& c : {Case{0.5f, 2000, kShadowed}, Case{0.05f, 2000, kLit}, Case{0.5f, 20000, kShadowed},
                          Case{0.02f, 20000, kLit}}) {
        distance = c.coverage;
        view->camera()->lens()->setFar(c.far);
        view->setScene(nullptr);
        build([](const std::shared_ptr<Light>& l) -> std::shared_ptr<ShadowMapMethod> {
            return std::make_shared<NearShadowMapMethod>(std::make_shared<ShadowMapMethod>(l, ShadowFilter::Hard),
                                                         distance);
        });
        frame();
        SCOPED_TRACE(std::to_string(c.coverage) + " of " + std::to_string(c.far));
        expectColour(at(48, 0), c.expected, 4);
    }
}

TEST_F(ShadowRender, ShadowFollowsTheCasterFromFrameToFrame)
{
    build([](const std::shared_ptr<Light>& l) { return std::make_shared<ShadowMapMethod>(l, ShadowFilter::Hard); });
    frame();
    expectColour(at(48, 0), kShadowed, 4);
    cube->setY(-120);  // the shadow drops below the centre line with it
    frame();
    expectColour(at(48, 0), kLit, 4);
    expectColour(at(48, 40), kShadowed, 4);
    EXPECT_EQ(view->renderer()->shadowMapCount(), 1u);
}

TEST_F(ShadowRender, ShadowMapIsKeptOnlyWhileSomethingDrawsWithIt)
{
    build([](const std::shared_ptr<Light>& l) { return std::make_shared<ShadowMapMethod>(l, ShadowFilter::Hard); });
    frame();
    ASSERT_TRUE(view->renderer());
    EXPECT_EQ(view->renderer()->shadowMapCount(), 1u);
    view->setScene(nullptr);
    frame();
    EXPECT_EQ(view->renderer()->shadowMapCount(), 0u);
}

TEST_F(ShadowRender, DisposedShadowMethodCastsNothing)
{
    build([](const std::shared_ptr<Light>& l) { return std::make_shared<ShadowMapMethod>(l, ShadowFilter::Hard); });
    frame();
    expectColour(at(48, 0), kShadowed, 4);
    auto wall = std::dynamic_pointer_cast<Mesh>(view->scene()->children().front());
    wall->material()->shadowMethod()->dispose();
    frame();
    expectColour(at(48, 0), kLit, 4);
    EXPECT_EQ(view->renderer()->shadowMapCount(), 0u);
}

// ---------------------------------------------------------------- fog

TEST_F(MaterialMethodRenderTest, FogBlendsWithDistanceBetweenItsLimits)
{
    // Unlit red; the centre pixel of the cube's front face lies 250 units from the camera.
    const struct {
        float min, max;
        Rgb expected;
    } cases[] = {
        {300, 1000, {255, 0, 0}},  // nearer than the fog's start: untouched
        {0, 1000, {191, 0, 64}},   // a quarter of the way in
        {0, 200, {0, 0, 255}},     // beyond its end: all fog
    };
    auto material = std::make_shared<ColorMaterial>(0xFF0000);
    auto fog = std::make_shared<FogMethod>(0, 1000, 0x0000FF);
    material->addMethod(fog);
    addCube(material);
    for (const auto& c : cases) {
        fog->setMinDistance(c.min);
        fog->setMaxDistance(c.max);
        frame();
        expectColour(at(0, 0), c.expected, 4);
    }
    fog->dispose();
    frame();
    expectColour(at(0, 0), {255, 0, 0});
}

// ---------------------------------------------------------------- reflections

TEST_F(MaterialMethodRenderTest, EnvironmentMapTintsAReflectiveSphereByDirection)
{
    auto material = std::make_shared<ColorMaterial>(0x000000);
    auto env = std::make_shared<EnvMapMethod>(colouredCube());
    material->addMethod(env);
    auto sphere = std::make_shared<Mesh>(std::make_shared<SphereGeometry>(100, 32, 24), material);
    sphere->setZ(400);
    view->scene()->addChild(sphere);
    frame({128, 128, 128});
    // Straight on, the view bounces back toward the camera: the face behind it, -Z.
    expectColour(at(0, 0), {255, 255, 0}, 6);
    // Near the rim the reflection turns outward: up, down and to the sides.
    expectColour(at(0, -38), {0, 255, 0}, 6);
    expectColour(at(0, 38), {255, 0, 255}, 6);
    expectColour(at(38, 0), {255, 0, 0}, 6);
    expectColour(at(-38, 0), {0, 255, 255}, 6);

    env->setAlpha(0.5f);
    frame({128, 128, 128});
    expectColour(at(0, 0), {128, 128, 0}, 6);

    env->cubeTexture()->dispose();  // a released cube shows nothing, never stale pixels
    frame({128, 128, 128});
    expectColour(at(0, 0), {0, 0, 0}, 3);
}

// ---------------------------------------------------------------- light maps

TEST_F(MaterialMethodRenderTest, LightMapDarkensWhereItsPictureIsDarkOnEitherUvSet)
{
    const Rgb dark{64, 64, 64};
    for (auto uv : {LightMapUv::Primary, LightMapUv::Secondary}) {
        view->setScene(nullptr);
        auto material = std::make_shared<ColorMaterial>(0xFFFFFF);
        // Left half dark, right half white.
        material->addMethod(
            std::make_shared<LightMapMethod>(solid(2, 1, {dark, {255, 255, 255}}), LightMapBlend::Multiply, uv));
        auto plane = std::make_shared<Mesh>(std::make_shared<PlaneGeometry>(200, 200), material);
        plane->setRotationX(-90);
        plane->setZ(300);
        // The second set runs mirrored, so the dark half changes sides.
        auto& sub = *plane->geometry()->subGeometries()[0];
        std::vector<float> mirrored = sub.uvs();
        for (std::size_t i = 0; i < mirrored.size(); i += 2) mirrored[i] = 1.0f - mirrored[i];
        sub.setSecondUvs(mirrored);
        view->scene()->addChild(plane);
        frame({255, 0, 0});
        const bool primary = uv == LightMapUv::Primary;
        expectColour(at(-30, 0), primary ? dark : Rgb{255, 255, 255}, 4);
        expectColour(at(30, 0), primary ? Rgb{255, 255, 255} : dark, 4);
    }
}

// ---------------------------------------------------------------- normal and specular maps

TEST_F(MaterialMethodRenderTest, NormalMapTurnsTheLitShading)
{
    // Light straight along the view: a flat wall facing the camera is fully lit.
    auto light = std::make_shared<DirectionalLight>(glm::vec3(0, 0, 1));
    const struct {
        Rgb texel;
        int expected;  // grey level of the centre pixel
    } cases[] = {
        {{128, 128, 255}, 255},  // flat: as without a map
        {{218, 128, 218}, 181},  // tilted 45 degrees sideways: cos 45
        {{128, 218, 218}, 181},  // tilted 45 degrees the other way
    };
    for (const auto& c : cases) {
        view->setScene(nullptr);
        auto material = litWhite(light);
        material->setNormalMap(solid(4, 4, {c.texel}));
        addWall(material, 300);
        frame();
        expectColour(at(0, 0), {c.expected, c.expected, c.expected}, 6);
    }
}

TEST_F(MaterialMethodRenderTest, SpecularMapMasksTheHighlight)
{
    auto light = std::make_shared<DirectionalLight>(glm::vec3(0, 0, 1));
    light->setDiffuse(0);
    for (auto [texel, expected] : {std::pair{Rgb{255, 255, 255}, 255}, std::pair{Rgb{0, 0, 0}, 0}}) {
        view->setScene(nullptr);
        auto material = litWhite(light);
        material->setSpecular(1);
        material->setSpecularMap(solid(4, 4, {texel}));
        addWall(material, 300);
        frame();
        expectColour(at(0, 0), {expected, expected, expected}, 6);
    }
}

// ---------------------------------------------------------------- sky box

TEST_F(MaterialMethodRenderTest, SkyBoxFillsTheBackgroundWithTheFaceInEachDirection)
{
    view->scene()->addChild(std::make_shared<SkyBox>(colouredCube()));
    const struct {
        glm::vec3 rotation;
        Rgb expected;
    } cases[] = {
        {{0, 90, 0}, {255, 0, 0}},     // +X
        {{0, -90, 0}, {0, 255, 255}},  // -X
        {{-90, 0, 0}, {0, 255, 0}},    // +Y
        {{90, 0, 0}, {255, 0, 255}},   // -Y
        {{0, 180, 0}, {255, 255, 0}},  // -Z
    };
    for (const auto& c : cases) {
        view->camera()->setRotation(c.rotation);
        frame();
        for (auto [dx, dy] : {std::pair{0, 0}, {-90, -90}, {90, 90}}) expectColour(at(dx, dy), c.expected);
    }
    // Looking ahead the front face stands upright, and what is in the scene hides the sky.
    view->camera()->setRotation({0, 0, 0});
    addCube(std::make_shared<ColorMaterial>(0xFF0000), 300);
    frame();
    expectColour(at(0, -60), {0, 0, 255});
    expectColour(at(0, 60), {255, 255, 255});
    expectColour(at(0, 0), {255, 0, 0});
}

TEST_F(MaterialMethodRenderTest, HiddenOrReleasedSkyBoxLeavesTheBackground)
{
    auto sky = std::make_shared<SkyBox>(colouredCube());
    view->scene()->addChild(sky);
    sky->setVisible(false);
    frame({10, 20, 30});
    expectColour(at(0, 0), {10, 20, 30});
    sky->setVisible(true);
    sky->cubeTexture()->dispose();
    frame({10, 20, 30});
    expectColour(at(0, 0), {10, 20, 30});
}

TEST(CubeTextureTest, FacesMustBeSixSquaresOfOneSize)
{
    auto a = solid(4, 4, {{1, 2, 3}});
    auto wide = solid(4, 2, {{1, 2, 3}});
    auto other = solid(8, 8, {{1, 2, 3}});
    EXPECT_TRUE(CubeTexture::create({a, a, a, a, a, a}));
    EXPECT_FALSE(CubeTexture::create({a, a, a, a, a, nullptr}));
    EXPECT_FALSE(CubeTexture::create({a, a, wide, a, a, a}));
    EXPECT_FALSE(CubeTexture::create({a, a, a, other, a, a}));
    // Pictures of any size are scaled to the cube's.
    torvane::raster::Picture picture(256, 128);
    auto cube = CubeTexture::fromOnePicture(picture, 512);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->face(CubeTexture::NegativeZ)->width(), 512);
    EXPECT_EQ(cube->face(CubeTexture::NegativeZ)->height(), 512);
    EXPECT_FALSE(CubeTexture::fromOnePicture(torvane::raster::Picture(), 512));
}

TEST(MaterialMethodTest, SettersIgnoreNonFiniteValuesAndClampTheirRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FogMethod fog(10, 20);
    fog.setMinDistance(nan);
    fog.setMaxDistance(std::numeric_limits<float>::infinity());
    EXPECT_EQ(fog.minDistance(), 10);
    EXPECT_EQ(fog.maxDistance(), 20);

    auto light = std::make_shared<DirectionalLight>();
    auto base = std::make_shared<ShadowMapMethod>(light, ShadowFilter::Soft);
    base->setAlpha(nan);
    EXPECT_EQ(base->alpha(), 0.0f);
    base->setAlpha(3);
    EXPECT_EQ(base->alpha(), 1.0f);
    for (float bad : {nan, -5.0f, 0.0f}) EXPECT_EQ(NearShadowMapMethod(base, bad).nearDistance(), 1.0f) << bad;
    NearShadowMapMethod near(base, 500);
    EXPECT_EQ(near.light(), light);
    EXPECT_EQ(near.filter(), ShadowFilter::Soft);
    near.setNearDistance(nan);
    EXPECT_EQ(near.nearDistance(), 500);

    EnvMapMethod env(nullptr, 2);
    EXPECT_EQ(env.alpha(), 1.0f);
    env.setAlpha(nan);
    EXPECT_EQ(env.alpha(), 1.0f);
    env.setAlpha(-1);
    EXPECT_EQ(env.alpha(), 0.0f);
}

}  // namespace
