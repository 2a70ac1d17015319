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
        {"foreign program", package({'N', 'O', 'P', 'E', 0, 0, 0, 0}), "the script is shorter than its header"},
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
    torvane::js::Heap heap;
    torvane::Eval eval(heap);
    const torvane::codec::Bytes program = eval.compile(R"(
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
    EXPECT_NE(run.output.find("play status Play, loading screen hidden, package program run 1 time\n"), std::string::npos)
        << run.output;
}

TEST_F(PlayerFixture, AnUnpackedProjectSaysWhatToRunAndTheSummarySaysNothingWasPlayed) {
    std::ofstream(folder / "game" / "project.xml") << "<Plintor/>";
    const PlayerRun run = runPlayer("--headless --frames 90 '" + (folder / "game").string() + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("File not found bin.dat. This folder holds a project.xml that is not packed yet. Pack it "
                              "with torvane-pack"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("torvane-player: nothing was played (no game was loaded), loading screen hidden, 1 alert shown"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("play status"), std::string::npos) << run.output;
    // Each alert is told once, when it opens.
    const auto first = run.output.find("alert \"Error\"");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("alert \"Error\"", first + 1), std::string::npos) << run.output;
}

TEST_F(PlayerFixture, VersionAndHelpAnswerWithoutAGame) {
    const PlayerRun version = runPlayer("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("torvane-player ", 0), 0u) << version.output;
    const PlayerRun help = runPlayer("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* setting : {"TORVANE_LOG", "TORVANE_MULTIPLAYER_HOST", "TORVANE_VIDEO_LINK_HOST", "SDL_VIDEODRIVER",
                                "F11", "--version"}) {
        EXPECT_NE(help.output.find(setting), std::string::npos) << setting << "\n" << help.output;
    }
}

TEST_F(PlayerFixture, BadArgumentsPrintTheUsageAndExitWith2) {
    const std::string game = " '" + (folder / "game").string() + "'";
    for (const std::string& args : std::vector<std::string>{"", "--frames" + game, "--frames 0" + game, "--frames 2x" + game,
                                   "--frames -3" + game, "--bogus" + game, "--capture", game + game,
                                   "--headless"}) {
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
