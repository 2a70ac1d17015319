/*
 * Starts from the default limits and overrides each one whose environment variable holds a valid
 * number.
 */
#include "platform/app/Limits.hpp"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <spdlog/spdlog.h>

namespace torvane::app {

namespace {

// Reads a whole number with an optional K, M or G: "8M" gives 8 << 20 = 8388608. Empty text, a
// sign, a space, a lone suffix or a result too large for the type gives no value.
std::optional<std::uintmax_t> bytesOf(std::string_view text)
{
    int shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K': shift = 10; break;
        case 'M': shift = 20; break;
        case 'G': shift = 30; break;
        default: break;
        }
    }
    if (shift != 0) text.remove_suffix(1);
    std::uintmax_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Comparing with the shifted maximum finds an overflow before the shift can lose bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number > (UINTMAX_MAX >> shift))
        return std::nullopt;
    return number << shift;
}

void apply(const char* name, std::uintmax_t& setting)
{
    const char* text = std::getenv(name);
    if (!text) return;
    if (const auto bytes = bytesOf(text)) {
        setting = *bytes;
    } else {
        spdlog::warn("{}=\"{}\" is no size in bytes; {} kept", name, text, setting);
    }
}

}  // namespace

Limits Limits::fromEnvironment()
{
    Limits limits;
    apply("TORVANE_PICTURE_BUDGET", limits.pictureBytes);
    apply("TORVANE_GAME_FILE_MAX", limits.gameFileBytes);
    apply("TORVANE_RTMP_SEND_QUEUE", limits.rtmpSendQueueBytes);
    // The same parser serves milliseconds, so "2K" here means 2048 ms.
    apply("TORVANE_JOIN_TIMEOUT_MS", limits.joinTimeoutMs);
    return limits;
}

}  // namespace torvane::app
