#pragma once

#include "script/CodeRunner.hpp"

namespace torvane {

// The player's loading screen as the shell and the block runner drive it: the bar's `percent`
// stays within 0.05..1 and only rises, except that `Show` on a hidden screen sets the given
// value.
class LoadingScreen : public CodeRunner::LoadingScreen {
public:
    virtual bool visible() const = 0;
};

}  // namespace torvane
