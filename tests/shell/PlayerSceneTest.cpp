#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/raster/PictureCodec.hpp"

namespace {

namespace fs = std::filesystem;

int run(const std::string& commandLine)
{
    const std::string command = commandLine + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

// The packed game's cube sits where the scene camera looks, so the player's own capture of its
// last frame shows it in the middle of the stage over the clear colour.
TEST(PlayerSceneTest, PackedCubeShowsInTheMiddleOfThePlayersCapture)
{
    const fs::path folder = fs::temp_directory_path() / ("torvane-scene-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "game.xml") << R"(<Plintor><Cube name="box" y="100"/></Plintor>)";
    ASSERT_EQ(run(std::string("'") + TORVANE_PACK + "' '" + (folder / "game.xml").string() + "' -o '" +
                  (folder / "packed").string() + "'"),
              0);
    const fs::path png = folder / "shot.png";
    ASSERT_EQ(run(std::string("'") + TORVANE_PLAYER + "' --headless --frames 120 --capture '" + png.string() + "' '" +
                  (folder / "packed").string() + "'"),
              0);

    std::ifstream in(png, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const torvane::raster::Picture shot = torvane::raster::PictureCodec::decode(bytes);
    fs::remove_all(folder);
    ASSERT_EQ(shot.width(), 1280);
    ASSERT_EQ(shot.height(), 720);
    const auto centre = shot.pixel(640, 360);
    EXPECT_GT(centre.r + centre.g + centre.b, 3 * 150);  // the default material's light squares or grey ones
    const auto corner = shot.pixel(10, 10);
    EXPECT_EQ(corner.r, 0);
    EXPECT_EQ(corner.g, 0);
    EXPECT_EQ(corner.b, 0x33);
}

// A red picture on the cube: the game goes on when the picture is past the picture budget, and
// the cube then shows the white placeholder instead.
TEST(PlayerSceneTest, APicturePastThePictureBudgetLeavesItsCubeWhiteAndTheGamePlaying)
{
    const fs::path folder = fs::temp_directory_path() / ("torvane-budget-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "textures");
    std::ofstream(folder / "game.xml")
        << R"(<Plintor><Material name="wall" picture="Red.png"/><Cube name="box" y="100" texture="wall"/></Plintor>)";
    const auto png = torvane::raster::PictureCodec::encodePng(torvane::raster::Picture(64, 64, {255, 0, 0, 255}));
    std::ofstream(folder / "textures" / "red.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    ASSERT_EQ(run(std::string("'") + TORVANE_PACK + "' '" + (folder / "game.xml").string() + "' -o '" +
                  (folder / "packed").string() + "'"),
              0);
    const auto centreWith = [&](const std::string& settings) {
        const fs::path shot = folder / "shot.png";
        EXPECT_EQ(run(settings + "'" + TORVANE_PLAYER + "' --headless --frames 120 --capture '" + shot.string() +
                      "' '" + (folder / "packed").string() + "'"),
                  0)
            << settings;
        std::ifstream in(shot, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return torvane::raster::PictureCodec::decode(bytes).pixel(640, 360);
    };
    const auto red = centreWith("");
    const auto placeholder = centreWith("TORVANE_PICTURE_BUDGET=1K ");  // 64 x 64 pictures take 16K
    fs::remove_all(folder);
    EXPECT_GT(red.r, 100);
    EXPECT_LT(red.g + red.b, red.r / 2) << "the picture shows";
    EXPECT_GT(placeholder.r, 100);
    EXPECT_NEAR(placeholder.g, placeholder.r, 8) << "white, lit";
    EXPECT_NEAR(placeholder.b, placeholder.r, 8);
}

}  // namespace
