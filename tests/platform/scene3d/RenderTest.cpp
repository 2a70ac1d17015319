#include <algorithm>
#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "OffscreenScene.hpp"
#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/DirectionalLight.hpp"
#include "platform/scene3d/PlaneGeometry.hpp"
#include "platform/scene3d/PointLight.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "platform/scene3d/View.hpp"

using namespace torvane::scene3d;

namespace {

using torvane::scene3d::testing::expectColour;
using torvane::scene3d::testing::Rgb;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

// 200 x 200 pixels, camera at the origin looking along +Z with a 60 degree field of view: a
// 100-unit cube centred at z = 300 covers 34.6 pixels either side of the centre (its front face
// is at z = 250).
class RenderTest : public torvane::scene3d::testing::OffscreenScene {
protected:
    std::shared_ptr<Mesh> addCube(std::shared_ptr<Material> material, float z = 300)
    {
        auto m = std::make_shared<Mesh>(std::make_shared<BoxGeometry>(), std::move(material));
        m->setZ(z);
        view->scene()->addChild(m);
        return m;
    }
};

}  // namespace

TEST_F(RenderTest, ColouredCubeShowsAtTheCentreAndNothingOutsideIt)
{
    addCube(std::make_shared<ColorMaterial>(0xFF0000));
    frame(kGreen);
    for (auto [dx, dy] : {std::pair{0, 0}, {30, 30}, {-30, -30}, {30, -30}}) expectColour(at(dx, dy), kRed);
    // Beyond the silhouette the surface keeps what the frame put there: the view does not clear.
    for (auto [dx, dy] : {std::pair{40, 0}, {-40, 0}, {0, 40}, {0, -40}, {-99, -99}, {99, 99}})
        expectColour(at(dx, dy), kGreen);
}

TEST_F(RenderTest, RotatedCubeSilhouetteTurnsWithIt)
{
    auto cube = addCube(std::make_shared<ColorMaterial>(0xFF0000));
    frame(kBlue);
    expectColour(at(28, 28), kRed);
    expectColour(at(42, 0), kBlue);
    // A quarter-eighth turn about the view axis makes a diamond: corners go, the tips reach out.
    cube->setRotationZ(45);
    frame(kBlue);
    expectColour(at(28, 28), kBlue);
    expectColour(at(42, 0), kRed);
    expectColour(at(0, -42), kRed);
}

