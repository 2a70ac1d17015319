#pragma once

#include <optional>
#include <string_view>

#include <spdlog/common.h>

namespace torvane::app {

// The trace log: spdlog's default logger, set up once at start. The level comes from the
// TORVANE_LOG environment variable ("trace", "debug", "info", "warn", "error", "off"); info
// when unset or unknown.
class Log {
public:
    static void setup();
    static std::optional<spdlog::level::level_enum> parseLevel(std::string_view text);
};

}  // namespace torvane::app
