/*
 * Turns the text of TORVANE_LOG into an spdlog level and applies it, with the line pattern, to the
 * default logger.
 */
#include "platform/app/Log.hpp"

#include <cstdlib>
#include <mutex>

#include <spdlog/spdlog.h>

namespace torvane::app {

std::optional<spdlog::level::level_enum> Log::parseLevel(std::string_view text)
{
    // spdlog's from_str also takes short forms such as "err".
    const auto level = spdlog::level::from_str(std::string(text));
    // from_str answers "off" for anything it does not know; only a real "off" means off.
    if (level == spdlog::level::off && text != "off") return std::nullopt;
    return level;
}

void Log::setup()
{
    static std::once_flag once;
    // Later calls, from any thread, change nothing, so the variable is read once per process.
    std::call_once(once, [] {
        spdlog::level::level_enum level = spdlog::level::info;
        if (const char* env = std::getenv("TORVANE_LOG")) {
            if (auto parsed = parseLevel(env)) {
                level = *parsed;
            } else {
                spdlog::warn("TORVANE_LOG: unknown level \"{}\", using info", env);
            }
        }
        spdlog::set_level(level);
        spdlog::set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    });
}

}  // namespace torvane::app
