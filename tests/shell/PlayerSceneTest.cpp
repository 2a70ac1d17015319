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

}  // namespace
