// The sample games played by the built player with an input timeline (`--input`), as a person
// plays them: taps, a held joystick, a round button, typing and a dialog's Ok, each checked on
// the frame the player itself captures.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/raster/Picture.hpp"
#include "platform/raster/PictureCodec.hpp"

namespace fs = std::filesystem;
using torvane::raster::Picture;
using torvane::raster::PictureCodec;
using torvane::raster::Rgba;

namespace {

struct InputTimelineGames : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("torvane-input-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string run(const std::string& command, int& status)
    {
        FILE* pipe = popen(("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + command + " 2>&1").c_str(), "r");
        std::string output;
        char chunk[512];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
        const int raw = pclose(pipe);
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return output;
    }

    // Packs the sample (a folder of the examples, or one made by the test), plays it with the
    // timeline until its `quit` and answers the last frame.
    Picture play(const std::string& sample, const std::string& timeline, const std::string& tag)
    {
        const fs::path game = folder / sample;
        if (!fs::exists(game / "bin.dat")) {
            const fs::path source = fs::exists(folder / (sample + "-project")) ? folder / (sample + "-project")
                                                                               : fs::path(TORVANE_EXAMPLES) / sample;
            int status = 0;
            const std::string out = run(std::string("'") + TORVANE_PACK + "' '" + (source / "project.xml").string() +
                                            "' -o '" + game.string() + "'",
                                        status);
            EXPECT_EQ(status, 0) << out;
        }
        const fs::path png = folder / (tag + ".png");
        std::ofstream(folder / (tag + ".txt")) << timeline;
        // The frame limit only guards against a run that never reaches play.
        int status = 0;
        const std::string out =
            run(std::string("'") + TORVANE_PLAYER + "' --headless --frames 2000 --capture '" + png.string() +
                    "' --input '" + (folder / (tag + ".txt")).string() + "' '" + game.string() + "'",
                status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("loading screen hidden"), std::string::npos) << out;
        std::ifstream in(png, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.empty() ? Picture() : PictureCodec::decodePng(bytes);
    }
};

bool crate(Rgba p) { return p.r > 150 && p.g > 90 && p.g < 170 && p.b < 110; }
bool marble(Rgba p) { return p.b > 150 && p.r < 130 && p.b > p.r + 60; }

// The first row from the top of the column range that holds a pixel of `what`.
std::optional<int> topOf(const Picture& picture, int x0, int x1, const std::function<bool(Rgba)>& what)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = x0; x < x1; x += 2)
            if (what(picture.pixel(x, y))) return y;
    return std::nullopt;
}

// The mean column of the pixels of `what` in the band of rows.
std::optional<double> middleOf(const Picture& picture, int y0, int y1, const std::function<bool(Rgba)>& what)
{
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            if (what(picture.pixel(x, y))) {
                sum += x;
                ++count;
            }
    return count > 20 ? std::optional(sum / count) : std::nullopt;
}

// The share of the pixels of the box (x0, y0) to (x1, y1) that are `what`.
double share(const Picture& picture, int x0, int y0, int x1, int y1, const std::function<bool(Rgba)>& what)
{
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) hits += what(picture.pixel(x, y));
    return all ? double(hits) / all : 0.0;
}

// How many rows the top of `what` (in the middle columns) stands higher with the input than
// without it, `quit` frames into play.
int risesBy(InputTimelineGames& games, const std::string& sample, const std::string& input, int quit,
            const std::function<bool(Rgba)>& what)
{
    const std::string end = std::to_string(quit) + " quit\n";
    const auto rest = topOf(games.play(sample, end, "still"), 560, 720, what);
    const auto moved = topOf(games.play(sample, input + end, "moved"), 560, 720, what);
    EXPECT_TRUE(rest && moved);
    return rest && moved ? *rest - *moved : 0;
}

TEST_F(InputTimelineGames, ATapOnTheCrateMakesItHop)
{
    // The crate has landed by frame 60.
    EXPECT_GT(risesBy(*this, "hello-cube", "60 touch down 0 640 340\n62 touch up 0 640 340\n", 80, crate), 30);
}

TEST_F(InputTimelineGames, ATapThroughAFullScreenHudStillMakesTheCrateHop)
{
    // hello-cube under an invisible rectangle over the whole overlay: the overlay takes no touch
    // away from the 3D view.
    const fs::path project = folder / "hud-project";
    fs::copy(fs::path(TORVANE_EXAMPLES) / "hello-cube", project, fs::copy_options::recursive);
    std::ifstream in(project / "project.xml");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.replace(
        text.find("</Plintor>"), 10,
        "<Rectangle name=\"hud\" x=\"0\" y=\"0\" rectWidth=\"1280\" rectHeight=\"720\" alpha=\"0\"/></Plintor>");
    std::ofstream(project / "project.xml") << text;
    EXPECT_GT(risesBy(*this, "hud", "60 touch down 0 640 340\n62 touch up 0 640 340\n", 80, crate), 30);
}

TEST_F(InputTimelineGames, TheRoundButtonOfSpaceMakesTheMarbleHop)
{
    // The automatic controls put the button of the game's Space key at (1180, 550). Held, as
    // the game's Space key waits a second between hops.
    EXPECT_GT(risesBy(*this, "marbles", "10 touch down 1 1180 550\n", 50, marble), 15);
}

TEST_F(InputTimelineGames, AJoystickHeldToTheRightRollsTheMarbleRight)
{
    const Picture still = play("marbles", "90 quit\n", "still");
    const Picture steered = play(
        "marbles", "10 touch down 3 135 585\n12 touch move 3 175 585\n14 touch move 3 215 585\n90 quit\n", "steered");
    const auto from = middleOf(still, 480, 640, marble), to = middleOf(steered, 480, 640, marble);
    ASSERT_TRUE(from && to);
    EXPECT_GT(*to, *from + 150) << "the marble's middle column stays at " << *to << " from " << *from;
}

TEST_F(InputTimelineGames, TypingIntoTheTextBoxShowsTheText)
{
    // The text box of the menu spans (40, 120) to (440, 180); the dialog is closed first, so
    // nothing stands over the box.
    const std::string closeDialog = "10 touch down 0 360 554\n12 touch up 0 360 554\n";
    const std::string focus = "20 touch down 0 100 150\n22 touch up 0 100 150\n";
    const Picture empty = play("menu", closeDialog + focus + "40 quit\n", "empty");
    const Picture typed = play("menu", closeDialog + focus + "30 text Ada\n40 quit\n", "typed");
    const auto light = [](const Picture& p) {
        int count = 0;
        for (int y = 125; y < 175; ++y)
            for (int x = 45; x < 300; ++x) count += p.pixel(x, y).r > 160 && p.pixel(x, y).g > 160;
        return count;
    };
    EXPECT_EQ(light(empty), 0);
    EXPECT_GT(light(typed), 40);
}

TEST_F(InputTimelineGames, OkClosesTheDialog)
{
    const Picture open = play("menu", "60 quit\n", "open");
    const Picture closed = play("menu", "10 touch down 0 360 554\n12 touch up 0 360 554\n60 quit\n", "closed");
    // The dialog's panel is 0x13171A; without it the dark blue of the stage shows.
    const Rgba panel = open.pixel(640, 400), behind = closed.pixel(640, 400);
    EXPECT_EQ(panel, (Rgba{0x13, 0x17, 0x1A, 255})) << int(panel.r) << "," << int(panel.g) << "," << int(panel.b);
    EXPECT_EQ(behind.r, 0);
    EXPECT_EQ(behind.g, 0);
    EXPECT_EQ(behind.b, 0x33);
}

}  // namespace

