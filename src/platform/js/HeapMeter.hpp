#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/js/HeapLimits.hpp"

namespace torvane::js {

// Keeps one script heap within its limits. It is the heap's allocator, counting every byte the
// heap holds, and the executor's time-out check, timing each call into script from its
// outermost entry. Native code called from script (and code outside any call) may go a little
// past the memory limit, since the engine cannot take a failed allocation there; script alone
// meets the limit itself.
class HeapMeter {
public:
    explicit HeapMeter(HeapLimits limits);
    HeapMeter(const HeapMeter&) = delete;
    HeapMeter& operator=(const HeapMeter&) = delete;

    // Duktape's allocation functions; `udata` is the meter.
    static void* alloc(void* udata, std::size_t size);
    static void* realloc(void* udata, void* ptr, std::size_t size);
    static void free(void* udata, void* ptr);

    // A protected call into script begins; nested calls share the outermost one's start. The
    // answer goes back to leaveCall.
    int enterCall();
    // It ended; true when it was the outermost one and it ran out of time.
    bool leaveCall(int entered);
    // Native code called from script runs between these two.
    void enterNative() { ++native_; }
    void leaveNative() { --native_; }
    // The executor's question: must the running call stop? Once it says yes it says yes until
    // the outermost call has unwound.
    bool expired();

    const HeapLimits& limits() const { return limits_; }
    std::size_t bytes() const { return bytes_; }
    std::size_t peakBytes() const { return peak_; }
    // Allocations refused since the heap was made.
    std::uint64_t refusals() const { return refusals_; }

private:
    double now() const;
    bool admits(std::size_t more) const;
    void refused(std::size_t size);

    HeapLimits limits_;
    std::size_t slack_;  // what native code may take past the limit
    std::size_t bytes_ = 0;
    std::size_t peak_ = 0;
    std::uint64_t refusals_ = 0;
    int depth_ = 0;
    int native_ = 0;  // native frames since the innermost protected entry
    double start_ = 0;
    bool expired_ = false;
    bool warned_ = false;
};

}  // namespace torvane::js
