#include "platform/js/HeapMeter.hpp"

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

// Each block starts with its size, in a slot that keeps the block's own alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::size_t& sizeOf(void* block) { return *static_cast<std::size_t*>(block); }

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
    if (size > SIZE_MAX - kHeader || !meter->admits(size)) {
        meter->refused(size);
        return nullptr;
    }
    void* block = std::malloc(kHeader + size);
    if (!block) return nullptr;
    sizeOf(block) = size;
    meter->bytes_ += size;
    meter->peak_ = std::max(meter->peak_, meter->bytes_);
    return static_cast<char*>(block) + kHeader;
}

void* HeapMeter::realloc(void* udata, void* ptr, std::size_t size)
{
    auto* meter = static_cast<HeapMeter*>(udata);
    if (!ptr) return alloc(udata, size);
    if (size == 0) {
        free(udata, ptr);
        return nullptr;
    }
    void* block = static_cast<char*>(ptr) - kHeader;
    const std::size_t old = sizeOf(block);
    if (size > old && (size > SIZE_MAX - kHeader || !meter->admits(size - old))) {
        meter->refused(size);
        return nullptr;
    }
    void* moved = std::realloc(block, kHeader + size);
    if (!moved) return nullptr;
    sizeOf(moved) = size;
    meter->bytes_ = meter->bytes_ - old + size;
    meter->peak_ = std::max(meter->peak_, meter->bytes_);
    return static_cast<char*>(moved) + kHeader;
}

void HeapMeter::free(void* udata, void* ptr)
{
    if (!ptr) return;
    auto* meter = static_cast<HeapMeter*>(udata);
    void* block = static_cast<char*>(ptr) - kHeader;
    meter->bytes_ -= sizeOf(block);
    std::free(block);
}

}  // namespace torvane::js
