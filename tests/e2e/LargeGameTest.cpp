#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ProjectPacker.hpp"
#include "e2e/GeneratedGame.hpp"
#include "e2e/PlayerRig.hpp"
#include "engine/PlayStatus.hpp"
#include "objects3d/MyModel.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/raster/PictureCodec.hpp"

namespace torvane::e2e {
namespace {

namespace fs = std::filesystem;

fs::path folder(const std::string& what)
{
    return fs::temp_directory_path() / ("torvane-large-" + what + "-" + std::to_string(::getpid()));
}

// 20,000 objects, and loops and time-outs beside them, all in the root block: each kind alone
// outgrew one function of the script engine before the program was split.
TEST(LargeGame, TwentyThousandObjectsInOneBlockPackAndPlay)
{
    const fs::path dir = folder("20000");
    fs::remove_all(dir);
    GeneratedGame::Size size;
    size.cubes = 20000;
    size.loops = 10000;
    size.timeouts = 10000;
    const fs::path project = GeneratedGame::write(dir / "project", size);
    const ProjectPacker::Result packed = ProjectPacker::pack(project, dir / "game");
    ASSERT_TRUE(packed.problems.empty()) << packed.problems.front();

    PlayerRig rig(dir / "game");
    rig.start();
    const bool playing = rig.framesUntil(
        [&] { return rig.shell().engine() && rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible(); },
        3000);
    ASSERT_FALSE(rig.shell().errorShown()) << rig.shell().alerts().back().text;
    ASSERT_TRUE(playing);
    for (const int i : {0, 9999, 19999}) {
        EXPECT_TRUE(rig.engine().GetModelByName("c" + std::to_string(i))) << i;
    }
    const double framesBefore = rig.heap().evaluate("main.frames").toNumber();
    rig.frames(10);
    // Every loop ran on each of the ten frames, and the time-outs (0.1 s) have all fired.
    EXPECT_EQ(rig.heap().evaluate("main.frames").toNumber() - framesBefore, 10.0 * size.loops);
    EXPECT_EQ(rig.heap().evaluate("main.fired").toNumber(), size.timeouts);
    fs::remove_all(dir);
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A square of side x side corners joined by quads.
std::string gridObj(int side)
{
    std::string obj;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) obj += "v " + std::to_string(x) + " 0 " + std::to_string(z) + "\n";
    for (int z = 0; z + 1 < side; ++z) {
        for (int x = 0; x + 1 < side; ++x) {
            const int a = z * side + x + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(a + side) + " " + std::to_string(a + side + 1) +
                   " " + std::to_string(a + 1) + "\n";
        }
    }
    return obj;
}

// Pictures decode and the model parses on the player's workers; held there, the model keeps
// the game loading while every frame is still drawn and the bar moves as the pictures come in.
TEST(LargeGame, FramesGoOnWhileALargeModelLoads)
{
    const fs::path dir = folder("model");
    fs::remove_all(dir);
    constexpr int kPictures = 4;
    std::string xml = "<Plintor>";
    for (int i = 0; i < kPictures; ++i) {
        const std::string name = "p" + std::to_string(i);
        xml += "<Material name=\"" + name + "\" picture=\"" + name + ".png\"/>";
        writeBytes(
            dir / "project/textures" / (name + ".png"),
            raster::PictureCodec::encodePng(raster::Picture(64, 64, {static_cast<std::uint8_t>(i * 60), 0, 0, 255})));
    }
    xml += "<Model name=\"big\" fileName=\"big.obj\"/></Plintor>";
    const std::string obj = gridObj(160);
    writeBytes(dir / "project/models/big.obj", std::vector<std::uint8_t>(obj.begin(), obj.end()));
    std::ofstream(dir / "project/project.xml") << xml;
    const ProjectPacker::Result packed = ProjectPacker::pack(dir / "project/project.xml", dir / "game");
    ASSERT_TRUE(packed.problems.empty()) << packed.problems.front();

    PlayerRig rig(dir / "game");
    rig.workers().hold(true);
    rig.start();
    // Every file read: each waits for a worker, the model last.
    ASSERT_TRUE(rig.framesUntil([&] { return rig.workers().unfinished() == kPictures + 1; }));
    const double barBefore = rig.loadingPercent();
    const int presentedBefore = rig.presentedFrames();
    rig.workers().release(kPictures);
    ASSERT_TRUE(rig.framesUntil([&] { return rig.workers().unfinished() == 1; }));
    rig.frames(30);
    EXPECT_GT(rig.loadingPercent(), barBefore);
    EXPECT_EQ(rig.workers().unfinished(), 1u);
    EXPECT_TRUE(rig.loadingVisible());
    EXPECT_NE(rig.engine().playStatus(), PlayStatus::Play);
    // Not one frame was skipped while the model was on its way.
    EXPECT_GE(rig.presentedFrames() - presentedBefore, 30);

    rig.workers().hold(false);
    ASSERT_TRUE(
        rig.framesUntil([&] { return rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible(); }, 3000));
    ASSERT_FALSE(rig.shell().errorShown()) << rig.shell().alerts().back().text;
    const auto model = std::dynamic_pointer_cast<MyModel>(rig.engine().GetModelByName("big"));
    ASSERT_TRUE(model);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace torvane::e2e
