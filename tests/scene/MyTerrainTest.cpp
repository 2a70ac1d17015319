#include <array>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/AssetCache.hpp"
#include "engine/FactoryTable.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/MySphere.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/js/Heap.hpp"
#include "platform/scene3d/NearShadowMapMethod.hpp"
#include "platform/scene3d/OffscreenScene.hpp"
#include "platform/scene3d/TerrainSplatMethod.hpp"
#include "platform/scene3d/View.hpp"
#include "scene/EnvironmentFactories.hpp"
#include "scene/LightFactories.hpp"
#include "scene/MyTerrain.hpp"

using namespace torvane;
using Slot = MyTerrain::Slot;

namespace {

std::shared_ptr<raster::Picture> solid(raster::Rgba colour, int side = 4)
{
    return std::make_shared<raster::Picture>(side, side, colour);
}

// Heights rising from 0 on the left (-X) to 200 on the right (+X).
std::shared_ptr<raster::Picture> ramp()
{
    auto p = std::make_shared<raster::Picture>(2, 2, raster::Rgba{0, 0, 0, 255});
    p->setPixel(1, 0, {200, 0, 0, 255});
    p->setPixel(1, 1, {200, 0, 0, 255});
    return p;
}

// A plateau of height 150 in the middle of low ground.
std::shared_ptr<raster::Picture> plateau()
{
    auto p = std::make_shared<raster::Picture>(5, 5, raster::Rgba{0, 0, 0, 255});
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 4; ++x) p->setPixel(x, y, {150, 0, 0, 255});
    return p;
}

// The pictures sit in the engine's cache under their names, so each request answers at once.
struct Pictures {
    std::shared_ptr<raster::Picture> heightMap = ramp();
    std::shared_ptr<raster::Picture> texture = solid({0, 255, 0, 255});
    std::shared_ptr<raster::Picture> beach = solid({0, 0, 255, 255});
    std::shared_ptr<raster::Picture> grass = solid({255, 255, 0, 255});
    std::shared_ptr<raster::Picture> rock = solid({255, 0, 255, 255});
    std::shared_ptr<raster::Picture> blend = solid({0, 0, 0, 255});
};

void offer(TorvaneEngine& engine, const Pictures& p)
{
    auto& cache = engine.assetCache().bitmapChache;
    cache["h.png"] = p.heightMap;
    cache["base.png"] = p.texture;
    cache["beach.png"] = p.beach;
    cache["grass.png"] = p.grass;
    cache["rock.png"] = p.rock;
    cache["blend.png"] = p.blend;
}

void setPictures(MyTerrain& t, bool withBlend = true)
{
    t.setProperty("heightMap", "h.png");
    t.setProperty("texturePicture", "base.png");
    t.setProperty("beachPicture", "beach.png");
    t.setProperty("grassPicture", "grass.png");
    t.setProperty("rockPicture", "rock.png");
    if (withBlend) t.setProperty("blendPicture", "blend.png");
}

std::shared_ptr<MyTerrain> squareTerrain(double side = 1000, int segments = 10)
{
    auto t = std::make_shared<MyTerrain>();
    t->setProperty("terrainWidth", side);
    t->setProperty("terrainDepth", side);
    t->setProperty("segmentsW", segments);
    t->setProperty("segmentsH", segments);
    return t;
}

class MyTerrainTest : public ::testing::Test {
protected:
    void SetUp() override { offer(*h.engine, pictures); }
    torvane::testing::PhysicsHarness h;
    Pictures pictures;
};

}  // namespace

TEST_F(MyTerrainTest, HeightAtAPointIsWhatTheHeightMapGivesThere)
{
    auto t = squareTerrain();
    setPictures(*t);
    ASSERT_TRUE(t->built());
    struct Case {
        double x, z, height;
    };
    for (const Case& c :
         {Case{-500, 0, 0}, Case{500, 0, 200}, Case{0, 0, 100}, Case{250, -300, 150}, Case{900, 0, 200}})
        EXPECT_NEAR(t->heightAt(c.x, c.z), c.height, 0.01) << c.x << ", " << c.z;
    // Placed elsewhere, the same ground moves with it.
    t->setProperty("x", 100);
    t->setProperty("y", 10);
    EXPECT_NEAR(t->heightAt(-400, 0), 10, 0.01);
}

