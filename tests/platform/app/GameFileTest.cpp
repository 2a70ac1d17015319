/*
 * Checks that GameFile hands out only regular files that lie in the game folder and fit a size
 * cap, and that Limits takes its settings from the environment. Each file test builds a real
 * folder tree on disk, adds links and special files to it, then asks for names relative to the
 * game folder. Refusals arrive as GameFileError, with both a reason and a message.
 */
#include "platform/app/GameFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/Limits.hpp"

namespace torvane::app {
namespace {

namespace fs = std::filesystem;

// The tree has a file beside the game folder as well as one in it, so links have something real to
// reach on the outside.
struct GameFileTest : ::testing::Test {
    fs::path top;
    fs::path game;
    void SetUp() override
    {
        // The process id and test name keep test runs in parallel out of each other's folders.
        // Clearing the folder first removes anything left by a run that never got to TearDown.
        top = fs::temp_directory_path() / ("torvane-gamefile-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(top);
        game = top / "game";
        fs::create_directories(game / "textures");
        std::ofstream(top / "secret.txt") << "not the game's";
        std::ofstream(game / "textures" / "a.png") << "0123456789";
    }
    void TearDown() override { fs::remove_all(top); }
};

TEST_F(GameFileTest, RegularFilesInsideTheFolderAreReadThroughLinksThatStayInside)
{
    // A relative link target is read from the folder the link is in, so a.png here means
    // textures/a.png.
    fs::create_symlink("a.png", game / "textures" / "alias.png");
    fs::create_directory_symlink("textures", game / "pictures");
    for (const char* name : {"textures/a.png", "textures/alias.png", "pictures/a.png"}) {
        const auto bytes = GameFile::read(game, name);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789") << name;
    }
    EXPECT_EQ(GameFile::read(game, "textures/a.png", 10).size(), 10u);  // the cap itself is allowed
}

TEST_F(GameFileTest, DevicesFifosOutsideLinksAndLargeFilesAreClearErrors)
{
    fs::create_symlink("/dev/zero", game / "zero.dat");
    // A plain blocking open of a fifo for reading waits until a writer appears. None ever does
    // here, so the refusal has to come without such a wait.
    ASSERT_EQ(::mkfifo((game / "fifo.dat").c_str(), 0600), 0);
    fs::create_symlink("../../secret.txt", game / "textures" / "out.png");
    fs::create_symlink(top, game / "up");
    fs::create_symlink("nowhere.png", game / "dangling.png");
    fs::create_directory(game / "folder.png");
    using Reason = GameFileError::Reason;
    // Where a name leads outside, that reason wins: zero.dat points at a device but is reported as
    // Outside, not NotRegular. Messages repeat the name as it was asked for, not the path it leads
    // to.
    const struct {
        const char* name;
        Reason reason;
        const char* message;
    } cases[] = {
        {"zero.dat", Reason::Outside, "zero.dat leads outside the game folder"},
        {"fifo.dat", Reason::NotRegular, "fifo.dat is not a regular file"},
        {"folder.png", Reason::NotRegular, "folder.png is not a regular file"},
        {"textures/out.png", Reason::Outside, "textures/out.png leads outside the game folder"},
        {"up/secret.txt", Reason::Outside, "up/secret.txt leads outside the game folder"},
        {"dangling.png", Reason::Missing, "File not found dangling.png"},
        {"missing.png", Reason::Missing, "File not found missing.png"},
        {"textures/a.png", Reason::TooLarge, "textures/a.png is larger than the 9 bytes a game file may hold"},
    };
    for (const auto& c : cases) {
        // Both entry points must refuse alike. The cap of 9 is one byte less than a.png holds.
        for (const bool whole : {false, true}) {
            try {
                if (whole) {
                    GameFile::read(game, c.name, 9);
                } else {
                    GameFile::resolve(game, c.name, 9);
                }
                // Reached only when nothing was thrown; without it an accepted file would pass
                // unnoticed.
                ADD_FAILURE() << c.name << " was accepted";
            } catch (const GameFileError& error) {
                EXPECT_EQ(error.reason, c.reason) << c.name;
                EXPECT_EQ(std::string(error.what()), c.message);
            }
        }
    }
}

TEST(LimitsTest, SettingsComeFromTheEnvironmentInBytesOrWithASuffix)
{
    const Limits defaults;
    EXPECT_EQ(defaults.pictureBytes, std::uintmax_t{1} << 30);
    EXPECT_EQ(defaults.gameFileBytes, std::uintmax_t{512} << 20);
    const struct {
        const char* text;
        std::uintmax_t bytes;
    } cases[] = {
        {"4096", 4096},
        {"3K", 3 << 10},
        {"2M", 2 << 20},
        {"1G", std::uintmax_t{1} << 30},
        {"lots", defaults.pictureBytes},
        {"-5", defaults.pictureBytes},
        {"", defaults.pictureBytes},
    };
    // K, M and G are powers of 1024, so 3K is 3072 bytes. Text that is not a size, such as lots or
    // -5, leaves the default in place. The variables belong to the whole process, so they are
    // unset afterwards to keep them from other tests.
    for (const auto& c : cases) {
        ::setenv("TORVANE_PICTURE_BUDGET", c.text, 1);
        EXPECT_EQ(Limits::fromEnvironment().pictureBytes, c.bytes) << c.text;
    }
    ::unsetenv("TORVANE_PICTURE_BUDGET");
    ::setenv("TORVANE_GAME_FILE_MAX", "7", 1);
    EXPECT_EQ(Limits::fromEnvironment().gameFileBytes, 7u);
    ::unsetenv("TORVANE_GAME_FILE_MAX");
    EXPECT_EQ(defaults.rtmpSendQueueBytes, 8u << 20);
    EXPECT_EQ(defaults.joinTimeoutMs, 15000u);
    ::setenv("TORVANE_RTMP_SEND_QUEUE", "64K", 1);
    ::setenv("TORVANE_JOIN_TIMEOUT_MS", "2500", 1);
    // 64K becomes 65536 bytes, while the join timeout is a plain number of milliseconds.
    EXPECT_EQ(Limits::fromEnvironment().rtmpSendQueueBytes, 64u << 10);
    EXPECT_EQ(Limits::fromEnvironment().joinTimeoutMs, 2500u);
    ::unsetenv("TORVANE_RTMP_SEND_QUEUE");
    ::unsetenv("TORVANE_JOIN_TIMEOUT_MS");
}

}  // namespace
}  // namespace torvane::app
