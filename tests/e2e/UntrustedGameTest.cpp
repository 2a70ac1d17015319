// Games from outside, played in process as torvane-player plays them: a damaged program, a
// script that never ends and one that keeps allocating each end in a clear error or a refused
// allocation, and the player keeps drawing frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "e2e/PlayerRig.hpp"
#include "engine/PlayStatus.hpp"
#include "engine/ProjectPackage.hpp"
#include "platform/codec/Digest.hpp"
#include "platform/js/HeapMeter.hpp"
#include "script/PackageScript.hpp"

namespace torvane::e2e {
namespace {

namespace fs = std::filesystem;

// A folder of this test and process, so parallel runs never share one.
fs::path scratch(const std::string& what)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return fs::temp_directory_path() /
           ("torvane-untrusted-" + std::string(test->name()) + "-" + what + "-" + std::to_string(::getpid()));
}

// The project document `children` packed into a game folder.
fs::path packProject(const std::string& children)
{
    const fs::path source = scratch("project");
    fs::create_directories(source);
    std::ofstream(source / "project.xml") << "<Plintor>" << children << "</Plintor>";
    return PlayerRig::pack(source / "project.xml", scratch("game"));
}

codec::Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const codec::Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The game's bin.dat with its program member replaced.
void replaceProgram(const fs::path& game, const codec::Bytes& program)
{
    const ProjectPackage package = ProjectPackage::read(readFile(game / ProjectPackage::fileName));
    writeFile(game / ProjectPackage::fileName, ProjectPackage::write(program, package.assets->document_element()));
}

bool playing(PlayerRig& rig)
{
    return rig.shell().engine() && rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible();
}

std::string lastAlert(PlayerRig& rig) { return rig.shell().alerts().empty() ? "" : rig.shell().alerts().back().text; }

TEST(UntrustedGame, ProgramDamagedWithItsDigestRecomputedPlaysOrEndsInAnAlert)
{
    const fs::path game = PlayerRig::packExample("hello-cube", scratch("game"));
    const ProjectPackage read = ProjectPackage::read(readFile(game / ProjectPackage::fileName));
    const codec::Bytes good(read.data.begin(), read.data.end());
    std::mt19937 random(1);
    for (int round = 0; round < 6; ++round) {
        codec::Bytes program = good;
        for (int hit = 0; hit < 3; ++hit) {
            program[PackageScript::headerSize + random() % (program.size() - PackageScript::headerSize)] =
                static_cast<std::uint8_t>(random());
        }
        const codec::Bytes digest = codec::Digest::xxh128(codec::ByteView(program).subspan(PackageScript::headerSize));
        std::copy(digest.begin(), digest.end(), program.begin() + 12);
        replaceProgram(game, program);

        PlayerRig rig(game);
        rig.start();
        const bool ended = rig.framesUntil([&] { return playing(rig) || rig.shell().errorShown(); });
        EXPECT_TRUE(ended) << "round " << round << ": neither plays nor shows an alert";
        rig.frames(3);  // and keeps drawing
    }
}

TEST(UntrustedGame, APackageOfTheBytecodeFormatsAsksToBePackedAgain)
{
    const fs::path game = PlayerRig::packExample("hello-cube", scratch("game"));
    for (const std::uint8_t version : {1, 2}) {
        // "TVBC", the format version, then what followed it in those formats.
        codec::Bytes old{'T', 'V', 'B', 'C', version, 0, 0, 0, 0x6C, 0x50, 0, 0, 4, 0, 0, 0};
        old.resize(old.size() + (version == 1 ? 32 : 16) + 4, 0xBF);
        replaceProgram(game, old);
        PlayerRig rig(game);
        rig.start();
        ASSERT_TRUE(rig.framesUntil([&] { return rig.shell().errorShown(); }, 120)) << int(version);
        EXPECT_EQ(rig.shell().alerts().back().title, "Error");
        EXPECT_EQ(lastAlert(rig), "This game was packed for an older player. Please pack it again with torvane-pack");
        EXPECT_EQ(rig.programRuns(), 0);
        rig.frames(3);
    }
}

TEST(UntrustedGame, AScriptThatNeverEndsIsStoppedWithAnAlertAndFramesGoOn)
{
    const fs::path game = packProject(R"(<Var var="n" value="0"/><Cube name="box"/>
        <For var="i" from="0" to="1e300"><Increment var="n" value="1"/></For>)");
    // The call limit's time source moves 4 s at every reading: the loop meets the 10 s limit at
    // its fourth check, while calls that end before the executor checks never notice.
    double now = 0;
    js::HeapLimits limits;
    limits.clock = [&now] { return now += 4000; };
    PlayerRig rig(game, limits);
    rig.start();
    ASSERT_TRUE(rig.framesUntil([&] { return rig.shell().errorShown(); })) << "no alert";
    EXPECT_EQ(rig.shell().alerts().back().title, "Error");
    EXPECT_EQ(lastAlert(rig), "A script ran longer than 10 s and was stopped");
    EXPECT_EQ(rig.shell().alerts().size(), 1u);
    // The player is not frozen: frames keep coming, the loading screen fades out, and the
    // alert is on them.
    EXPECT_TRUE(rig.framesUntil([&] { return !rig.loadingVisible(); }, 120));
    const raster::Picture frame = rig.captureFrame();
    EXPECT_NE(frame.pixel(640, 360), frame.pixel(10, 10));
}

TEST(UntrustedGame, AScriptThatKeepsAllocatingIsRefusedAtTheHeapLimitAndTheGamePlays)
{
    const fs::path game = packProject(R"(<Var var="t" value="ab cd"/><Cube name="box"/>
        <For var="i" from="0" to="40"><Set var="t" value="t+t"/></For>)");
    js::HeapLimits limits;
    limits.memoryLimit = 24 * js::HeapLimits::MiB;
    PlayerRig rig(game, limits);
    rig.start();
    ASSERT_TRUE(rig.framesUntil([&] { return playing(rig) || rig.shell().errorShown(); }));
    EXPECT_TRUE(playing(rig)) << lastAlert(rig);
    EXPECT_FALSE(rig.shell().errorShown()) << lastAlert(rig);
    EXPECT_GT(rig.heap().meter().refusals(), 0u);
    // Script meets the limit; the engine's own native code may go a few MiB past it.
    EXPECT_LE(rig.heap().meter().peakBytes(), limits.memoryLimit + 4 * js::HeapLimits::MiB);
    // The text stopped short of the limit, and the game goes on with it.
    const double length = rig.heap().evaluate("main.t.length").toNumber();
    EXPECT_GE(length, 1 << 20);
    EXPECT_LE(length, limits.memoryLimit);
    rig.frames(10);
    EXPECT_TRUE(playing(rig));
}

}  // namespace
}  // namespace torvane::e2e