TEST_F(RenderTest, TexturedPlaneShowsItsPictureUpright)
{
    // Rows from the top: red green / blue white.
    auto texture = Texture::create(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    ASSERT_TRUE(texture);
    auto material = std::make_shared<TextureMaterial>(texture, /*smooth=*/false, /*repeat=*/false, /*mipmap=*/false);
    auto plane = std::make_shared<Mesh>(std::make_shared<PlaneGeometry>(200, 200), material);
    plane->setRotationX(-90);  // its face turns from up to the camera, its far edge to the top
    plane->setZ(300);
    view->scene()->addChild(plane);
    frame({0, 0, 0});
    expectColour(at(-25, -25), kRed);
    expectColour(at(25, -25), kGreen);
    expectColour(at(-25, 25), kBlue);
    expectColour(at(25, 25), kWhite);
    expectColour(at(-90, 0), {0, 0, 0});
}

// A picture under a colour other than opaque white takes the colour on: here a half alpha.
TEST_F(RenderTest, HalfTransparentPictureBlendsOverWhatIsBehind)
{
    auto texture = Texture::create(1, 1, {255, 0, 0, 255});
    ASSERT_TRUE(texture);
    auto material = std::make_shared<TextureMaterial>(texture, /*smooth=*/false, /*repeat=*/false, /*mipmap=*/false);
    material->setAlpha(0.5f);
    addCube(material);
    frame(kBlue);
    expectColour(at(0, 0), {128, 0, 127}, 4);
    material->setAlpha(1);
    frame(kBlue);
    expectColour(at(0, 0), kRed);
}

TEST_F(RenderTest, HalfTransparentSurfaceBlendsOverWhatIsBehind)
{
    auto material = std::make_shared<ColorMaterial>(0xFF0000, 0.5f);
    addCube(material);
    frame(kBlue);
    expectColour(at(0, 0), {128, 0, 127}, 4);
    material->setAlpha(1);
    frame(kBlue);
    expectColour(at(0, 0), kRed);
}

TEST_F(RenderTest, BlendedSurfacesDrawFarthestFirst)
{
    auto nearGreen = std::make_shared<ColorMaterial>(0x00FF00, 0.5f);
    auto farRed = std::make_shared<ColorMaterial>(0xFF0000, 0.5f);
    addCube(nearGreen, 300);
    addCube(farRed, 600);
    frame({0, 0, 0});
    // Red over black, then green over that: 0.5 * green + 0.25 * red.
    expectColour(at(0, 0), {64, 128, 0}, 4);
}

TEST_F(RenderTest, DirectionalLightDarkensFacesTurnedAway)
{
    auto material = std::make_shared<ColorMaterial>(0xFFFFFF);
    material->setSpecular(0);
    auto light = std::make_shared<DirectionalLight>(glm::vec3(1, 0, 0));  // travelling to +X
    light->setAmbient(0.2f);
    material->setLightPicker(std::make_shared<LightPicker>(std::vector<std::shared_ptr<Light>>{light}));
    auto cube = addCube(material);
    cube->setRotationY(45);  // the left face turns to the light, the right face away from it
    frame(kBlue);
    const Rgb lit = at(-20, 0);
    const Rgb dark = at(20, 0);
    expectColour(lit, {231, 231, 231}, 4);  // 0.2 + cos 45
    expectColour(dark, {51, 51, 51}, 4);    // ambient only
}

TEST_F(RenderTest, GeometryChangeShowsInTheNextFrame)
{
    auto cube = addCube(std::make_shared<ColorMaterial>(0xFF0000));
    frame(kBlue);
    expectColour(at(60, 0), kBlue);
    cube->geometry()->setDimension(Dimension::Width, 300);
    frame(kBlue);
    expectColour(at(60, 0), kRed);
}

TEST_F(RenderTest, ViewDrawsOnlyInsideItsRectangle)
{
    view->setRect({100, 0, 100, 200});  // right half, aspect 0.5
    addCube(std::make_shared<ColorMaterial>(0xFF0000));
    frame(kGreen);
    expectColour(at(50, 0), kRed);     // centre of the rectangle
    expectColour(at(-50, 0), kGreen);  // the left half is not the view's
}

TEST_F(RenderTest, MeshWithoutMaterialShowsTheDefaultChecker)
{
    addCube(nullptr);
    frame(kBlue);
    const Rgb c = at(0, 0);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[1], c[2]);
    EXPECT_GE(c[0], 0xBB - 2);
}

TEST_F(RenderTest, SingleSidedPlaneIsUnseenFromBehindUnlessBothSides)
{
    auto material = std::make_shared<ColorMaterial>(0xFF0000);
    auto plane = std::make_shared<Mesh>(std::make_shared<PlaneGeometry>(200, 200), material);
    plane->setRotationX(90);  // faces away from the camera
    plane->setZ(300);
    view->scene()->addChild(plane);
    frame(kBlue);
    expectColour(at(0, 0), kBlue);
    material->setBothSides(true);
    frame(kBlue);
    expectColour(at(0, 0), kRed);
}

TEST_F(RenderTest, AlphaThresholdCutsOutTransparentTexels)
{
    // Left texel opaque white, right texel almost transparent.
    auto texture = Texture::create(2, 1, {255, 255, 255, 255, 255, 255, 255, 40});
    auto material = std::make_shared<TextureMaterial>(texture, /*smooth=*/false, /*repeat=*/false, /*mipmap=*/false);
    material->setAlphaThreshold(0.5f);
    auto plane = std::make_shared<Mesh>(std::make_shared<PlaneGeometry>(200, 200), material);
    plane->setRotationX(-90);
    plane->setZ(300);
    view->scene()->addChild(plane);
    frame(kBlue);
    expectColour(at(-25, 0), kWhite);
    expectColour(at(25, 0), kBlue);
}

