/*
 * Exercises the asset cache with real files in a scratch game folder and with pictures from a
 * loopback web server. A test writes its files first, asks the cache for a picture, material,
 * model or animation, and then moves the manual clock with run(), because answers that need a file
 * or the network arrive only as time passes. An answer that is checked without such a step has to
 * come from the cache or be decided at once. Callbacks write into locals of the test, so those
 * must live until the clock has moved far enough.
 */
#include "engine/AssetCache.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/AssetTestRig.hpp"
#include "engine/support/EngineHarness.hpp"
#include "platform/scene3d/AwdFixture.hpp"
#include "platform/scene3d/ImportFixtures.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/DefaultMaterial.hpp"
#include "scene/ModelLoader.hpp"

namespace torvane {
namespace {

using testing::Reply;
using testing::Route;

const raster::Rgba kRed{255, 0, 0, 255};
const raster::Rgba kBlue{0, 0, 255, 255};
const raster::Rgba kWhite{255, 255, 255, 255};

// The split column is w / 2 rounded down: at width 16 columns 0 to 7 are red and 8 to 15 blue, at
// width 3 one column is red and two are blue.
raster::Picture twoColours(int w, int h)
{
    raster::Picture p(w, h, kRed);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) p.setPixel(x, y, kBlue);
    return p;
}

// A failed load also calls back, with an empty picture, so calls is what separates a failure from
// no answer at all.
struct Bitmap {
    int calls = 0;
    std::string address;
    AssetCache::Picture picture;
};

AssetCache::BitmapCallback into(Bitmap& b)
{
    // Holds the Bitmap by reference, so it must outlive the pending load. A second answer
    // overwrites address and picture, and only calls shows that there were two.
    return [&b](const std::string& address, AssetCache::Picture p) {
        ++b.calls;
        b.address = address;
        b.picture = std::move(p);
    };
}

// JPEG is lossy, so the colour channels may drift; with a tolerance of 24 a red of 255 may come
// back as 231. Alpha must match exactly.
void expectNearColour(raster::Rgba got, raster::Rgba want, int tolerance)
{
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_EQ(got.a, want.a);
}

TEST(AssetCacheTest, PngAndJpegArriveWithTheirSizesAndColours)
{
    testing::AssetTestRig rig;
    rig.writePicture("textures/flag.png", twoColours(16, 8));
    rig.writePicture("textures/flag.jpg", twoColours(16, 8), /*jpeg=*/true);
    Bitmap png, jpg;
    rig.cache.LoadBitmap("flag.png", into(png));
    rig.cache.LoadBitmap("flag.jpg", into(jpg));
    // 50 steps of 1 ms, with stage frames ending at 16, 32 and 48 ms.
    rig.run(50);
    for (Bitmap* b : {&png, &jpg}) {
        ASSERT_EQ(b->calls, 1);
        ASSERT_TRUE(b->picture);
        EXPECT_EQ(b->picture->width(), 16);
        EXPECT_EQ(b->picture->height(), 8);
    }
    // Both sample points lie well away from the colour edge between columns 7 and 8, where JPEG
    // would blend red and blue.
    EXPECT_EQ(png.picture->pixel(1, 1), kRed);
    EXPECT_EQ(png.picture->pixel(14, 6), kBlue);
    expectNearColour(jpg.picture->pixel(1, 1), kRed, 24);
    expectNearColour(jpg.picture->pixel(14, 6), kBlue, 24);
}

TEST(AssetCacheTest, PicturesAreSizedAsAskedWhileTheCacheKeepsTheirOwnSize)
{
    testing::AssetTestRig rig;
    rig.writePicture("textures/wide.png", twoColours(300, 200));
    struct Case {
        int width, height, wantWidth, wantHeight;
    };
    // 300 is 44 from 256 but 212 from 512, and 200 is 56 from 256 but 72 from 128, so both sides
    // become 256. A size given by the caller is used as it is, even when it changes the
    // proportions.
    const Case cases[] = {
        {-1, -1, 256, 256},  // nearest power of two per side
        {512, 512, 512, 512},
        {64, 32, 64, 32},
    };
    // The same rig serves all sizes, so a resize that overwrote the cached picture would show in
    // the width check after the loop.
    for (const Case& c : cases) {
        Bitmap b;
        rig.cache.LoadBitmap("wide.png", into(b), c.width, c.height);
        rig.run(20);
        ASSERT_TRUE(b.picture);
        EXPECT_EQ(b.picture->width(), c.wantWidth);
        EXPECT_EQ(b.picture->height(), c.wantHeight);
    }
    // The key is the address as the caller gave it, without the textures folder.
    ASSERT_TRUE(rig.cache.bitmapChache.at("wide.png"));
    EXPECT_EQ(rig.cache.bitmapChache.at("wide.png")->width(), 300);
    // 3 is as far from 2 as from 4, and the tie goes up. 5 is nearer to 4 than to 8, and a huge
    // side stops at the texture limit.
    EXPECT_EQ(AssetCache::BestPowerOfTwo(3), 4);
    EXPECT_EQ(AssetCache::BestPowerOfTwo(5), 4);
    EXPECT_EQ(AssetCache::BestPowerOfTwo(100000), scene3d::Texture::kMaxSide);
}

TEST(AssetCacheTest, MaterialIsWhiteUntilItsPictureArrives)
{
    testing::AssetTestRig rig;
    rig.writePicture("textures/wall.png", twoColours(3, 2));
    int calls = 0;
    // The material is returned before its picture is read, so the caller can put it on a model
    // straight away.
    auto material =
        rig.cache.LoadMaterial("wall.png", "wall", [&](const std::string& address, const std::string& name, auto m) {
            ++calls;
            EXPECT_EQ(address, "wall.png");
            EXPECT_EQ(name, "wall");
            EXPECT_NE(m, nullptr);
        });
    ASSERT_TRUE(material && material->texture());
    EXPECT_EQ(material->texture()->width(), 1);
    // Four bytes make one opaque white pixel, in the order red, green, blue, alpha.
    EXPECT_EQ(material->texture()->pixels(), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_TRUE(material->repeat());
    EXPECT_FLOAT_EQ(material->ambient(), 0.5f);
    EXPECT_EQ(material->ambientColor(), 0x777777u);
    EXPECT_EQ(calls, 0);

    // The picture changes the texture inside the material already handed out, so whatever holds
    // that material shows it without being told.
    rig.run(20);
    EXPECT_EQ(calls, 1);
    // 3 x 2 is no texture size: it is shown at 4 x 2.
    EXPECT_EQ(material->texture()->width(), 4);
    EXPECT_EQ(material->texture()->height(), 2);
    EXPECT_EQ(material->texture()->pixels()[0], 255);  // red on the left
    EXPECT_EQ(material->texture()->pixels()[2], 0);
}

TEST(AssetCacheTest, FailedPicturesKeepThePlaceholderAndStillCallBack)
{
    testing::AssetTestRig rig;
    // The first four bytes match the PNG signature and the rest does not, so looking at the start
    // of the file is not enough to reject it.
    rig.write("textures/broken.png", "\x89PNG not a picture");
    // In order: a file that cannot be decoded, a file that does not exist, a path that leaves the
    // textures folder, and a scheme other than http or https.
    const std::string cases[] = {"broken.png", "missing.png", "../outside.png", "ftp://127.0.0.1/x.png"};
    for (const std::string& address : cases) {
        SCOPED_TRACE(address);
        int calls = 0;
        // calls and address belong to this pass of the loop, so the run below has to deliver the
        // answer before the pass ends.
        auto material = rig.cache.LoadMaterial(address, "m", [&](const std::string& a, const std::string&, auto) {
            ++calls;
            EXPECT_EQ(a, address);
        });
        Bitmap b;
        rig.cache.LoadBitmap(address, into(b));
        rig.cache.LoadBitmap(address);  // no callback: traced only
        rig.run(100);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(material->texture()->pixels(), (std::vector<std::uint8_t>{255, 255, 255, 255}));
        EXPECT_EQ(b.calls, 1);
        EXPECT_FALSE(b.picture);
        EXPECT_EQ(b.address, address);
    }
}

// Comparing the whole vector checks the size as well as the colour: a white 4 x 4 texture would
// have 64 bytes, not 4.
const std::vector<std::uint8_t> kWhitePixel{255, 255, 255, 255};

TEST(AssetCacheTest, PicturesPastThePictureBudgetFailLikeDamagedOnes)
{
    testing::AssetTestRig rig;
    app::Limits limits;
    // 64 * 64 pixels at 4 bytes each are 16384 bytes, so the big picture uses up the budget and
    // even the 64 bytes of a 4 x 4 one no longer fit.
    limits.pictureBytes = 64 * 64 * 4;  // room for the first picture only
    rig.cache.applyLimits(limits);
    rig.writePicture("textures/big.png", raster::Picture(64, 64, kRed));
    rig.writePicture("textures/small.png", raster::Picture(4, 4, kRed));
    rig.writePicture("textures/late.jpg", raster::Picture(4, 4, kRed), /*jpeg=*/true);
    int calls = 0;
    const auto count = [&](const std::string&, const std::string&, auto) { ++calls; };
    auto big = rig.cache.LoadMaterial("big.png", "big", count);
    // The big picture must be in before the others are asked for, or the order of arrival would
    // decide which one gets the budget.
    rig.run(20);
    auto small = rig.cache.LoadMaterial("small.png", "small", count);
    Bitmap late;
    rig.cache.LoadBitmap("late.jpg", into(late));
    rig.run(100);

    EXPECT_EQ(calls, 2);
    EXPECT_EQ(big->texture()->width(), 64);
    EXPECT_EQ(big->texture()->pixels()[0], 255);
    EXPECT_EQ(small->texture()->pixels(), kWhitePixel);  // the placeholder stays
    EXPECT_EQ(late.calls, 1);
    EXPECT_FALSE(late.picture);
    // The refused pictures must leave nothing behind in the count.
    EXPECT_EQ(rig.cache.pictureBudget().used(), limits.pictureBytes);

    // Emptied caches give their pictures' shares back.
    rig.cache.clear();
    // The count drops to zero although the test still holds the big material and its texture.
    EXPECT_EQ(rig.cache.pictureBudget().used(), 0u);
    small = rig.cache.LoadMaterial("small.png", "small", count);
    rig.run(20);
    EXPECT_EQ(small->texture()->width(), 4);
    // Green tells the two apart: it is 0 in red but 255 in the white placeholder, while the red
    // byte is 255 in both.
    EXPECT_EQ(small->texture()->pixels()[1], 0);  // red at last
}

TEST(AssetCacheTest, PictureFilesThatAreNoRegularFilesOfTheGameFolderKeepThePlaceholder)
{
    testing::AssetTestRig rig;
    app::Limits limits;
    limits.gameFileBytes = 200;
    rig.cache.applyLimits(limits);
    // The casts keep the low eight bits, which gives a pattern that compresses badly: at x = y =
    // 63 red is 3024 mod 256 = 208 and green is 3969 mod 256 = 129. A plain picture could shrink
    // below the 200 byte limit, hence the size check further down.
    raster::Picture noise(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y,
                           {static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(x * y), 7, 255});
    rig.writePicture("textures/large.png", noise);
    ASSERT_GT(std::filesystem::file_size(rig.root / "textures/large.png"), 200u);
    const auto outside = rig.root.parent_path() / (rig.root.filename().string() + "-outside.png");
    // A proper picture, so that only its place outside the game folder can be the reason for
    // refusing it.
    const auto png = raster::PictureCodec::encodePng(raster::Picture(2, 2, kRed));
    std::ofstream(outside, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    // This device never reaches an end, so a loader that reads until end of file would not return.
    std::filesystem::create_symlink("/dev/zero", rig.root / "textures/zero.png");
    std::filesystem::create_symlink(outside, rig.root / "textures/out.png");
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((rig.root / "textures/fifo.png").c_str(), 0600), 0);

    for (const std::string address : {"zero.png", "fifo.png", "out.png", "large.png"}) {
        SCOPED_TRACE(address);
        int calls = 0;
        auto material =
            rig.cache.LoadMaterial(address, "m", [&](const std::string&, const std::string&, auto) { ++calls; });
        Bitmap b;
        rig.cache.LoadBitmap(address, into(b));
        rig.run(100);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(material->texture()->pixels(), kWhitePixel);
        EXPECT_EQ(b.calls, 1);
        EXPECT_FALSE(b.picture);
    }
    // The rig removes only its own root, and this file lies beside it.
    std::filesystem::remove(outside);
}

TEST(AssetCacheTest, AddressesResolveInsideTheirFolders)
{
    testing::AssetTestRig rig;
    // A local name is put in lower case and gets its folder in front. A web address keeps its
    // case, since a server may tell upper from lower case.
    EXPECT_EQ(rig.cache.PictureUrl("Walls/Brick.PNG"), "textures/walls/brick.png");
    EXPECT_EQ(rig.cache.PictureUrl("http://host/A.png"), "http://host/A.png");
    EXPECT_EQ(rig.cache.PictureUrl("https://host/a.png"), "https://host/a.png");
    // An address that is refused comes back as an empty string.
    EXPECT_EQ(rig.cache.PictureUrl("file:///etc/passwd"), "");
    EXPECT_EQ(rig.cache.PictureUrl("../secret.png"), "");
    EXPECT_EQ(rig.cache.PictureUrl("/etc/passwd"), "");
    EXPECT_EQ(rig.cache.ModelUrl("Hero.OBJ"), "models/hero.obj");
    // Models come from the game folder only, so the web address that is fine for a picture is
    // refused here.
    EXPECT_EQ(rig.cache.ModelUrl("http://host/a.obj"), "");
}

TEST(AssetCacheTest, WebPictureLoadsUnchangedOnce)
{
    testing::AssetTestRig rig;
    const auto png = raster::PictureCodec::encodePng(twoColours(2, 2));
    rig.server.route("/sky.png", Route{Reply::Answers, std::string(png.begin(), png.end()), 0});
    const std::string url = rig.server.url("/sky.png");
    int calls = 0;
    auto first = rig.cache.LoadMaterial(url, "sky", [&](auto&&...) { ++calls; });
    auto second = rig.cache.LoadMaterial(url, "sky", [&](auto&&...) { ++calls; });
    // Both callers get the same material object, even though its picture has not arrived yet.
    EXPECT_EQ(first, second);
    EXPECT_EQ(calls, 1);  // the second asks while the picture is on its way: answered at once
    rig.run(200);
    EXPECT_EQ(calls, 2);
    // One request serves both callers: the second was answered at once, the first when the picture
    // came in.
    EXPECT_EQ(rig.server.requests("/sky.png").size(), 1u);
    // 2 x 2 already has power of two sides, so no resizing takes place.
    EXPECT_EQ(first->texture()->width(), 2);
}

TEST(AssetCacheTest, ModelLoadsOnceAndEachCallerGetsItsOwnCopy)
{
    testing::AssetTestRig rig;
    rig.write("models/box.obj", testing::objQuadAndTriangle());
    std::vector<std::shared_ptr<ModelLoader>> copies;
    auto keep = [&](const std::string& address, std::shared_ptr<ModelLoader> m) {
        EXPECT_EQ(address, "box.obj");
        copies.push_back(std::move(m));
    };
    rig.cache.LoadModel("box.obj", keep);
    rig.run(20);
    std::filesystem::remove(rig.root / "models/box.obj");  // later requests can only come from the cache
    rig.cache.LoadModel("box.obj", keep);
    // No time has passed since the second request, so a cached model is answered inside LoadModel
    // itself.
    ASSERT_EQ(copies.size(), 2u);
    ASSERT_TRUE(copies[0] && copies[1]);
    EXPECT_NE(copies[0], copies[1]);
    // A copy has to carry the children too, not just be a new, empty loader.
    EXPECT_EQ(copies[1]->numChildren(), 2u);

    // A reload goes back to the file in spite of the cached model. The file is gone by now, so the
    // caller gets null.
    rig.cache.LoadModel("box.obj", keep, 200, /*reload=*/true);
    rig.run(20);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_FALSE(copies[2]);
    // The failed reload leaves an entry under the address.
    EXPECT_EQ(rig.cache.modelList.count("box.obj"), 1u);
}

TEST(AssetCacheTest, ModelsThatCannotLoadAnswerNull)
{
    testing::AssetTestRig rig;
    rig.write("models/empty.obj", "");
    rig.write("models/bad.3ds", "\x4d\x4d\xff\xff\xff\x7f");
    rig.write("models/thing.awd", "AWD\x02\x00");
    // The first three files exist but hold no usable model, missing.md5mesh and model.fbx were
    // never written, and the last path leaves the models folder.
    const std::string cases[] = {"empty.obj", "bad.3ds", "thing.awd", "missing.md5mesh", "model.fbx", "../up.obj"};
    for (const std::string& address : cases) {
        SCOPED_TRACE(address);
        int calls = 0;
        rig.cache.LoadModel(address, [&](const std::string& a, std::shared_ptr<ModelLoader> m) {
            ++calls;
            EXPECT_EQ(a, address);
            EXPECT_FALSE(m);
        });
        rig.run(50);
        EXPECT_EQ(calls, 1);
    }
}

TEST(AssetCacheTest, AnimationFileAnswersEachStateAndKeepsThemAll)
{
    testing::AssetTestRig rig;
    rig.write("models/walk.md5anim", testing::md5Anim());
    rig.write("models/box.obj", testing::objQuadAndTriangle());
    std::vector<std::shared_ptr<scene3d::SkeletonAnimationState>> states;
    auto keep = [&](const std::string&, auto s) { states.push_back(s); };

    rig.cache.LoadModelAnimation("walk.md5anim", "", keep);
    EXPECT_EQ(states.size(), 1u);  // an empty name answers once with none
    EXPECT_FALSE(states[0]);
    states.clear();

    rig.cache.LoadModelAnimation("walk.md5anim", "walk", keep);
    rig.run(20);
    ASSERT_EQ(states.size(), 1u);
    ASSERT_TRUE(states[0]);
    EXPECT_EQ(states[0]->name(), "walk");
    // The cache has two levels, first the file name and then the states read from that file.
    EXPECT_EQ(rig.cache.modelAnimation.at("walk.md5anim").size(), 1u);
    rig.cache.LoadModelAnimation("walk.md5anim", "walk", keep);  // from the cache, at once
    ASSERT_EQ(states.size(), 2u);
    // Unlike models, animation states are shared: both callers hold the same object.
    EXPECT_EQ(states[1], states[0]);

    // A file without any animation answers with none instead of holding its caller.
    rig.cache.LoadModelAnimation("box.obj", "walk", keep);
    rig.run(20);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_FALSE(states[2]);
}

// A triangle whose material shows the picture file "skins/Paint.png" beside the model.
std::string awdWithPictureBeside()
{
    testing::AwdFixture f;
    // The backslash and the capital P are deliberate. The test stores the file as skins/paint.png,
    // so it is found only if the name is turned into that form.
    f.block(1, 82, testing::AwdFixture::externalTexture("paint", "skins\\Paint.png"));
    // Blocks refer to each other by id, and a block comes after those it uses: the material names
    // texture 1, the mesh names geometry 3 and material 2.
    f.block(2, 81, testing::AwdFixture::textureMaterial("painted", 1));
    f.block(3, 1, testing::AwdFixture::geometry("triangle", {{{0, 0, 0, 4, 0, 0, 0, 3, 0}, {0, 1, 2}, {}, {}}}));
    f.block(4, 23, testing::AwdFixture::mesh(0, "tri", 3, {2}));
    const auto bytes = f.file();
    return std::string(bytes.begin(), bytes.end());
}

// Reads the first mesh only, and at(0) throws if the model has none. While the picture is missing
// this gives the placeholder's white.
raster::Rgba firstPixel(const std::shared_ptr<ModelLoader>& model)
{
    auto material = std::dynamic_pointer_cast<scene3d::TextureMaterial>(model->meshes().at(0)->material());
    // Without a textured material, or with fewer than four bytes, the result is a default Rgba
    // instead of a read past the end.
    if (!material || !material->texture() || material->texture()->pixels().size() < 4) return {};
    const auto& p = material->texture()->pixels();
    return {p[0], p[1], p[2], p[3]};
}

TEST(AssetCacheTest, AwdModelShowsThePictureItNamesInItsOwnFolder)
{
    testing::AssetTestRig rig;
    std::filesystem::create_directories(rig.root / "models/cars/skins");
    rig.write("models/cars/car.awd", awdWithPictureBeside());
    rig.writePicture("models/cars/skins/paint.png", raster::Picture(2, 2, kRed));
    // A picture of the same name in the textures folder is not the model's.
    std::filesystem::create_directories(rig.root / "textures/skins");
    // Blue here and red beside the model, so the colour seen tells which file was used.
    rig.writePicture("textures/skins/paint.png", raster::Picture(2, 2, kBlue));
    std::vector<std::shared_ptr<ModelLoader>> copies;
    auto keep = [&](const std::string&, std::shared_ptr<ModelLoader> m) { copies.push_back(std::move(m)); };
    rig.cache.LoadModel("cars/car.awd", keep);
    rig.run(20);
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_TRUE(copies[0]);
    rig.run(50);
    EXPECT_EQ(firstPixel(copies[0]), kRed);
    // The key is the path from the game folder, so this picture cannot be mixed up with
    // skins/paint.png of the textures folder.
    EXPECT_EQ(rig.cache.bitmapChache.count("models/cars/skins/paint.png"), 1u);

    // A later copy from the cache shows the picture at once.
    rig.cache.LoadModel("cars/car.awd", keep);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(firstPixel(copies[1]), kRed);
}

TEST(AssetCacheTest, AwdModelWhosePictureIsMissingStaysWhite)
{
    testing::AssetTestRig rig;
    rig.write("models/car.awd", awdWithPictureBeside());
    std::shared_ptr<ModelLoader> model;
    rig.cache.LoadModel("car.awd", [&](const std::string&, std::shared_ptr<ModelLoader> m) { model = std::move(m); });
    rig.run(200);
    ASSERT_TRUE(model);
    EXPECT_EQ(firstPixel(model), kWhite);
    // The failed picture must not stay counted as a load on its way.
    EXPECT_EQ(rig.cache.loadsInFlight(), 0u);
}

TEST(AssetCacheTest, AnimatedModelsGetTheirOwnTextureMaterial)
{
    testing::AssetTestRig rig;
    auto animated = ModelLoader::create(rig.stage, nullptr);
    // Built without the cache: the data goes in, the clock moves one step, and Init() follows
    // before the animation controller is checked.
    animated->loadData(testing::bytesOf(testing::md5Mesh()), "md5mesh");
    rig.run(1);
    animated->Init();
    ASSERT_TRUE(animated->animationController());
    auto still = ModelLoader::create(rig.stage, nullptr);

    auto colour = std::make_shared<scene3d::ColorMaterial>(0x00FF00);
    // No such file is written and the clock stands still, which is enough because only object
    // identity matters here.
    auto texture = rig.cache.LoadMaterial("t.png", "t");
    EXPECT_EQ(AssetCache::GetModelMaterial(colour, animated.get()), colour);
    auto own =
        std::dynamic_pointer_cast<scene3d::TextureMaterial>(AssetCache::GetModelMaterial(texture, animated.get()));
    ASSERT_TRUE(own);
    EXPECT_NE(own, texture);
    // Only the material is duplicated; the texture object is shared.
    EXPECT_EQ(own->texture(), texture->texture());
    EXPECT_EQ(AssetCache::GetModelMaterial(texture, still.get()), texture);
    // With force, even a model without animation gets a material of its own.
    EXPECT_NE(AssetCache::GetModelMaterial(texture, still.get(), /*force=*/true), texture);
    // The shared default material is never handed out itself, so changing the result leaves it
    // alone.
    auto fallback = AssetCache::GetModelMaterial(scene3d::DefaultMaterial::material());
    EXPECT_NE(fallback, scene3d::DefaultMaterial::material());
    EXPECT_FALSE(fallback->mipmap());
    EXPECT_FALSE(fallback->smooth());
}

TEST(AssetCacheTest, CleanKeepsTheCachesUnlessAskedToClearThem)
{
    testing::EngineHarness h;
    const auto dir = std::filesystem::temp_directory_path() / ("assets-clean-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "textures");
    std::filesystem::create_directories(dir / "models");
    const auto png = raster::PictureCodec::encodePng(twoColours(2, 2));
    std::ofstream(dir / "textures/a.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
    std::ofstream(dir / "models/box.obj") << testing::objQuadAndTriangle();
    // The engine must know the folder before the loads below, which resolve their names against
    // it.
    h.engine->SetAssetRoot(dir);
    AssetCache& cache = h.engine->assetCache();
    cache.LoadMaterial("a.png", "a");
    cache.LoadBitmap("a.png", [](auto&&...) {});
    cache.LoadModel("box.obj", [](auto&&...) {});
    h.stage.advance(5);
    // The caches must be filled first, or the checks for emptiness at the end would prove nothing.
    ASSERT_EQ(cache.materialChache.size(), 1u);
    ASSERT_EQ(cache.bitmapChache.size(), 1u);
    ASSERT_EQ(cache.modelList.size(), 1u);

    h.engine->Clean(ResetCamera::Yes, CleanCache::No);
    EXPECT_EQ(cache.materialChache.size(), 1u);
    EXPECT_EQ(cache.bitmapChache.size(), 1u);
    EXPECT_EQ(cache.modelList.size(), 1u);

    h.engine->Clean(ResetCamera::Yes, CleanCache::Yes);
    EXPECT_TRUE(cache.materialChache.empty());
    EXPECT_TRUE(cache.bitmapChache.empty());
    EXPECT_TRUE(cache.modelList.empty());
    EXPECT_TRUE(cache.modelAnimation.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torvane