TEST_F(MyTerrainTest, TerrainHeightScalesAndCapsTheElevation)
{
    auto t = squareTerrain();
    setPictures(*t);
    t->setProperty("terrainHeight", 100);
    EXPECT_EQ(t->terrainSize().maxElevation, 100);
    EXPECT_EQ(t->terrainSize().minElevation, 0);
    // A value of 200 is clamped to the range 0..100 before it is scaled by 100 / 255.
    EXPECT_NEAR(t->heightAt(500, 0), 100.0 / 255 * 100, 0.01);
    EXPECT_NEAR(t->bounds().max().y, 100.0 / 255 * 100, 0.01);
    // Scripts read the same volume.
    js::Heap heap;
    heap.defineGlobal("terrain", t->wrapper(heap));
    EXPECT_NEAR(heap.evaluate("terrain.bounds.max.y").toNumber(), 100.0 / 255 * 100, 0.01);
    EXPECT_EQ(heap.evaluate("terrain.bounds.min.x").toNumber(), -500);
}

TEST_F(MyTerrainTest, SphereDroppedOnTheTerrainComesToRestOnItsSurface)
{
    pictures.heightMap = plateau();
    offer(*h.engine, pictures);
    auto ground = squareTerrain(1000, 20);
    h.add(ground, "ground");
    ground->setProperty("collision", true);
    ground->setProperty("x", 100);
    ground->setProperty("z", 200);
    setPictures(*ground);
    ASSERT_NE(ground->body(), nullptr);
    const double surface = ground->heightAt(100, 200);
    EXPECT_NEAR(surface, 150, 0.01);

    auto ball = std::make_shared<MySphere>();
    ball->setSize(scene3d::Dimension::Radius, 50);
    ball->setProperty("x", 100);
    ball->setProperty("y", 600);
    ball->setProperty("z", 200);
    ball->setCollision(true);
    h.add(ball, "ball");
    h.seconds(4);
    // Bullet's collision margin (0.04 physics units) lets it sit a few units proud.
    EXPECT_NEAR(ball->y(), surface + 50, 5);
    // Flat ground: it stays where it fell, give or take the nudge of the cells' edges.
    EXPECT_NEAR(ball->x(), 100, 3);
    EXPECT_NEAR(ball->z(), 200, 3);
    // Contacts are filed under the inner mesh, never under the terrain's own name.
    EXPECT_FALSE(ball->IsCollideObject("ground"));
    EXPECT_TRUE(ball->IsCollideObject(std::nullopt));
}

TEST_F(MyTerrainTest, PhysicsSplitsACellAlongTheSameDiagonalAsTheDrawnMesh)
{
    // One cell whose far right corner alone is raised: split from near right to far left, the
    // near left half is flat at 0; split the other way, the same spot would lie on a slope.
    pictures.heightMap = std::make_shared<raster::Picture>(2, 2, raster::Rgba{0, 0, 0, 255});
    pictures.heightMap->setPixel(1, 0, {255, 0, 0, 255});
    offer(*h.engine, pictures);
    auto ground = squareTerrain(1000, 1);
    h.add(ground, "ground");
    ground->setProperty("collision", true);
    setPictures(*ground);
    EXPECT_NEAR(ground->heightAt(-200, -200), 0, 1e-3);

    auto ball = std::make_shared<MySphere>();
    ball->setSize(scene3d::Dimension::Radius, 20);
    ball->setProperty("x", -200);
    ball->setProperty("y", 100);
    ball->setProperty("z", -200);
    ball->setCollision(true);
    h.add(ball, "ball");
    h.seconds(3);
    EXPECT_NEAR(ball->y(), 20, 5);
    EXPECT_NEAR(ball->x(), -200, 3);
    EXPECT_NEAR(ball->z(), -200, 3);
}

TEST_F(MyTerrainTest, BodyTakesTheContainersPlaceAndGivesItBack)
{
    auto t = squareTerrain();
    h.add(t, "ground");
    t->setProperty("collision", true);
    t->setProperty("x", 100);
    t->setProperty("z", 200);
    setPictures(*t);
    ASSERT_NE(t->body(), nullptr);
    EXPECT_EQ(t->body()->position(), glm::vec3(100, 0, 200));
    EXPECT_EQ(t->position(), glm::vec3(0));
    EXPECT_EQ(t->terrainMesh()->position(), glm::vec3(100, 0, 200));
    t->RemoveRigidBody();
    EXPECT_EQ(t->position(), glm::vec3(100, 0, 200));
    EXPECT_EQ(t->terrainMesh()->position(), glm::vec3(0));
}

