/*
 * Draws a cube offscreen and samples pixels to check that material settings made in script reach
 * the image. A script creates the material and cube() makes a cube that names it, adding it to
 * both the engine and the screen. Each frame call draws over a given background, and at() takes
 * offsets from the centre. Pictures load on a manual clock, so a test decides whether a frame
 * comes before or after their arrival.
 */
#include <memory>

#include <gtest/gtest.h>

#include "objects3d/MyCube.hpp"
#include "platform/net/UrlLoaderTestServer.hpp"
#include "platform/raster/PictureCodec.hpp"
#include "scene/MyMaterialRig.hpp"

using namespace torvane;
using namespace torvane::testing;

namespace {

// A 100-unit cube at z = 300 covers about 35 pixels either side of the centre.
struct MaterialRender : ::testing::Test {
    // The cube is registered under the fixed id 5 and fetched back by it. The texture name is
    // pasted between single quotes in the script, so it must not contain one.
    std::shared_ptr<MyCube> cube(const std::string& texture)
    {
        rig.run("var box = engine.cube(); box.z = 300; box.texture = '" + texture +
                "'; engine.Add3DObject(5, box, null, '');");
        auto made = std::dynamic_pointer_cast<MyCube>(rig.h.engine->GetModelById(5));
        screen.add(made);
        return made;
    }

    MaterialRig rig;
    Offscreen screen;
};

}  // namespace

TEST_F(MaterialRender, MaterialByNameColoursTheCube)
{
    rig.h.engine->Play();
    rig.run("var m = engine.AddMaterial(40); m.name = 'paint'; m.color = '0xff0000'; m.Init();");
    cube("paint");
    screen.frame({0, 255, 0});
    // Offsets of 30 lie inside the roughly 35 pixels the cube covers and 45 lies outside, which
    // leaves a margin on both sides of the edge.
    for (auto [dx, dy] : {std::pair{0, 0}, {30, 30}, {-30, -30}}) expectColour(screen.at(dx, dy), {255, 0, 0});
    for (auto [dx, dy] : {std::pair{45, 0}, {-45, 0}, {0, 45}}) expectColour(screen.at(dx, dy), {0, 255, 0});
}

TEST_F(MaterialRender, PictureMaterialShowsWhiteUntilItsPictureArrives)
{
    rig.writePicture("sea.png", raster::Picture(4, 4, {0, 0, 255, 255}));
    rig.h.engine->Play();
    rig.run("var m = engine.AddMaterial(40); m.name = 'sea'; m.picture = 'sea.png'; m.Init();");
    cube("sea");
    screen.frame({0, 0, 0});
    expectColour(screen.at(0, 0), {255, 255, 255});
    rig.settle();
    screen.frame({0, 0, 0});
    expectColour(screen.at(0, 0), {0, 0, 255});
}

TEST_F(MaterialRender, PictureServedAfterEveryWatchRanOutStillArrivesOnTheCube)
{
    // The server answers 30 s after each request, on the test's clock: past the watches of all
    // three attempts (5, 10 and 10 s).
    LoopbackServer server;
    const auto png = raster::PictureCodec::encodePng(raster::Picture(4, 4, {0, 0, 255, 255}));
    server.route("/slow.png", Route{Reply::AnswersSlowly, std::string(png.begin(), png.end()), 30000});
    // Server and stage advance in turn by one millisecond, so requests and timeouts happen at
    // their proper times. The last step lets the server act on the final clock value.
    const auto wait = [&](double ms) {
        for (double t = 0; t < ms; ++t) {
            server.step(rig.h.stage.clock().nowMs());
            rig.h.stage.advance(1);
        }
        server.step(rig.h.stage.clock().nowMs());
    };
    rig.h.engine->Play();
    rig.run("var m = engine.AddMaterial(40); m.name = 'sea'; m.picture = '" + server.url("/slow.png") + "'; m.Init();");
    cube("sea");
    // The three watches add up to 25 s, so at 29 s all have run out, yet the first answer is not
    // due until 30 s.
    wait(29000);
    EXPECT_EQ(server.requests("/slow.png").size(), 3u);
    screen.frame({0, 0, 0});
    expectColour(screen.at(0, 0), {255, 255, 255});
    // This ends at 30.5 s, when only the first request's answer is due. The picture must therefore
    // come from an attempt whose watch ran out long ago.
    wait(1500);
    screen.frame({0, 0, 0});
    expectColour(screen.at(0, 0), {0, 0, 255});
    EXPECT_TRUE(rig.h.errors.empty());
}

TEST_F(MaterialRender, MaterialAlphaBlendsTheCubeOverTheBackground)
{
    rig.h.engine->Play();
    rig.run("var m = engine.AddMaterial(40); m.name = 'glass'; m.color = '0xff0000'; m.Init();");
    cube("glass");
    rig.run("m.alpha = 0.5; m.alphaBlending = true;");
    screen.frame({0, 0, 255});
    // Half of red over blue gives about 128 red and 127 blue, with a tolerance of 4 for rounding.
    expectColour(screen.at(0, 0), {128, 0, 127}, 4);
    rig.run("m.alpha = NaN;");  // back to opaque
    screen.frame({0, 0, 255});
    expectColour(screen.at(0, 0), {255, 0, 0});
}