namespace {

TEST_F(InputTimelineGames, TheLampLightsTheFloorBlueAndTheSunWarmsTheRest)
{
    const Picture lit = play("lights", "30 quit\n", "lit");
    const Rgba lamp = lit.pixel(400, 560), sun = lit.pixel(1100, 500);
    EXPECT_GT(lamp.b, lamp.r + 10) << int(lamp.r) << "," << int(lamp.g) << "," << int(lamp.b);
    EXPECT_GT(sun.r, sun.b + 40) << int(sun.r) << "," << int(sun.g) << "," << int(sun.b);
}

TEST_F(InputTimelineGames, TheIslandShowsItsSkyAboveItsSea)
{
    const Picture view = play("island", "30 quit\n", "view");
    const Rgba sky = view.pixel(640, 40), sea = view.pixel(640, 600);
    EXPECT_GT(sky.b, 200) << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
    EXPECT_GT(sky.r, 120);
    EXPECT_GT(sea.b, sea.r + 80) << int(sea.r) << "," << int(sea.g) << "," << int(sea.b);
    EXPECT_LT(sea.r, 80);
}

TEST_F(InputTimelineGames, TheIslandsTerrainRisesOutOfTheSeaWithItsGrassRockAndSand)
{
    // The terrain's blend map lays sand on the shore, grass on the slopes and rock on the top;
    // without the terrain the sea's blue fills these places.
    const Picture view = play("island", "30 quit\n", "view");
    const auto grass = [](Rgba p) { return p.g > p.b + 40 && p.g >= p.r; };
    const auto rock = [](Rgba p) { return p.r > 70 && std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12; };
    const auto sand = [](Rgba p) { return p.r > 150 && p.r > p.b + 40; };
    EXPECT_GT(share(view, 480, 380, 800, 460, grass), 0.8);
    EXPECT_GT(share(view, 610, 270, 670, 300, rock), 0.8);
    EXPECT_GT(share(view, 600, 496, 680, 502, sand), 0.8);
    EXPECT_LT(share(view, 100, 380, 300, 460, grass), 0.01) << "the sea beside the island";
}

TEST_F(InputTimelineGames, TheLightsFarShapesFadeIntoTheFogAndTheNearOnesCastShadows)
{
    const Picture lit = play("lights", "30 quit\n", "lit");
    // The cone stands 3000 away, past the haze's far distance: it shows the haze's colour only.
    const Rgba cone = lit.pixel(558, 150);
    EXPECT_NEAR(cone.r, 0x20, 4) << int(cone.r) << "," << int(cone.g) << "," << int(cone.b);
    EXPECT_NEAR(cone.g, 0x28, 4);
    EXPECT_NEAR(cone.b, 0x38, 4);
    // The ball, near, keeps its paint.
    const Rgba ball = lit.pixel(640, 270);
    EXPECT_GT(ball.r, ball.g + 80) << int(ball.r) << "," << int(ball.g) << "," << int(ball.b);
    // The sun throws the ball's and the box's shadows to their right onto the floor, which is
    // lit beside them.
    const auto dark = [](Rgba p) { return p.r + p.g + p.b < 200; };
    EXPECT_GT(share(lit, 686, 316, 702, 324, dark), 0.8) << "the ball's shadow";
    EXPECT_LT(share(lit, 720, 316, 760, 324, dark), 0.01) << "the floor beside it";
    EXPECT_GT(share(lit, 490, 374, 510, 386, [](Rgba p) { return p.r < 90; }), 0.8) << "the box's shadow";
    EXPECT_GT(share(lit, 555, 374, 575, 386, [](Rgba p) { return p.r > 140; }), 0.8) << "the floor beside it";
}

TEST_F(InputTimelineGames, TheLoadedModelSwaysOnItsAnimationFromOneSideToTheOther)
{
    // The animation leans the cube's top one way for the first second and the other way for
    // the next: its top edge stands higher on the left, then on the right.
    const auto cube = [](Rgba p) {
        return (p.r > 150 && p.g > 110 && p.b < 110) || (p.b > 140 && p.b > p.r + 50 && p.g > 70);
    };
    const auto lean = [&](const Picture& view) {
        const auto left = topOf(view, 560, 580, cube), right = topOf(view, 740, 760, cube);
        EXPECT_TRUE(left && right) << "the cube is not where the camera looks";
        return left && right ? *right - *left : 0;
    };
    const int first = lean(play("model", "30 quit\n", "first")), second = lean(play("model", "90 quit\n", "second"));
    EXPECT_GT(first, 15) << "rows the right top stands lower than the left";
    EXPECT_LT(second, -15);
}

TEST_F(InputTimelineGames, ATimelinePlaysToTheSameFrameEveryTimeHoweverBusyTheMachineIs)
{
    // Each headless frame is one frame's time for the game, so the swaying model stands at the
    // same place at frame 75 of every run, whatever else the machine does meanwhile.
    const Picture once = play("model", "75 quit\n", "once"), again = play("model", "75 quit\n", "again");
    ASSERT_EQ(once.width(), again.width());
    ASSERT_EQ(once.height(), again.height());
    int differ = 0;
    for (int y = 0; y < once.height(); ++y)
        for (int x = 0; x < once.width(); ++x) differ += !(once.pixel(x, y) == again.pixel(x, y));
    EXPECT_EQ(differ, 0) << "pixels that differ between two runs of one timeline";
}

TEST(SampleFolders, EverySampleHasATimelineACaptureAndItsSectionInTheExamplesReadme)
{
    std::ifstream in(fs::path(TORVANE_EXAMPLES) / "README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int samples = 0;
    for (const auto& entry : fs::directory_iterator(TORVANE_EXAMPLES)) {
        if (!fs::exists(entry.path() / "project.xml")) continue;
        ++samples;
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(fs::exists(entry.path() / "play.txt")) << name;
        EXPECT_TRUE(fs::exists(entry.path() / "capture.png")) << name;
        EXPECT_NE(readme.find("## " + name + "\n"), std::string::npos) << name;
        EXPECT_NE(readme.find("](" + name + "/capture.png)"), std::string::npos) << name;
    }
    EXPECT_GE(samples, 4);
}

}  // namespace