TEST_F(RenderTest, PointLightFadesBetweenRadiusAndFallOff)
{
    auto material = std::make_shared<ColorMaterial>(0xFFFFFF);
    material->setSpecular(0);
    auto light = std::make_shared<PointLight>();
    light->setPosition({0, 0, 0});  // at the camera, shining straight at the plane's face
    light->setRadius(100);
    light->setFallOff(500);
    material->setLightPicker(std::make_shared<LightPicker>(std::vector<std::shared_ptr<Light>>{light}));
    auto plane = std::make_shared<Mesh>(std::make_shared<PlaneGeometry>(100, 100), material);
    plane->setRotationX(-90);
    plane->setZ(300);  // 200 past the radius of a 400-unit fade: half strength
    view->scene()->addChild(plane);
    frame(kBlue);
    expectColour(at(0, 0), {128, 128, 128}, 4);
    plane->setZ(600);  // beyond the fall-off
    frame(kBlue);
    expectColour(at(0, 0), {0, 0, 0});
}

TEST_F(RenderTest, UvOffsetMovesThePictureOnlyWhileUvAnimationIsOn)
{
    // Left texel red, right texel green, repeating.
    auto texture = Texture::create(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
    auto material = std::make_shared<TextureMaterial>(texture, /*smooth=*/false, /*repeat=*/true, /*mipmap=*/false);
    auto plane = std::make_shared<Mesh>(std::make_shared<PlaneGeometry>(200, 200), material);
    plane->setRotationX(-90);
    plane->setZ(300);
    plane->subMeshes()[0].setUvOffset({0.5f, 0});
    view->scene()->addChild(plane);
    frame(kBlue);
    expectColour(at(-25, 0), kRed);
    material->setAnimateUVs(true);
    frame(kBlue);
    expectColour(at(-25, 0), kGreen);
    expectColour(at(25, 0), kRed);
}

TEST_F(RenderTest, MeshDrawnUnderAnEarlierContextDrawsAgainUnderANewOne)
{
    auto texture = Texture::create(1, 1, {255, 0, 0, 255});
    auto cube = addCube(std::make_shared<TextureMaterial>(texture));
    frame(kBlue);
    expectColour(at(0, 0), kRed);
    // The stage goes away (as on a lost context) and a new one comes; the mesh and its picture stay.
    TearDown();
    SetUp();
    view->scene()->addChild(cube);
    frame(kBlue);
    expectColour(at(0, 0), kRed);
}

TEST_F(RenderTest, SpecularHighlightShowsWhereTheLightReflectsToTheEye)
{
    auto material = std::make_shared<ColorMaterial>(0x000000);  // no diffuse colour at all
    material->setGloss(200);
    auto light = std::make_shared<DirectionalLight>(glm::vec3(0, 0, 1));  // from behind the camera
    material->setLightPicker(std::make_shared<LightPicker>(std::vector<std::shared_ptr<Light>>{light}));
    auto plane = std::make_shared<Mesh>(std::make_shared<PlaneGeometry>(400, 400), material);
    plane->setRotationX(-90);
    plane->setZ(300);
    view->scene()->addChild(plane);
    frame(kBlue);
    expectColour(at(0, 0), kWhite);            // the half vector meets the normal
    expectColour(at(-90, -90), {0, 0, 0}, 8);  // far off the highlight, a sharp gloss leaves black
    material->setSpecular(0);
    frame(kBlue);
    expectColour(at(0, 0), {0, 0, 0});
}

// Lit, unlit and cut-out surfaces use different shader builds; one frame holding all three, in
// either order, shows each as its own.
TEST_F(RenderTest, LitUnlitAndCutOutMeshesShareOneFrame)
{
    auto light = std::make_shared<DirectionalLight>(glm::vec3(0, 0, 1));  // straight into the front faces
    light->setAmbient(0);
    auto litMaterial = std::make_shared<ColorMaterial>(0xFFFFFF);
    litMaterial->setSpecular(0);
    litMaterial->setLightPicker(std::make_shared<LightPicker>(std::vector<std::shared_ptr<Light>>{light}));
    auto cutOutMaterial = std::make_shared<ColorMaterial>(0x00FF00);
    cutOutMaterial->setAlphaThreshold(0.5f);  // opaque colour: every pixel stays
    for (const bool reversed : {false, true}) {
        view = std::make_unique<View>();
        std::vector<std::shared_ptr<Mesh>> meshes{
            std::make_shared<Mesh>(std::make_shared<BoxGeometry>(), litMaterial),
            std::make_shared<Mesh>(std::make_shared<BoxGeometry>(), std::make_shared<ColorMaterial>(0xFF0000)),
            std::make_shared<Mesh>(std::make_shared<BoxGeometry>(), cutOutMaterial)};
        meshes[0]->setX(-130);
        meshes[2]->setX(130);
        if (reversed) std::reverse(meshes.begin(), meshes.end());
        for (const auto& mesh : meshes) {
            mesh->setZ(400);
            view->scene()->addChild(mesh);
        }
        frame(kBlue);
        // +X is to the right; the lit cube faces the light head on, so it shows full white.
        expectColour(at(-64, 0), kWhite, 4);
        expectColour(at(0, 0), kRed);
        expectColour(at(64, 0), kGreen);
        expectColour(at(0, -90), kBlue);
    }
}

// Surfaces drawn one after another with the same shader still show their own colours, also
// after a colour changes between frames.
TEST_F(RenderTest, LikeSurfacesInARowKeepTheirOwnColours)
{
    auto left = std::make_shared<ColorMaterial>(0xFF0000);
    auto right = std::make_shared<ColorMaterial>(0x00FF00);
    addCube(left, 400)->setX(-130);
    addCube(right, 400)->setX(130);
    frame(kBlue);
    expectColour(at(-64, 0), kRed);
    expectColour(at(64, 0), kGreen);
    left->setColor(0x00FF00);
    right->setColor(0xFF0000);
    frame(kBlue);
    expectColour(at(-64, 0), kGreen);
    expectColour(at(64, 0), kRed);
}

// Lit surfaces of one kind share a shader build; each still shows its own picker's lights and
// its own ambient, and a light that turns between frames is seen in the next.
TEST_F(RenderTest, LikeLitSurfacesKeepTheirOwnLightsAndAmbient)
{
    const auto litWhite = [](const std::shared_ptr<Light>& light, float ambient) {
        auto material = std::make_shared<ColorMaterial>(0xFFFFFF);
        material->setSpecular(0);
        material->setAmbient(ambient);
        material->setLightPicker(std::make_shared<LightPicker>(std::vector<std::shared_ptr<Light>>{light}));
        return material;
    };
    auto front = std::make_shared<DirectionalLight>(glm::vec3(0, 0, 1));  // straight into the front faces
    front->setAmbient(0);
    auto behind = std::make_shared<DirectionalLight>(glm::vec3(0, 0, -1));
    behind->setAmbient(1);
    addCube(litWhite(front, 1), 400)->setX(-130);
    addCube(litWhite(behind, 0), 400)->setX(130);
    addCube(litWhite(behind, 1), 400)->setY(130);
    frame(kBlue);
    expectColour(at(-64, 0), kWhite, 4);
    expectColour(at(64, 0), {0, 0, 0}, 4);
    expectColour(at(0, -64), kWhite, 4);  // lit by its ambient alone

    front->setDirection(glm::vec3(0, 0, -1));
    behind->setDirection(glm::vec3(0, 0, 1));
    behind->setAmbient(0);
    frame(kBlue);
    expectColour(at(-64, 0), {0, 0, 0}, 4);
    expectColour(at(64, 0), kWhite, 4);
    expectColour(at(0, -64), kWhite, 4);
}
