/*
 * Runs the built player and packer as separate processes and judges them by exit status, printed
 * text, captured pictures and stored values. The fixture gives each test an empty folder; a test
 * puts a package there, written directly or made by the packer, then starts the player through the
 * shell helpers. Exit status 0 stands for a completed run, 1 for a game or output that failed, and
 * 2 for a refused command line. Since a status alone rarely tells why a run ended, the tests also
 * look for the message.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/ProjectPackage.hpp"
#include "platform/app/LocalStore.hpp"
#include "platform/js/Heap.hpp"
#include "platform/raster/PictureCodec.hpp"
#include "script/Eval.hpp"
#include "script/PackageScript.hpp"

#include <sys/resource.h>

namespace fs = std::filesystem;
using torvane::raster::PictureCodec;
using torvane::raster::Rgba;

namespace {

// What a finished command left behind. The status is -1 if the pipe could not be opened or the
// shell did not exit normally, so it cannot be mistaken for an expected 0, 1 or 2.
struct PlayerRun {
    int status;
    std::string output;
};

// Runs one shell command to its end and collects what it prints. The callers put paths in single
// quotes themselves, because the text goes to the shell as it is.
PlayerRun runCommand(const std::string& commandLine)
{
    // The assignment in front applies to one simple command only. Callers may put further
    // assignments first, such as TORVANE_GAME_FILE_MAX=100, but a chain of commands would lose the
    // offscreen driver after its first part. Standard error is merged so that messages on either
    // stream can be searched.
    const std::string command = "SDL_VIDEODRIVER=offscreen " + commandLine + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, "popen failed"};
    std::string output;
    char chunk[512];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    // The output is read to its end before this wait; a child that still had much to print could
    // otherwise block on a full pipe and never exit.
    const int raw = pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output};
}

PlayerRun runPlayer(const std::string& arguments)
{
    return runCommand(std::string("'") + TORVANE_PLAYER + "' " + arguments);
}

// Gives each test its own folder with an empty "game" folder inside. The test name in the path
// separates the tests of one process, the process id separates processes.
struct PlayerFixture : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        // One folder per process: other builds run these tests at the same time.
        folder =
            fs::temp_directory_path() / ("torvane-player-" + std::to_string(getpid()) + "-" +
                                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A process id can come round again, so leftovers of a run that ended before its TearDown
        // are cleared first.
        fs::remove_all(folder);
        fs::create_directories(folder / "game");
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(PlayerFixture, AGameWithoutAPackageShowsTheLoadErrorOverTheCleanedStage)
{
    const fs::path png = folder / "out.png";
    // Long enough for the loading screen's fade-out (1 s at 60 frames a second).
    const PlayerRun run =
        runPlayer("--headless --frames 90 --capture '" + png.string() + "' '" + (folder / "game").string() + "'");
    // The alert does not keep the player from drawing on and writing the capture, yet the exit
    // status still reports the failed load.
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
        // Samples a coarse grid: rows 0, 37, 74, 111 and 148, each at every 41st column. Red and
        // green must be zero and blue between 1 and 0x33, so black fails just as a leftover scene
        // colour would.
        for (int x = 0; x < picture.width(); x += 41) {
            const Rgba p = picture.pixel(x, y);
            ASSERT_EQ(p.r, 0) << x << "," << y;
            ASSERT_EQ(p.g, 0) << x << "," << y;
            ASSERT_GT(p.b, 0) << x << "," << y;
            ASSERT_LE(p.b, 0x33) << x << "," << y;
        }
    }
    // Compares the centre with a corner to show that the alert's panel was really drawn; a plain
    // blue picture would pass the grid above.
    EXPECT_NE(picture.pixel(640, 360), picture.pixel(10, 10));
}

TEST_F(PlayerFixture, DamagedPackagesShowTheirAlertAndFail)
{
    // Wraps the given program bytes in a well-formed package with a minimal assets description, so
    // that the program is the only thing wrong with it.
    const auto package = [](const torvane::codec::Bytes& data) {
        pugi::xml_document assets;
        assets.load_string("<Plintor guid=\"G\"/>");
        return torvane::ProjectPackage::write(data, assets.document_element());
    };
    // The cases go from the outside in: a file without bytes, one that does not inflate, then two
    // that inflate properly but hold a program the player refuses. Each has its own alert, so the
    // text shows which stage stopped the load.
    const struct {
        const char* name;
        torvane::codec::Bytes file;
        const char* alert;
    } cases[] = {
        {"empty", {}, "Error while loading"},
        {"not zlib", {'n', 'o'}, "The package is damaged (it does not inflate)"},
        {"foreign program", package({'N', 'O', 'P', 'E', 0, 0, 0, 0}),
         "The package program is not one this player reads"},
        {"bytecode program", package({'T', 'V', 'B', 'C', 2, 0, 0, 0, 0x6C, 0x50, 0, 0, 1, 0, 0, 0}),
         "This game was packed for an older player. Please pack it again with torvane-pack"},
    };
    for (const auto& c : cases) {
        // The same bin.dat is reused, so it must be truncated for each case. The stream is a
        // temporary that closes at the end of the statement, which puts the bytes on disk before
        // the player starts.
        std::ofstream(folder / "game" / "bin.dat", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        const PlayerRun run = runPlayer("--headless --frames 3 '" + (folder / "game").string() + "'");
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("alert \"Error\": ") + c.alert), std::string::npos) << c.name << "\n"
                                                                                                  << run.output;
    }
}

// The nesting is far above the 256 levels the alert names, so the player has to refuse it in an
// orderly way; running out of stack would end the process without an alert.
TEST_F(PlayerFixture, AnAssetsDescriptionNested50000DeepShowsItsAlertAndFails)
{
    std::string deep = "<Plintor guid=\"G\">";
    for (int i = 0; i < 50000; ++i) deep += "<IfKey key=\"A\">";
    for (int i = 0; i < 50000; ++i) deep += "</IfKey>";
    pugi::xml_document assets;
    // Makes sure the XML itself is well formed, so that the refusal can only come from its depth.
    ASSERT_TRUE(assets.load_string((deep + "</Plintor>").c_str()));
    const torvane::codec::Bytes file =
        torvane::ProjectPackage::write(torvane::codec::Bytes{1, 2}, assets.document_element());
    std::ofstream(folder / "game" / "bin.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const PlayerRun run = runPlayer("--headless --frames 3 '" + (folder / "game").string() + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("alert \"Error\": The package assets description nests more than 256 levels"),
              std::string::npos)
        << run.output;
}

TEST_F(PlayerFixture, APackageThatIsNoRegularFileOfTheGameFolderShowsItsAlertAndFails)
{
    pugi::xml_document assets;
    assets.load_string("<Plintor guid=\"G\"/>");
    // The package is compressed, and 400 equal bytes would shrink to almost nothing. Pseudo-random
    // bytes hardly shrink, and the fixed starting state gives the same file on each run.
    torvane::codec::Bytes noise(400);
    std::uint32_t state = 1;
    for (auto& byte : noise) byte = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    const torvane::codec::Bytes file = torvane::ProjectPackage::write(noise, assets.document_element());
    // The last case sets a cap of 100 bytes, which means something only if the package is larger
    // than that.
    ASSERT_GT(file.size(), 100u);
    const fs::path outside = folder / "elsewhere.dat";
    std::ofstream(outside, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const fs::path package = folder / "game" / "bin.dat";
    // Each case puts something different at the path of bin.dat. The file outside the folder is a
    // properly written package, so the link to it is refused for where it leads and not for what
    // it holds.
    const struct {
        const char* name;
        std::function<void()> make;
        const char* settings;
        const char* alert;
    } cases[] = {
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", package); }, "",
         "bin.dat leads outside the game folder"},
        {"fifo", [&] { ASSERT_EQ(mkfifo(package.c_str(), 0600), 0); }, "", "bin.dat is not a regular file"},
        {"link outside", [&] { fs::create_symlink(outside, package); }, "", "bin.dat leads outside the game folder"},
        {"over the cap", [&] { fs::copy_file(outside, package); }, "TORVANE_GAME_FILE_MAX=100 ",
         "bin.dat is larger than the 100 bytes a game file may hold"},
    };
    for (const auto& c : cases) {
        // Removing a link deletes the link and leaves its target, so elsewhere.dat survives for
        // the later cases. The path must be free again, because creating a link or a fifo and
        // copying a file all fail on an existing name.
        fs::remove(package);
        c.make();
        // Opening a fifo without a writer can block, and /dev/zero never ends. With the timeout
        // such a run ends with a status other than 1 after 60 seconds and does not hang the test.
        // The setting stands before timeout, which hands its environment on to the player.
        const PlayerRun run = runCommand(std::string(c.settings) + "timeout 60 '" + TORVANE_PLAYER +
                                         "' --headless --frames 3 '" + (folder / "game").string() + "'");
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("alert \"Error\": ") + c.alert), std::string::npos) << c.name << "\n"
                                                                                                  << run.output;
    }
}

// The count in `runs` has to outlive the restart: the typeof check sets it to 0 only when it does
// not exist yet. The first run counts 1 and schedules the restart, the second counts 2 and
// schedules none, so the game settles into play.
TEST_F(PlayerFixture, PackageProgramRunsItsBlocksAndPlaysAgainAfterARestart)
{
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

    // The run has to be long enough for the first play, the restart, the rebuild and the second
    // fade of the loading screen, since the summary describes the state at the end.
    const PlayerRun run = runPlayer("--headless --frames 90 '" + (folder / "game").string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("play status Play, loading screen hidden, package program run 2 times"),
              std::string::npos)
        << run.output;
}

// Takes the whole road from project XML through the packer to the player. The material asks for
// Wall.png while the file is wall.png, so packing must cope with the difference in case; the
// file's content is no real picture, and the run must still succeed.
TEST_F(PlayerFixture, PackedProjectPlaysHeadlessWithTheLoadingScreenHidden)
{
    std::ofstream(folder / "game.xml")
        << R"(<Plintor><Material name="wall" picture="Wall.png"/><Cube name="box" z="300" texture="wall"/></Plintor>)";
    fs::create_directories(folder / "textures");
    std::ofstream(folder / "textures" / "wall.png") << "png";
    const PlayerRun pack = runCommand(std::string("'") + TORVANE_PACK + "' '" + (folder / "game.xml").string() +
                                      "' -o '" + (folder / "packed").string() + "'");
    ASSERT_EQ(pack.status, 0) << pack.output;
    const PlayerRun run = runPlayer("--headless --frames 90 '" + (folder / "packed").string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    // The newline belongs to the expected text: it ends the match right after "1 time", so the
    // plural form or a longer line would not pass.
    EXPECT_NE(run.output.find("play status Play, loading screen hidden, package program run 1 time\n"),
              std::string::npos)
        << run.output;
}

// A project.xml beside the missing package turns the plain "File not found" alert into advice to
// pack the folder.
TEST_F(PlayerFixture, AnUnpackedProjectSaysWhatToRunAndTheSummarySaysNothingWasPlayed)
{
    std::ofstream(folder / "game" / "project.xml") << "<Plintor/>";
    const PlayerRun run = runPlayer("--headless --frames 90 '" + (folder / "game").string() + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("File not found bin.dat. This folder holds a project.xml that is not packed yet. Pack it "
                              "with torvane-pack"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(
                  "torvane-player: nothing was played (no game was loaded), loading screen hidden, 1 alert shown"),
              std::string::npos)
        << run.output;
    // The summary has two forms. Without a loaded game the one with a play status must not appear,
    // as it would suggest that something was played.
    EXPECT_EQ(run.output.find("play status"), std::string::npos) << run.output;
    // Each alert is told once, when it opens.
    const auto first = run.output.find("alert \"Error\"");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("alert \"Error\"", first + 1), std::string::npos) << run.output;
}

TEST_F(PlayerFixture, VersionAndHelpAnswerWithoutAGame)
{
    const PlayerRun version = runPlayer("--version");
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix: nothing may be printed before the name.
    EXPECT_EQ(version.output.rfind("torvane-player ", 0), 0u) << version.output;
    const PlayerRun help = runPlayer("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* setting :
         {"TORVANE_LOG", "TORVANE_MULTIPLAYER_HOST", "TORVANE_VIDEO_LINK_HOST", "TORVANE_PICTURE_BUDGET",
          "TORVANE_GAME_FILE_MAX", "SDL_VIDEODRIVER", "F11", "--version"}) {
        EXPECT_NE(help.output.find(setting), std::string::npos) << setting << "\n" << help.output;
    }
}

// Both packed folders are called "game" and both games save under the same file and key, so only
// the guid can keep their stores apart. In a shared store the second game's "2" would replace the
// first game's "1".
TEST_F(PlayerFixture, GamesInFoldersOfTheSameNameKeepTheirOwnStoresAndADamagedStoreIsSetAside)
{
    // Passed to the player as XDG_DATA_HOME, which keeps the test away from the data folder of
    // whoever runs it.
    const fs::path data = folder / "data";
    const struct {
        const char* dir;
        const char* guid;
        const char* value;
    } games[] = {
        {"one", "11111111-2222-3333-4444-555555555555", "1"},
        {"two", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", "2"},
    };
    // The first game's store is damaged before it runs.
    const fs::path damaged = data / "Torvane" / games[0].guid / "localstore.sqlite";
    fs::create_directories(damaged.parent_path());
    // 4096 letters x lack the header of an SQLite file, so the store cannot be opened as a
    // database.
    std::ofstream(damaged) << std::string(4096, 'x');
    for (const auto& game : games) {
        fs::create_directories(folder / game.dir);
        std::ofstream(folder / game.dir / "game.xml")
            << "<Plintor guid=\"" << game.guid << "\"><Save file=\"r\" fileKey=\"k\" value=\"" << game.value
            << "\"/></Plintor>";
        const fs::path packed = folder / game.dir / "game";  // both folders are named "game"
        const PlayerRun pack = runCommand(std::string("'") + TORVANE_PACK + "' '" +
                                          (folder / game.dir / "game.xml").string() + "' -o '" + packed.string() + "'");
        ASSERT_EQ(pack.status, 0) << pack.output;
        const PlayerRun run = runCommand("XDG_DATA_HOME='" + data.string() + "' '" + TORVANE_PLAYER +
                                         "' --headless --frames 30 '" + packed.string() + "'");
        EXPECT_EQ(run.status, 0) << game.dir << "\n" << run.output;
        // Compares the two pointers, not the texts. That works because `game` refers to the
        // element of the array itself, so the result is true for the first game alone: the damage
        // must be reported there and not for the second game.
        EXPECT_EQ(run.output.find("is damaged") != std::string::npos, game.dir == games[0].dir) << run.output;
    }
    // Read back only after both games have run, so a second run that wrote into the first store
    // would show here. It also proves that the first game could save into a fresh store after the
    // damaged one was moved.
    for (const auto& game : games) {
        const auto store = torvane::app::LocalStore::open(data / "Torvane" / game.guid / "localstore.sqlite");
        EXPECT_EQ(store->load("r", "k"), game.value) << game.dir;
    }
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(damaged.parent_path())) {
        // The name continues after the prefix with a part the test does not know, so only the
        // start is compared.
        if (entry.path().filename().string().rfind("localstore.sqlite.damaged-", 0) == 0) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::file_size(aside[0]), 4096u);  // kept as it was
}

// The largest resident memory of any player run so far, in KiB.
long maxChildResidentKiB()
{
    // Covers children that have ended and been waited for, with their own waited-for children, so
    // the player counts although a shell started it. The value is a peak for the whole test
    // process and never falls, so earlier tests run in the same process count towards it.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// Both limits are tried on real packed games, with different outcomes: a script that runs too long
// ends in an alert and status 1, while one that asks for too much memory is cut short and the game
// plays on with status 0.
TEST_F(PlayerFixture, ScriptLimitsAreSettingsAndKeepTheGameFromFreezingOrGrowing)
{
    // Packs a small project around the given blocks and returns the packed folder already in
    // quotes, ready to be appended to a command line.
    const auto packGame = [&](const std::string& name, const std::string& children) {
        std::ofstream(folder / (name + ".xml")) << "<Plintor><Cube name=\"box\"/>" << children << "</Plintor>";
        const PlayerRun pack =
            runCommand(std::string("'") + TORVANE_PACK + "' '" + (folder / (name + ".xml")).string() + "' -o '" +
                       (folder / name).string() + "'");
        // An ASSERT would not compile here, because it returns without a value and this lambda
        // returns a string.
        EXPECT_EQ(pack.status, 0) << pack.output;
        return "'" + (folder / name).string() + "'";
    };
    // A ready block that never ends: stopped at the limit, the error road, exit status 1.
    const std::string endless = packGame(
        "endless", R"(<Var var="n" value="0"/><For var="i" from="0" to="1e300"><Increment var="n" value="1"/></For>)");
    // Counting to 1e300 would never finish, so the run can end only through the limit. The alert
    // repeats the 0.25 from the command line, which shows that the setting reached the script
    // engine.
    const PlayerRun stopped = runPlayer("--headless --frames 30 --script-time-limit 0.25 " + endless);
    EXPECT_EQ(stopped.status, 1) << stopped.output;
    EXPECT_NE(stopped.output.find("alert \"Error\": A script ran longer than 0.25 s and was stopped"),
              std::string::npos)
        << stopped.output;

    // A text doubled 40 times: refused at the heap's limit, the game plays on within its memory.
    const std::string growing = packGame(
        "growing", R"(<Var var="t" value="ab cd"/><For var="i" from="0" to="40"><Set var="t" value="t+t"/></For>)");
    // Five characters doubled 40 times would be 5 x 2^40, about 5.5 million million characters, so
    // the limit must stop the growth long before the loop is done.
    const PlayerRun bounded = runPlayer("--headless --frames 90 --script-memory-limit 64 " + growing);
    EXPECT_EQ(bounded.status, 0) << bounded.output;
    EXPECT_NE(bounded.output.find("play status Play, loading screen hidden"), std::string::npos) << bounded.output;
    EXPECT_NE(bounded.output.find("script heap: "), std::string::npos) << bounded.output;
    // Unbounded, the text and its last copy pass 2 GB before the script engine's own length
    // limit; bounded, the player stays well below that, also under the sanitizers.
    EXPECT_LT(maxChildResidentKiB(), 1536L * 1024) << "resident memory of a player run";
}

TEST_F(PlayerFixture, BadArgumentsPrintTheUsageAndExitWith2)
{
    // The leading space lets the folder be appended directly to an option.
    const std::string game = " '" + (folder / "game").string() + "'";
    // Some cases fail by what they leave out: a bare "--frames" takes the game folder as its
    // number, "--capture" has no file after it, and "--headless" names no game. Two folders are
    // refused as well, and "2x" shows that a number with trailing characters is not cut down to 2.
    for (const std::string& args : std::vector<std::string>{
             "", "--frames" + game, "--frames 0" + game, "--frames 2x" + game, "--frames -3" + game, "--bogus" + game,
             "--capture", game + game, "--headless", "--script-time-limit 0" + game, "--script-time-limit x" + game,
             "--script-memory-limit -4" + game, "--script-memory-limit" + game}) {
        const PlayerRun run = runPlayer(args);
        EXPECT_EQ(run.status, 2) << args << "\n" << run.output;
        EXPECT_NE(run.output.find("usage: torvane-player"), std::string::npos) << args;
    }
}

TEST_F(PlayerFixture, AMissingGameFolderIsAClearError)
{
    // The command line itself is well formed, hence status 1 without the usage text that goes with
    // 2. The message must also repeat the path, so that a typing mistake can be seen.
    const PlayerRun run = runPlayer("--headless --frames 1 '" + (folder / "nowhere").string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("game folder not found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nowhere"), std::string::npos) << run.output;
}

TEST_F(PlayerFixture, ACaptureThatCannotBeWrittenFails)
{
    // The parent folder does not exist, so opening the file for writing fails. The game folder is
    // empty too, so it is the message that ties the failure to the capture.
    const fs::path png = folder / "no-such-folder" / "out.png";
    const PlayerRun run =
        runPlayer("--headless --frames 1 --capture '" + png.string() + "' '" + (folder / "game").string() + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Cannot write the capture"), std::string::npos) << run.output;
}

}  // namespace

namespace {

TEST_F(PlayerFixture, TheTimelinesCapturesGoBesideTheLastFrameAndNeedACaptureFile)
{
    // A crate that falls: the frames the timeline captures show it at two heights.
    std::ofstream(folder / "game.xml")
        << R"(<Plintor><SetCamera x="0" y="0" z="-800" rotationX="0" rotationY="0" rotationZ="0"/>
<Cube name="box" x="0" y="250" z="0" width="100" height="100" depth="100" collision="1" static="0" mass="1"/></Plintor>)";
    const PlayerRun pack = runCommand(std::string("'") + TORVANE_PACK + "' '" + (folder / "game.xml").string() +
                                      "' -o '" + (folder / "packed").string() + "'");
    ASSERT_EQ(pack.status, 0) << pack.output;
    // Frame 2 is listed twice and still gives one picture. The quit at frame 45 ends the run long
    // before the 2000 frames allowed, and after the last capture at 40.
    std::ofstream(folder / "play.txt") << "2 capture\n40 capture\n2 capture\n45 quit\n";
    const std::string input =
        " --input '" + (folder / "play.txt").string() + "' '" + (folder / "packed").string() + "'";
    const PlayerRun run =
        runPlayer("--headless --frames 2000 --capture '" + (folder / "end.png").string() + "'" + input);
    EXPECT_EQ(run.status, 0) << run.output;
    const auto read = [&](const char* name) {
        std::ifstream in(folder / name, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing or empty file gives an empty picture instead of a decoding error, so the width
        // checks below report which capture was not written.
        return bytes.empty() ? torvane::raster::Picture() : PictureCodec::decodePng(bytes);
    };
    // The frame number goes between the stem and the extension of the capture file: end.png gives
    // end-2.png and end-40.png, while end.png itself holds the last frame.
    const torvane::raster::Picture early = read("end-2.png"), late = read("end-40.png"), last = read("end.png");
    ASSERT_GT(early.width(), 0);
    ASSERT_GT(late.width(), 0);
    ASSERT_GT(last.width(), 0);
    // The crate's top edge in the middle column.
    const auto top = [](const torvane::raster::Picture& p) {
        // Goes down the middle column to the first pixel that differs from the background near the
        // corner. If none differs, the picture's height is returned, as if the crate were below
        // the lower edge.
        for (int y = 0; y < p.height(); ++y)
            if (p.pixel(p.width() / 2, y) != p.pixel(5, 5)) return y;
        return p.height();
    };
    // Rows count downwards, so a falling crate has a larger top. With an early top of 100, for
    // example, the late one must be at least 131; the margin keeps a small shift from passing as a
    // fall.
    EXPECT_GT(top(late), top(early) + 30) << top(early) << " then " << top(late);

    // The same timeline without a capture file is a mistake in the arguments, so it gives status
    // 2, and the message names the first frame that would need the file.
    const PlayerRun without = runPlayer("--headless" + input);
    EXPECT_EQ(without.status, 2) << without.output;
    EXPECT_NE(without.output.find("the input timeline captures frame 2, which needs --capture FILE"), std::string::npos)
        << without.output;
}

}  // namespace
