#pragma once

#include "overlay/OverlayIcons.hpp"

namespace torvane {

// The shell's dialogs draw the same icons as the engine's.
class Icons : public OverlayIcons {};

}  // namespace torvane
