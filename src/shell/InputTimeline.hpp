#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/InputEvents.hpp"

namespace torvane {

// A timeline of input for a run without a person at the keys (`torvane-player --input FILE`):
// touches, the mouse, keys by the key table's names, typed text, tilt samples and the back
// key, each at a frame number. The player hands each frame's events to the stage's input, the
// road the device's own events take. One event per line:
//
//     FRAME touch down|move|up|cancel FINGER X Y    finger id, stage pixels
//     FRAME mouse down|up|move X Y                  the primary button
//     FRAME key down|up NAME                        Left, Space, A, Enter, Esc ... or a key code
//     FRAME text TEXT                               typed text, the rest of the line
//     FRAME tilt X Y Z                              an accelerometer sample in m/s^2
//     FRAME back                                    the device back key
//     FRAME capture                                 this frame also goes to a picture
//     FRAME quit                                    the run ends with this frame
//
// Frame 1 is the first frame of play, once the loading screen has gone; frames are the player's
// (60 a second by default). Empty lines and those starting with `#` are skipped.
class InputTimeline {
public:
    // "FILE:LINE: what is wrong".
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Entry {
        long frame = 0;
        app::InputEvent event;
    };

    // `name` names the text in errors.
    static InputTimeline parse(std::string_view text, const std::string& name);
    static InputTimeline load(const std::filesystem::path& path);

    // The events of that frame, in the order of the file.
    std::vector<app::InputEvent> at(long frame) const;
    const std::vector<Entry>& entries() const { return entries_; }
    // The earliest `quit`, if any.
    std::optional<long> quitFrame() const { return quitFrame_; }
    // The frames of the `capture` lines, in order, each once.
    const std::vector<long>& captureFrames() const { return captureFrames_; }
    bool capturesAt(long frame) const;

private:
    std::vector<Entry> entries_;  // by frame, file order within a frame
    std::optional<long> quitFrame_;
    std::vector<long> captureFrames_;
};

}  // namespace torvane
