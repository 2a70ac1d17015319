#include "platform/js/HeapMeter.hpp"

#include <malloc.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <ctime>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

extern "C" int torvane_js_call_expired(void* udata)
{
    return static_cast<torvane::js::HeapMeter*>(udata)->expired() ? 1 : 0;
}

namespace torvane::js {

namespace {

// What a block holds, read from the allocator: no size is stored beside it, so script objects
// lie as close together as the allocator puts them, which is what a frame calling thousands of
// handlers walks through.
std::size_t sizeOf(void* block) { return malloc_usable_size(block); }

// The most an allocator may give past the size asked for: a page for a block of its own
// mapping, a quarter for the largest size classes. Admitting that much keeps the count within
// the limit.
constexpr std::size_t kMostAsked = SIZE_MAX / 2;
std::size_t padded(std::size_t size) { return size + size / 4 + 4096; }

}  // namespace

HeapMeter::HeapMeter(HeapLimits limits)
    : limits_(std::move(limits)), slack_(std::max<std::size_t>(limits_.memoryLimit / 8, 4 * HeapLimits::MiB))
{}

double HeapMeter::now() const
{
    if (limits_.clock) return limits_.clock();
    // Every call into script starts here: the coarse clock (a few milliseconds fine, against
    // limits of seconds) is read without timing the processor.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

int HeapMeter::enterCall()
{
    if (depth_++ == 0) {
        start_ = now();
        expired_ = false;
        warned_ = false;
    }
    return std::exchange(native_, 0);
}

bool HeapMeter::leaveCall(int entered)
{
    native_ = entered;
    return --depth_ == 0 && std::exchange(expired_, false);
}

bool HeapMeter::expired()
{
    if (depth_ == 0) return false;
    if (!expired_ && now() - start_ > limits_.callTimeLimitMs) expired_ = true;
    return expired_;
}

bool HeapMeter::admits(std::size_t more) const
{
    // Script, running in a protected call, meets the limit; the engine's own code gets slack.
    const std::size_t limit = depth_ > 0 && native_ == 0 ? limits_.memoryLimit : limits_.memoryLimit + slack_;
    return more <= limit && bytes_ <= limit - more;
}

void HeapMeter::refused(std::size_t size)
{
    ++refusals_;
    if (!std::exchange(warned_, true)) {
        spdlog::warn("script heap: {} bytes refused, it holds {} of its {}", size, bytes_, limits_.memoryLimit);
    }
}

void* HeapMeter::alloc(void* udata, std::size_t size)
{
    auto* meter = static_cast<HeapMeter*>(udata);
    if (size > kMostAsked || !meter->admits(padded(size))) {
        meter->refused(size);
        return nullptr;
    }
    void* block = std::malloc(size);
    if (!block) return nullptr;
    meter->bytes_ += sizeOf(block);
    meter->peak_ = std::max(meter->peak_, meter->bytes_);
    return block;
}

void* HeapMeter::realloc(void* udata, void* ptr, std::size_t size)
{
    auto* meter = static_cast<HeapMeter*>(udata);
    if (!ptr) return alloc(udata, size);
    if (size == 0) {
        free(udata, ptr);
        return nullptr;
    }
    const std::size_t old = sizeOf(ptr);
    if (size > old && (size > kMostAsked || !meter->admits(padded(size) - old))) {
        meter->refused(size);
        return nullptr;
    }
    void* moved = std::realloc(ptr, size);
    if (!moved) return nullptr;
    meter->bytes_ = meter->bytes_ - old + sizeOf(moved);
    meter->peak_ = std::max(meter->peak_, meter->bytes_);
    return moved;
}

void HeapMeter::free(void* udata, void* ptr)
{
    if (!ptr) return;
    auto* meter = static_cast<HeapMeter*>(udata);
    meter->bytes_ -= sizeOf(ptr);
    std::free(ptr);
}

}  // namespace torvane::js