TEST_F(MyTerrainTest, NothingIsBuiltUntilEveryRequiredPictureIsIn)
{
    auto t = squareTerrain();
    setPictures(*t, false);
    EXPECT_FALSE(t->built());
    EXPECT_TRUE(t->bounds().empty());
    EXPECT_FALSE(t->scaledExtents().has_value());
    t->setProperty("blendPicture", "blend.png");
    EXPECT_TRUE(t->built());
    // No normals picture: built all the same.
    EXPECT_EQ(t->texture(Slot::Normals), nullptr);
    EXPECT_FALSE(t->bounds().empty());
}

TEST_F(MyTerrainTest, SegmentAndTileSettersTakeWholeNumbersAsScriptsConvertThem)
{
    auto t = std::make_shared<MyTerrain>();
    struct Case {
        double given;
        int segments;
    };
    for (const Case& c : {Case{0, 1}, Case{500, 200}, Case{12.7, 12}, Case{-1, 200}, Case{NAN, 1}}) {
        t->setProperty("segmentsW", c.given);
        EXPECT_EQ(t->terrainSize().segmentsW, c.segments) << c.given;
    }
    t->setProperty("beachTile", 0);
    EXPECT_EQ(t->tile(1), 0u);
    t->setProperty("rockTile", 7.9);
    EXPECT_EQ(t->tile(3), 7u);
    t->setProperty("terrainWidth", NAN);
    EXPECT_EQ(t->terrainSize().width, 5000);
    EXPECT_EQ(t->friction(), 0.5);
}

TEST_F(MyTerrainTest, SizeChangeRebuildsFromThePicturesAlreadyIn)
{
    auto t = squareTerrain();
    setPictures(*t);
    const auto texture = t->texture(Slot::Texture);
    const auto mesh = t->terrainMesh();
    // Gone from the cache: a new load could not answer, so the rebuild must reuse what is in.
    h.engine->assetCache().bitmapChache.clear();
    t->setProperty("terrainWidth", 2000);
    ASSERT_TRUE(t->built());
    EXPECT_NE(t->terrainMesh(), mesh);
    EXPECT_EQ(t->texture(Slot::Texture), texture);
    EXPECT_NEAR(t->bounds().size().x, 2000, 0.01);
    // The material shows the base picture itself, the layers at their tiles on top when drawn.
    EXPECT_EQ(t->terrainMaterial()->texture(), texture);
    t->setProperty("grassTile", 10);
    EXPECT_EQ(t->terrainMaterial()->texture(), texture);
    std::shared_ptr<scene3d::TerrainSplatMethod> splat;
    for (const auto& method : t->terrainMaterial()->methods())
        if (auto found = std::dynamic_pointer_cast<scene3d::TerrainSplatMethod>(method)) splat = found;
    ASSERT_TRUE(splat);
    EXPECT_EQ(splat->tile(2), 10);
    EXPECT_EQ(splat->layers()[1], t->texture(Slot::Grass));
    EXPECT_EQ(t->numChildren(), 1u);
}

TEST_F(MyTerrainTest, ANewPictureReloadsOnlyItsSlotAndRebuildsWhenItArrives)
{
    auto t = squareTerrain();
    setPictures(*t);
    const auto beach = t->texture(Slot::Beach);
    h.engine->assetCache().bitmapChache.erase("grass.png");
    t->setProperty("grassPicture", "grass.png");
    EXPECT_FALSE(t->built());  // asked for, not in yet
    EXPECT_EQ(t->texture(Slot::Grass), nullptr);
    h.engine->assetCache().bitmapChache["grass.png"] = pictures.grass;
    t->Init();
    EXPECT_TRUE(t->built());
    EXPECT_EQ(t->texture(Slot::Beach), beach);
}

