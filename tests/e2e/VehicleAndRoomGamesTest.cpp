// The samples "track" (a car on a track) and "two-players" (a game for two over the loopback
// room server), played by the built player with their own input timelines, as a person plays
// them, and checked on the frames the player itself captures.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "NetTestSupport.hpp"
#include "e2e/PlayerProcess.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane::e2e {
namespace {

namespace fs = std::filesystem;
using raster::Picture;
using raster::Rgba;

struct VehicleAndRoomGames : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("torvane-games-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The sample's own timeline `file` with `extra` lines after it, written into the folder.
    fs::path timeline(const std::string& sample, const std::string& file, const std::string& extra, const std::string& tag)
    {
        std::ifstream in(fs::path(TORVANE_EXAMPLES) / sample / file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(text.empty()) << sample << "/" << file;
        const fs::path out = folder / (tag + ".txt");
        std::ofstream(out) << text << extra;
        return out;
    }

    // The player on the packed sample with a timeline and a capture named after `tag`.
    std::string playCommand(const fs::path& game, const fs::path& input, const std::string& tag) const
    {
        return std::string("'") + TORVANE_PLAYER + "' --headless --frames 3000 --input '" + input.string() +
               "' --capture '" + (folder / (tag + ".png")).string() + "' '" + game.string() + "'";
    }
};

// Where the pixels of `what` are: their mean column and row, when there are enough of them.
struct Spot {
    double x = 0, y = 0;
    int count = 0;
};
std::optional<Spot> spotOf(const Picture& picture, const std::function<bool(Rgba)>& what)
{
    Spot s;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            if (what(picture.pixel(x, y))) {
                s.x += x;
                s.y += y;
                ++s.count;
            }
    if (s.count < 40) return std::nullopt;
    s.x /= s.count;
    s.y /= s.count;
    return s;
}

bool red(Rgba p) { return p.r > 150 && p.g < 90 && p.b < 90; }
bool blue(Rgba p) { return p.b > 150 && p.r < 90 && p.b > p.g + 40; }

TEST_F(VehicleAndRoomGames, TheCarDrivesAlongTheTrackUnderItsUpButton)
{
    const fs::path game = folder / "track";
    ASSERT_EQ(PlayerProcess::pack(fs::path(TORVANE_EXAMPLES) / "track" / "project.xml", game), "");
    PlayerProcess player(playCommand(game, timeline("track", "play.txt", "5 capture\n", "drive"), "drive"));
    ASSERT_EQ(player.wait(), 0) << player.output();
    EXPECT_NE(player.output().find("play status Play, loading screen hidden"), std::string::npos) << player.output();
    const auto start = spotOf(PlayerProcess::readPng(folder / "drive-5.png"), red);
    const auto end = spotOf(PlayerProcess::readPng(folder / "drive.png"), red);
    ASSERT_TRUE(start && end) << "no red car in a capture";
    // The car starts on the left of the near straight and drives to the right along it.
    EXPECT_LT(start->x, 500);
    EXPECT_GT(end->x, start->x + 350) << "the car's middle column " << start->x << " then " << end->x;
}

TEST_F(VehicleAndRoomGames, EachOfTwoPlayersSeesTheOthersPieceMove)
{
    net::test::TestServer server;
    TORVANE_REQUIRE_PEER(server, "the loopback room server");
    const fs::path game = folder / "two-players";
    ASSERT_EQ(PlayerProcess::pack(fs::path(TORVANE_EXAMPLES) / "two-players" / "project.xml", game), "");
    // Both have joined and see each other by frame 180; each moves its piece from frame 190 to
    // 240. The second player stays longer, but at the end each sees the other leave: frame 270
    // shows them both.
    const std::string host = "TORVANE_MULTIPLAYER_HOST=127.0.0.1:" + std::to_string(server.port());
    PlayerProcess ada(playCommand(game, timeline("two-players", "play.txt", "180 capture\n270 capture\n", "ada"), "ada"), host);
    PlayerProcess bob(playCommand(game, timeline("two-players", "play-2.txt", "180 capture\n270 capture\n", "bob"), "bob"), host);
    ASSERT_EQ(ada.wait(), 0) << ada.output();
    ASSERT_EQ(bob.wait(), 0) << bob.output();

    // Each player's own piece is blue, the other player's copy red; Ada goes right, Bob left.
    const struct {
        const char* who;
        double ownWay;  // +1: the own piece goes right; the other's copy goes the other way
    } views[] = {{"ada", +1}, {"bob", -1}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.who);
        const Picture before = PlayerProcess::readPng(folder / (std::string(view.who) + "-180.png"));
        const Picture after = PlayerProcess::readPng(folder / (std::string(view.who) + "-270.png"));
        const auto otherBefore = spotOf(before, red), otherAfter = spotOf(after, red);
        const auto ownAfter = spotOf(after, blue);
        ASSERT_TRUE(otherBefore) << "the other player's piece is not there at frame 180";
        ASSERT_TRUE(otherAfter && ownAfter) << "a piece is missing at frame 270";
        // Both pieces start in the middle; the other's copy moved its own way, opposite to ours.
        EXPECT_NEAR(otherBefore->x, 640, 60);
        EXPECT_LT((otherAfter->x - otherBefore->x) * view.ownWay, -120)
            << "the other's piece went from column " << otherBefore->x << " to " << otherAfter->x;
        EXPECT_GT((ownAfter->x - 640) * view.ownWay, 120) << "the own piece is at column " << ownAfter->x;
    }
}

}  // namespace
}  // namespace torvane::e2e
