/*
 * Turns a text script of input, one event per line as frame, kind and arguments, into events that
 * can be looked up by frame. Parsing splits a line into words, sets quit and capture lines aside,
 * and builds an input event from the rest. The first bad line throws an error with its name and
 * line number, so no partial timeline is returned. Entries and capture frames are sorted at the
 * end of parsing, and the lookups by frame depend on that order.
 */
#include "shell/InputTimeline.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "engine/MyKeyboard.hpp"

namespace torvane {
namespace {

// Splits at any run of whitespace; a blank line gives an empty list.
std::vector<std::string> words(std::string_view line)
{
    std::istringstream in{std::string(line)};
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

template <class Number>
std::optional<Number> number(const std::string& text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word must be used up, so "12a" is refused rather than read as 12.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars accepts "inf" and "nan" for floating types, which are no usable coordinates.
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

// Gives access to a line's words by index, where 0 is the frame and 1 the kind, and puts the
// line's place in front of each error.
class LineReader {
public:
    LineReader(std::vector<std::string> words, std::string where) : words_(std::move(words)), where_(std::move(where))
    {}

    [[noreturn]] void fail(const std::string& what) const { throw InputTimeline::Error(where_ + ": " + what); }
    const std::string& word(std::size_t i, const char* what) const
    {
        if (i >= words_.size()) fail(std::string(what) + " is missing");
        return words_[i];
    }
    float coordinate(std::size_t i, const char* what) const
    {
        const auto value = number<float>(word(i, what));
        if (!value) fail(std::string(what) + " \"" + words_[i] + "\" is not a number");
        return *value;
    }
    // `count` is how many words the line may have, so the word at that index is the first surplus
    // one.
    void end(std::size_t count) const
    {
        if (words_.size() > count) fail("\"" + words_[count] + "\" is one word too many");
    }

private:
    std::vector<std::string> words_;
    std::string where_;
};

bool downOrUp(const LineReader& line, const std::string& phase)
{
    if (phase != "down" && phase != "up") line.fail("\"" + phase + "\" is neither down nor up");
    return phase == "down";
}

// `mouse` is where the mouse was last, for the relative part of a move.
app::InputEvent event(const LineReader& line, const std::string& kind, std::string_view rest, float (&mouse)[2])
{
    if (kind == "touch") {
        const std::string& phase = line.word(2, "the phase (down, move, up or cancel)");
        app::TouchEvent touch;
        if (phase == "down")
            touch.phase = app::TouchPhase::Down;
        else if (phase == "move")
            touch.phase = app::TouchPhase::Move;
        else if (phase == "up")
            touch.phase = app::TouchPhase::Up;
        else if (phase == "cancel")
            touch.phase = app::TouchPhase::Cancel;
        else
            line.fail("\"" + phase + "\" is no touch phase (down, move, up or cancel)");
        const auto finger = number<std::int64_t>(line.word(3, "the finger id"));
        if (!finger || *finger < 0)
            line.fail("the finger id \"" + line.word(3, "") + "\" is no whole number of 0 or more");
        touch.fingerId = *finger;
        touch.x = line.coordinate(4, "x");
        touch.y = line.coordinate(5, "y");
        line.end(6);
        return touch;
    }
    if (kind == "mouse") {
        const std::string& phase = line.word(2, "the phase (down, up or move)");
        const float x = line.coordinate(3, "x"), y = line.coordinate(4, "y");
        line.end(5);
        // Button lines update the position as well. After a down at 100 50, a move to 130 40
        // carries 30 and -10; the first mouse line measures from 0 0.
        const float dx = x - mouse[0], dy = y - mouse[1];
        mouse[0] = x;
        mouse[1] = y;
        if (phase == "move") return app::PointerMotionEvent{x, y, dx, dy};
        return app::PointerButtonEvent{app::PointerButton::Primary, downOrUp(line, phase), x, y};
    }
    if (kind == "key") {
        const bool down = downOrUp(line, line.word(2, "down or up"));
        const std::string& name = line.word(3, "the key's name");
        line.end(4);
        // Names are tried first, so a digit that names a key means that key, and only other
        // numbers are read as key codes.
        std::optional<int> code = MyKeyboard::code(name);
        if (!code) code = number<int>(name);
        if (!code || *code <= 0)
            line.fail("\"" + name + "\" names no key (Left, Space, A, Enter, Esc ... or a key code)");
        return app::KeyEvent{*code, down, false};
    }
    if (kind == "text") {
        if (rest.empty()) line.fail("the text is missing");
        return app::TextEvent{std::string(rest)};
    }
    if (kind == "tilt") {
        app::AccelerometerEvent tilt{line.coordinate(2, "x"), line.coordinate(3, "y"), line.coordinate(4, "z")};
        line.end(5);
        return tilt;
    }
    if (kind == "back") {
        line.end(2);
        return app::BackEvent{};
    }
    // fail never returns, so this path needs no result. Quit and capture do not get this far, as
    // parse handles them itself.
    line.fail("\"" + kind + "\" is no kind of input (touch, mouse, key, text, tilt, back, capture or quit)");
}

}  // namespace

InputTimeline InputTimeline::parse(std::string_view text, const std::string& name)
{
    InputTimeline timeline;
    int lineNumber = 0;
    float mouse[2] = {0, 0};
    std::istringstream in{std::string(text)};
    for (std::string raw; std::getline(in, raw);) {
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::vector<std::string> parts = words(raw);
        if (parts.empty() || parts.front().front() == '#') continue;
        const LineReader line(parts, name + ":" + std::to_string(lineNumber));
        const auto frame = number<long>(parts.front());
        if (!frame || *frame < 1) line.fail("the frame \"" + parts.front() + "\" is no whole number of 1 or more");
        const std::string& kind = line.word(1, "the kind of input");
        if (kind == "quit") {
            line.end(2);
            // The earliest quit wins in either order: lines for frames 300 and 120 give 120.
            timeline.quitFrame_ = std::min(*frame, timeline.quitFrame_.value_or(*frame));
            continue;
        }
        if (kind == "capture") {
            line.end(2);
            timeline.captureFrames_.push_back(*frame);
            continue;
        }
        // Typed text is the rest of the line after "text " as written.
        std::string_view rest;
        if (kind == "text") {
            // The frame word is a plain number, so the first "text" found is the kind. One
            // separator is skipped and further spaces belong to the text. For "12 text" the start
            // would be 8 in a string of 7, and the min keeps substr from throwing.
            const std::size_t at = raw.find("text") + 4;
            rest = std::string_view(raw).substr(std::min(raw.size(), at + 1));
        }
        // Events are built in file order, before sorting, so the relative part of a mouse move
        // counts from the mouse line above it, not from the earlier frame.
        timeline.entries_.push_back({*frame, event(line, kind, rest, mouse)});
    }
    // The stable sort keeps lines of one frame in file order, so a down written before an up is
    // delivered first.
    std::stable_sort(timeline.entries_.begin(), timeline.entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    std::vector<long>& captures = timeline.captureFrames_;
    std::sort(captures.begin(), captures.end());
    // unique only drops neighbours, hence the sort before it; two capture lines for one frame
    // count once.
    captures.erase(std::unique(captures.begin(), captures.end()), captures.end());
    return timeline;
}

InputTimeline InputTimeline::load(const std::filesystem::path& path)
{
    // Binary mode leaves line ends untouched; parse strips the carriage return itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(path.string() + ": cannot be read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text, path.string());
}

bool InputTimeline::capturesAt(long frame) const
{
    return std::binary_search(captureFrames_.begin(), captureFrames_.end(), frame);
}

std::vector<app::InputEvent> InputTimeline::at(long frame) const
{
    std::vector<app::InputEvent> events;
    // With entries at frames 3, 5, 5 and 9, frame 5 starts at the second entry and yields two
    // events. Frame 4 starts at the same entry but yields none, since its frame differs.
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), frame,
                                        [](const Entry& entry, long f) { return entry.frame < f; });
    for (auto it = first; it != entries_.end() && it->frame == frame; ++it) events.push_back(it->event);
    return events;
}

}  // namespace torvane