TEST_F(MyTerrainTest, NamedLightsLightTheTerrainAndTheFirstLendsItsShadowDistance)
{
    auto table = std::make_unique<FactoryTable>();
    LightFactories::addTo(*table);
    h.engine->services().factory = std::move(table);
    const GameObjectPtr sun = h.engine->AddDirectionalLight("sun");
    ASSERT_NE(sun, nullptr);
    sun->setNumber("shadowDistance", 800);

    auto lit = squareTerrain();
    lit->setProperty("lightPicker", "nothere,sun");
    lit->setProperty("shadowType", "Hard");
    setPictures(*lit);
    ASSERT_NE(lit->terrainMaterial()->lightPicker(), nullptr);
    EXPECT_EQ(lit->terrainMaterial()->lightPicker()->lights().size(), 1u);
    EXPECT_EQ(lit->shadowDistance(), 800);
    EXPECT_EQ(lit->shadowType(), "Hard");
    // The light's distance wraps the hard method; a text that is no number unwraps it.
    auto wrapped = std::dynamic_pointer_cast<scene3d::NearShadowMapMethod>(lit->GetShadowMapMethod());
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->nearDistance(), 800);
    EXPECT_EQ(lit->terrainMaterial()->shadowMethod(), wrapped);
    // Scripts see the same method: the wrapper, one object for as long as it stays.
    js::Heap heap;
    heap.defineGlobal("terrain", lit->wrapper(heap));
    EXPECT_EQ(heap.evaluate("terrain.GetShadowMapMethod().nearDistance").toNumber(), 800);
    EXPECT_TRUE(heap.evaluate("terrain.GetShadowMapMethod() === terrain.GetShadowMapMethod()").toBoolean());
    lit->setProperty("shadowDistance", "far");
    ASSERT_NE(lit->GetShadowMapMethod(), nullptr);
    EXPECT_EQ(lit->GetShadowMapMethod()->kind(), "shadow");
    EXPECT_EQ(lit->terrainMaterial()->shadowMethod(), lit->GetShadowMapMethod());
    EXPECT_EQ(heap.evaluate("terrain.GetShadowMapMethod().nearDistance").toNumber(), 0);
    lit->setProperty("shadowType", "None");
    EXPECT_EQ(lit->GetShadowMapMethod(), nullptr);
    EXPECT_TRUE(heap.evaluate("terrain.GetShadowMapMethod() === null").toBoolean());
    EXPECT_EQ(lit->terrainMaterial()->shadowMethod(), nullptr);
    EXPECT_EQ(lit->terrainMaterial()->ambientColor(), MyTerrain::kAmbientColor);
    EXPECT_FLOAT_EQ(lit->terrainMaterial()->specular(), 0.2f);

    auto dark = squareTerrain();
    dark->setProperty("lightPicker", "nothere");
    dark->setProperty("fog", "mist");
    setPictures(*dark);
    EXPECT_EQ(dark->terrainMaterial()->lightPicker(), nullptr);
    EXPECT_EQ(dark->shadowDistance(), 0);
    EXPECT_EQ(dark->getProperty("fog").toString(), "mist");
}

TEST_F(MyTerrainTest, NamedFogAndTheNormalsPictureReachTheTerrainMaterial)
{
    auto table = std::make_unique<FactoryTable>();
    EnvironmentFactories::addTo(*table);
    h.engine->services().factory = std::move(table);
    const GameObjectPtr mist = h.engine->AddFog("mist");
    h.engine->assetCache().bitmapChache["n.png"] = solid({128, 128, 255, 255});
    auto t = squareTerrain();
    t->setProperty("fog", "mist");
    t->setProperty("normalsPicture", "n.png");
    setPictures(*t);
    ASSERT_TRUE(t->built());
    EXPECT_TRUE(t->terrainMaterial()->hasMethod(*dynamic_cast<scene3d::MaterialMethod*>(mist.get())));
    EXPECT_EQ(t->terrainMaterial()->normalMap(), t->texture(Slot::Normals));
    EXPECT_NE(t->texture(Slot::Normals), nullptr);
}

TEST_F(MyTerrainTest, FullCleanReleasesMeshBodyAndPictures)
{
    auto t = squareTerrain();
    h.add(t, "ground");
    t->setProperty("collision", true);
    setPictures(*t);
    ASSERT_NE(t->body(), nullptr);
    t->clean(true);
    EXPECT_EQ(t->body(), nullptr);
    EXPECT_EQ(t->terrainMesh(), nullptr);
    EXPECT_EQ(t->texture(Slot::Texture), nullptr);
    EXPECT_EQ(t->heightMapBitmap(), nullptr);
    EXPECT_TRUE(std::isnan(t->heightAt(0, 0)));
}

