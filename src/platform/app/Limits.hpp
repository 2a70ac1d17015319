#pragma once

#include <cstdint>

#include "platform/app/GameFile.hpp"

namespace torvane::app {

// What a game may take of the machine, each a deployment setting with its default. A game comes
// from outside: without these a few small files could ask for gigabytes.
struct Limits {
    // Decoded pictures together (TORVANE_PICTURE_BUDGET).
    std::uintmax_t pictureBytes = std::uintmax_t{1} << 30;
    // One file of the game folder (TORVANE_GAME_FILE_MAX).
    std::uintmax_t gameFileBytes = GameFile::kDefaultMaxBytes;
    // What may wait to be sent to the room server before it counts as not reading
    // (TORVANE_RTMP_SEND_QUEUE).
    std::uintmax_t rtmpSendQueueBytes = std::uintmax_t{8} << 20;
    // How long a join waits for the room's first synchronisation, in ms (TORVANE_JOIN_TIMEOUT_MS).
    std::uintmax_t joinTimeoutMs = 15000;

    // The defaults with the environment's settings applied: a whole number of bytes, or of
    // KiB, MiB or GiB with the suffix "K", "M" or "G". A value that reads as neither is traced
    // and the default kept.
    static Limits fromEnvironment();
};

}  // namespace torvane::app
