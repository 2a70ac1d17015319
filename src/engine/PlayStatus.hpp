#pragma once

namespace torvane {

// Script-visible values of the four play states.
enum class PlayStatus { Stop = 0, Play = 1, Pause = 2, Running = 3 };

}  // namespace torvane