// ---------------------------------------------------------------- pixels

namespace {

class MyTerrainRenderTest : public scene3d::testing::OffscreenScene {
protected:
    torvane::testing::EngineHarness h;
};

}  // namespace

TEST_F(MyTerrainRenderTest, BlendPictureShowsItsLayerOverTheBaseTexture)
{
    Pictures p;
    p.heightMap = solid({0, 0, 0, 255});
    // Red in the left half of the blend picture: the first (beach) layer covers the base there.
    p.blend = std::make_shared<raster::Picture>(4, 4, raster::Rgba{0, 0, 0, 255});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) p.blend->setPixel(x, y, {255, 0, 0, 255});
    offer(*h.engine, p);
    auto t = squareTerrain(400, 4);
    setPictures(*t);
    ASSERT_TRUE(t->built());
    // Stood up as a wall facing the camera, 500 units ahead.
    t->setProperty("rotationX", -90);
    t->setProperty("z", 500);
    view->scene()->addChild(std::static_pointer_cast<scene3d::Node>(t));
    frame();
    const std::array<int, 3> beach{0, 0, 255}, base{0, 255, 0}, background{0, 0, 0};
    EXPECT_EQ(pixel(70, 100), beach);
    EXPECT_EQ(pixel(130, 100), base);
    EXPECT_EQ(pixel(2, 2), background);
}

namespace {

// Lengths of the dark and bright runs along the centre row or column of a black and white
// checker; `inBetween` counts the pixels that are neither.
std::vector<int> runsAlong(const raster::Picture& shot, bool row, int& inBetween)
{
    std::vector<int> runs;
    int run = 0;
    int last = -1;
    inBetween = 0;
    for (int i = 0; i < 200; ++i) {
        const raster::Rgba p = row ? shot.pixel(i, 100) : shot.pixel(100, i);
        const int level = p.g < 64 ? 0 : p.g > 192 ? 1 : -1;
        if (level < 0) {
            ++inBetween;
            continue;
        }
        if (level != last && last >= 0) {
            runs.push_back(run);
            run = 0;
        }
        last = level;
        ++run;
    }
    return runs;
}

}  // namespace

TEST_F(MyTerrainRenderTest, GrassAtTheDefaultTilesShowsItsOwnCheckerUpClose)
{
    // The grass picture is a checker of 8 x 8 cells of 8 texels; at the default 150 tiles over
    // 5000 units a cell spans 4.17 units. The terrain stands 60 units before the camera, where
    // 200 pixels span 69.3 units: a cell is 12 pixels wide.
    Pictures p;
    p.heightMap = solid({0, 0, 0, 255});
    p.grass = std::make_shared<raster::Picture>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            p.grass->setPixel(x, y,
                              ((x / 8 + y / 8) % 2) ? raster::Rgba{255, 255, 255, 255} : raster::Rgba{0, 0, 0, 255});
    p.blend = solid({0, 255, 0, 255});  // grass everywhere
    p.texture = solid({255, 0, 0, 255});
    offer(*h.engine, p);
    auto t = std::make_shared<MyTerrain>();
    setPictures(*t);
    ASSERT_TRUE(t->built());
    EXPECT_EQ(t->tile(2), 150u);
    t->setProperty("rotationX", -90);
    t->setProperty("z", 60);
    view->scene()->addChild(std::static_pointer_cast<scene3d::Node>(t));
    frame();
    for (bool row : {true, false}) {
        SCOPED_TRACE(row ? "centre row" : "centre column");
        int inBetween = 0;
        const std::vector<int> runs = runsAlong(shot, row, inBetween);
        // Crisp cells: a pixel of grey at most on each edge.
        EXPECT_LE(inBetween, 2 * static_cast<int>(runs.size()) + 2);
        ASSERT_GE(runs.size(), 14u);
        // Every whole cell between the first and the last is 12 pixels, give or take a pixel
        // of filtering on each edge.
        for (std::size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_NEAR(runs[i], 12, 2) << "cell " << i;
    }
}
