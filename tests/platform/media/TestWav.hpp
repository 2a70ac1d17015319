/*
 * Writes a 44-byte WAV header and then little-endian samples by hand, so a sound file can be had
 * without any media library.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace torvane::testing {

// A mono 16-bit PCM WAV file of a sine tone, made in memory.
inline std::vector<std::uint8_t> makeWav(double seconds, int rate = 22050, double hz = 440)
{
    // A fraction of a sample is dropped: 0.5 seconds at 22050 Hz gives 11025 samples, or 22050
    // data bytes.
    const std::uint32_t samples = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataBytes = samples * 2;
    std::vector<std::uint8_t> out;
    auto text = [&](const char* s) {
        // Chunk names are exactly four bytes, hence the trailing space in "fmt ".
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(s[i]));
    };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    text("RIFF");
    // The RIFF size leaves out the 8 bytes up to and including itself, so 36 of the 44 header
    // bytes count.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * hz * i / rate));
        u16(static_cast<std::uint16_t>(v));
    }
    return out;
}

}  // namespace torvane::testing
