#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/ProjectPackage.hpp"
#include "platform/js/Heap.hpp"
#include "platform/raster/PictureCodec.hpp"
#include "script/Eval.hpp"
#include "script/PackageScript.hpp"

#include <sys/resource.h>

namespace fs = std::filesystem;
using torvane::raster::PictureCodec;
using torvane::raster::Rgba;

namespace {

struct PlayerRun {
    int status;
    std::string output;
};

PlayerRun runCommand(const std::string& commandLine) {
    const std::string command = "SDL_VIDEODRIVER=offscreen " + commandLine + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, "popen failed"};
    std::string output;
    char chunk[512];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    const int raw = pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output};
}

PlayerRun runPlayer(const std::string& arguments) { return runCommand(std::string("'") + TORVANE_PLAYER + "' " + arguments); }

struct PlayerFixture : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        // One folder per process: other builds run these tests at the same time.
        folder = fs::temp_directory_path() /
                 ("torvane-player-" + std::to_string(getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "game");
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(PlayerFixture, AGameWithoutAPackageShowsTheLoadErrorOverTheCleanedStage) {
    const fs::path png = folder / "out.png";
    // Long enough for the loading screen's fade-out (1 s at 60 frames a second).
    const PlayerRun run = runPlayer("--headless --frames 90 --capture '" + png.string() + "' '" + (folder / "game").string() + "'");
    ASSERT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("alert \"Error\": File not found bin.dat"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("loading screen hidden"), std::string::npos) << run.output;
    std::ifstream in(png, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto picture = PictureCodec::decodePng(bytes);
    ASSERT_EQ(picture.width(), 1280);
    ASSERT_EQ(picture.height(), 720);
    // Around the alert the cleaned engine's dark blue shows under the dialog's modal shade: no
    // scene, no loading screen; the alert's panel covers the middle.
    for (int y = 0; y < 150; y += 37) {
        for (int x = 0; x < picture.width(); x += 41) {
            const Rgba p = picture.pixel(x, y);
            ASSERT_EQ(p.r, 0) << x << "," << y;
            ASSERT_EQ(p.g, 0) << x << "," << y;
            ASSERT_GT(p.b, 0) << x << "," << y;
            ASSERT_LE(p.b, 0x33) << x << "," << y;
        }
    }
    EXPECT_NE(picture.pixel(640, 360), picture.pixel(10, 10));
}

TEST_F(PlayerFixture, DamagedPackagesShowTheirAlertAndFail) {
    const auto package = [](const torvane::codec::Bytes& data) {
        pugi::xml_document assets;
        assets.load_string("<Plintor guid=\"G\"/>");
        return torvane::ProjectPackage::write(data, assets.document_element());
    };
    const struct {
        const char* name;
        torvane::codec::Bytes file;
        const char* alert;
    } cases[] = {
        {"empty", {}, "Error while loading"},
        {"not zlib", {'n', 'o'}, "The package is damaged (it does not inflate)"},
        {"foreign program", package({'N', 'O', 'P', 'E', 0, 0, 0, 0}), "The package program is not one this player reads"},
        {"bytecode program", package({'T', 'V', 'B', 'C', 2, 0, 0, 0, 0x6C, 0x50, 0, 0, 1, 0, 0, 0}),
         "This game was packed for an older player. Please pack it again with torvane-pack"},
    };
    for (const auto& c : cases) {
        std::ofstream(folder / "game" / "bin.dat", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        const PlayerRun run = runPlayer("--headless --frames 3 '" + (folder / "game").string() + "'");
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("alert \"Error\": ") + c.alert), std::string::npos) << c.name << "\n" << run.output;
    }
}

TEST_F(PlayerFixture, PackageProgramRunsItsBlocksAndPlaysAgainAfterARestart) {
    // The shape of a generated program: one queued block, then the engine's run completion. The
    // first run restarts the game once it plays; the rebuild runs the package program again.
    const torvane::codec::Bytes program = torvane::PackageScript::wrap(R"(
        engine = TorvaneEngine.GetEngine();
        codeBlocks = new Object();
        codeBlocks.length = 0;
        var block = new Object();
        block.level = "scene";
        block.init = function(_parent) { this.parent = _parent; };
        if (typeof runs == "undefined") runs = 0;
        runs++;
        if (runs == 1) {
            var restart = new Object();
            restart.event = function() { engine.Restart(); };
            engine.SetTimeOut(restart, 0.2);
        }
        codeBlocks["scene"] = new Array();
        codeBlocks["scene"].push([block, this]);
        codeBlocks.length++;
        blockNum = new Object();
        blockNum["scene"] = 1;
        engine.CreationComplete(codeBlocks, blockNum, new Object());
    )");
    pugi::xml_document assets;
    assets.load_string("<Plintor guid=\"G\"/>");
    const auto bytes = torvane::ProjectPackage::write(program, assets.document_element());
    std::ofstream(folder / "game" / "bin.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const PlayerRun run = runPlayer("--headless --frames 90 '" + (folder / "game").string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("play status Play, loading screen hidden, package program run 2 times"), std::string::npos)
        << run.output;
}

TEST_F(PlayerFixture, PackedProjectPlaysHeadlessWithTheLoadingScreenHidden) {
    std::ofstream(folder / "game.xml")
        << R"(<Plintor><Material name="wall" picture="Wall.png"/><Cube name="box" z="300" texture="wall"/></Plintor>)";
    fs::create_directories(folder / "textures");
    std::ofstream(folder / "textures" / "wall.png") << "png";
    const PlayerRun pack = runCommand(std::string("'") + TORVANE_PACK + "' '" + (folder / "game.xml").string() + "' -o '" +
                                      (folder / "packed").string() + "'");
    ASSERT_EQ(pack.status, 0) << pack.output;
    const PlayerRun run = runPlayer("--headless --frames 90 '" + (folder / "packed").string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("play status Play, loading screen hidden, package program run 1 times"), std::string::npos)
        << run.output;
}

// The largest resident memory of any player run so far, in KiB.
long maxChildResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

TEST_F(PlayerFixture, ScriptLimitsAreSettingsAndKeepTheGameFromFreezingOrGrowing) {
    const auto packGame = [&](const std::string& name, const std::string& children) {
        std::ofstream(folder / (name + ".xml")) << "<Plintor><Cube name=\"box\"/>" << children << "</Plintor>";
        const PlayerRun pack = runCommand(std::string("'") + TORVANE_PACK + "' '" + (folder / (name + ".xml")).string() +
                                          "' -o '" + (folder / name).string() + "'");
        EXPECT_EQ(pack.status, 0) << pack.output;
        return "'" + (folder / name).string() + "'";
    };
    // A ready block that never ends: stopped at the limit, the error road, exit status 1.
    const std::string endless =
        packGame("endless", R"(<Var var="n" value="0"/><For var="i" from="0" to="1e300"><Increment var="n" value="1"/></For>)");
    const PlayerRun stopped = runPlayer("--headless --frames 30 --script-time-limit 0.25 " + endless);
    EXPECT_EQ(stopped.status, 1) << stopped.output;
    EXPECT_NE(stopped.output.find("alert \"Error\": A script ran longer than 0.25 s and was stopped"), std::string::npos)
        << stopped.output;

    // A text doubled 40 times: refused at the heap's limit, the game plays on within its memory.
    const std::string growing =
        packGame("growing", R"(<Var var="t" value="ab cd"/><For var="i" from="0" to="40"><Set var="t" value="t+t"/></For>)");
    const PlayerRun bounded = runPlayer("--headless --frames 90 --script-memory-limit 64 " + growing);
    EXPECT_EQ(bounded.status, 0) << bounded.output;
    EXPECT_NE(bounded.output.find("play status Play, loading screen hidden"), std::string::npos) << bounded.output;
    EXPECT_NE(bounded.output.find("script heap: "), std::string::npos) << bounded.output;
    // Unbounded, the text alone would pass 1 GiB before the script engine's own length limit.
    EXPECT_LT(maxChildResidentKiB(), 900L * 1024) << "resident memory of a player run";
}

TEST_F(PlayerFixture, BadArgumentsPrintTheUsageAndExitWith2) {
    const std::string game = " '" + (folder / "game").string() + "'";
    for (const std::string& args : std::vector<std::string>{"", "--frames" + game, "--frames 0" + game, "--frames 2x" + game,
                                   "--frames -3" + game, "--bogus" + game, "--capture", game + game,
                                   "--headless", "--script-time-limit 0" + game, "--script-time-limit x" + game,
                                   "--script-memory-limit -4" + game, "--script-memory-limit" + game}) {
        const PlayerRun run = runPlayer(args);
        EXPECT_EQ(run.status, 2) << args << "\n" << run.output;
        EXPECT_NE(run.output.find("usage: torvane-player"), std::string::npos) << args;
    }
}

TEST_F(PlayerFixture, AMissingGameFolderIsAClearError) {
    const PlayerRun run = runPlayer("--headless --frames 1 '" + (folder / "nowhere").string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("game folder not found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nowhere"), std::string::npos) << run.output;
}

TEST_F(PlayerFixture, ACaptureThatCannotBeWrittenFails) {
    const fs::path png = folder / "no-such-folder" / "out.png";
    const PlayerRun run = runPlayer("--headless --frames 1 --capture '" + png.string() + "' '" + (folder / "game").string() + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Cannot write the capture"), std::string::npos) << run.output;
}

}  // namespace
