// The samples "track" (a car on a track) and "two-players" (a game for two over the loopback
// room server), played by the built player with their own input timelines, as a person plays
// them, and checked on the frames the player itself captures.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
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
    fs::path timeline(const std::string& sample, const std::string& file, const std::string& extra,
                      const std::string& tag)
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
    // Each joins by frame 100 or so and moves its piece from frame 200 to 260. The two count
    // their frames apart, and on a busy machine one runs a second or more ahead of the other:
    // frames every 20 show what each saw, whenever the other moved.
    std::string captures;
    for (int frame = 40; frame <= 440; frame += 20) captures += std::to_string(frame) + " capture\n";
    const std::string host = "TORVANE_MULTIPLAYER_HOST=127.0.0.1:" + std::to_string(server.port());
    PlayerProcess ada(playCommand(game, timeline("two-players", "play.txt", captures, "ada"), "ada"), host);
    PlayerProcess bob(playCommand(game, timeline("two-players", "play-2.txt", captures, "bob"), "bob"), host);
    ASSERT_EQ(ada.wait(), 0) << ada.output();
    ASSERT_EQ(bob.wait(), 0) << bob.output();

    // Each player's own piece is a blue ball, the other player's copy a red disc; both start in
    // the middle, Ada goes right, Bob left.
    const struct {
        const char* who;
        double ownWay;  // +1: the own piece goes right, the other's copy left
    } views[] = {{"ada", +1}, {"bob", -1}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.who);
        std::optional<int> atStart;  // the first frame that shows the other's copy in the middle
        std::optional<int> gone;     // a later one that shows it gone its own way
        bool ownMoved = false;
        std::string seen;
        for (int frame = 40; frame <= 440; frame += 20) {
            const Picture picture =
                PlayerProcess::readPng(folder / (std::string(view.who) + "-" + std::to_string(frame) + ".png"));
            const auto other = spotOf(picture, red), own = spotOf(picture, blue);
            if (other) seen += " " + std::to_string(frame) + ":" + std::to_string(int(other->x));
            if (other && !atStart && std::abs(other->x - 640) < 40) atStart = frame;
            if (other && atStart && (other->x - 640) * view.ownWay < -150) gone = gone.value_or(frame);
            if (own && (own->x - 640) * view.ownWay > 150) ownMoved = true;
        }
        EXPECT_TRUE(atStart) << "the other player's piece never showed in the middle; its columns by frame:" << seen;
        EXPECT_TRUE(gone) << "the other player's piece never went its way; its columns by frame:" << seen;
        EXPECT_TRUE(ownMoved) << "the own piece never went its way";
    }
}

}  // namespace
}  // namespace torvane::e2e
