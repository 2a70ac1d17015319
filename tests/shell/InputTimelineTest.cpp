/*
 * Checks how a text of timed input lines becomes a timeline that can be asked for the events of a
 * frame. One test parses a single text that mixes the kinds of input and reads it back through the
 * frame lookups, the quit frame and the capture list. The other feeds one faulty line at a time
 * and compares the whole error text. The tests share no state and touch the disk only to try a
 * missing path.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "shell/InputTimeline.hpp"

namespace torvane {
namespace {

TEST(InputTimeline, EachLineIsOneEventAtItsFrame)
{
    // The lines are deliberately out of order, and one ends in \r\n, so sorting, comments, blank
    // lines and both line endings are covered by one parse.
    const InputTimeline timeline = InputTimeline::parse(
        "# a comment\n"
        "\n"
        "5 touch down 2 640.5 360\n"
        "3 key down Left\r\n"
        "5 touch up 2 650 360\n"
        "7 key up 65\n"
        "8 text Ada Lovelace\n"
        "9 tilt 0 -9.8 0.5\n"
        "10 mouse move 100 50\n"
        "10 mouse down 110 60\n"
        "12 back\n"
        "40 quit\n"
        "30 quit\n"
        "20 capture\n"
        "6 capture\n"
        "20 capture\n",
        "t.txt");
    // Nine, because the two quit and three capture lines are kept apart from the input events.
    ASSERT_EQ(timeline.entries().size(), 9u);
    EXPECT_EQ(timeline.entries().front().frame, 3);
    // The name Left and a bare number such as 65 both end up as a key code.
    const auto key = std::get<app::KeyEvent>(timeline.at(3).at(0));
    EXPECT_EQ(key.keyCode, 37);
    EXPECT_TRUE(key.down);
    const auto five = timeline.at(5);
    ASSERT_EQ(five.size(), 2u);  // in the order of the file
    const auto down = std::get<app::TouchEvent>(five[0]);
    EXPECT_EQ(down.phase, app::TouchPhase::Down);
    EXPECT_EQ(down.fingerId, 2);
    EXPECT_FLOAT_EQ(down.x, 640.5f);
    EXPECT_EQ(std::get<app::TouchEvent>(five[1]).phase, app::TouchPhase::Up);
    EXPECT_EQ(std::get<app::KeyEvent>(timeline.at(7).at(0)).keyCode, 65);
    EXPECT_FALSE(std::get<app::KeyEvent>(timeline.at(7).at(0)).down);
    EXPECT_EQ(std::get<app::TextEvent>(timeline.at(8).at(0)).text, "Ada Lovelace");
    EXPECT_FLOAT_EQ(std::get<app::AccelerometerEvent>(timeline.at(9).at(0)).y, -9.8f);
    const auto ten = timeline.at(10);
    ASSERT_EQ(ten.size(), 2u);
    EXPECT_FLOAT_EQ(std::get<app::PointerMotionEvent>(ten[0]).dx, 100.0f);
    EXPECT_FLOAT_EQ(std::get<app::PointerButtonEvent>(ten[1]).x, 110.0f);
    EXPECT_TRUE(std::holds_alternative<app::BackEvent>(timeline.at(12).at(0)));
    // A frame without events yields an empty list, not an error.
    EXPECT_TRUE(timeline.at(4).empty());
    EXPECT_EQ(timeline.quitFrame(), 30);
    // Captures are no input; each frame is taken once.
    EXPECT_EQ(timeline.captureFrames(), (std::vector<long>{6, 20}));
    EXPECT_TRUE(timeline.capturesAt(20));
    EXPECT_FALSE(timeline.capturesAt(21));
}

TEST(InputTimeline, AMistakeNamesItsLine)
{
    // Each faulty line is parsed as the second one, after a valid "1 back", so t.txt:2 proves that
    // lines are counted from 1.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"0 back", "t.txt:2: the frame \"0\" is no whole number of 1 or more"},
        {"x back", "t.txt:2: the frame \"x\" is no whole number of 1 or more"},
        {"5", "t.txt:2: the kind of input is missing"},
        {"5 jump", "t.txt:2: \"jump\" is no kind of input (touch, mouse, key, text, tilt, back, capture or quit)"},
        {"5 touch press 0 1 2", "t.txt:2: \"press\" is no touch phase (down, move, up or cancel)"},
        {"5 touch down -1 1 2", "t.txt:2: the finger id \"-1\" is no whole number of 0 or more"},
        {"5 touch down 0 1", "t.txt:2: y is missing"},
        {"5 touch down 0 1 wide", "t.txt:2: y \"wide\" is not a number"},
        {"5 touch down 0 1 2 3", "t.txt:2: \"3\" is one word too many"},
        {"5 key down Lefty", "t.txt:2: \"Lefty\" names no key (Left, Space, A, Enter, Esc ... or a key code)"},
        {"5 key press A", "t.txt:2: \"press\" is neither down nor up"},
        {"5 text", "t.txt:2: the text is missing"},
        {"5 tilt 0 nan 0", "t.txt:2: y \"nan\" is not a number"},
        {"5 back now", "t.txt:2: \"now\" is one word too many"},
        {"5 capture here.png", "t.txt:2: \"here.png\" is one word too many"},
    };
    for (const auto& c : cases) {
        try {
            InputTimeline::parse(std::string("1 back\n") + c.line + "\n", "t.txt");
            // Reached only if the parse accepts the line; it records a failure and lets the
            // remaining cases run.
            ADD_FAILURE() << c.line;
        } catch (const InputTimeline::Error& error) {
            EXPECT_STREQ(error.what(), c.error) << c.line;
        }
    }
    // An unreadable file must raise the same error type as a bad line, so one handler covers both.
    EXPECT_THROW(InputTimeline::load("/nonexistent/timeline.txt"), InputTimeline::Error);
}

}  // namespace
}  // namespace torvane
