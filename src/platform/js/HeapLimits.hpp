#pragma once

#include <cstddef>
#include <functional>

namespace torvane::js {

// What one script heap may take; each is a player setting.
struct HeapLimits {
    static constexpr std::size_t MiB = std::size_t{1} << 20;

    // One call into script (a block, a handler, a timer, a tween callback) runs at most this
    // long, then it is stopped with a script error.
    double callTimeLimitMs = 10000;
    // Bytes the heap may hold; past them an allocation fails and the script gets its
    // out-of-memory error.
    std::size_t memoryLimit = 512 * MiB;
    // Milliseconds on a clock that never goes back: the time source of the call limit. Empty:
    // the steady clock.
    std::function<double()> clock;
};

}  // namespace torvane::js
