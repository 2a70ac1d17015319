/*
 * Builds a random guid by taking hexadecimal digits, four bits at a time, from a per-thread
 * generator, so threads need no lock. All 32 digits are random; no version or variant digits are
 * set.
 */
#include "platform/codec/Guid.hpp"

#include <random>

namespace torvane::codec {

std::string Guid::create()
{
    // One generator per thread, seeded once from the system's entropy.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    std::uint64_t bits = generator();
    int left = 16;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
        // One 64-bit draw holds 16 digits, so a guid takes two draws, the second just before digit
        // 16.
        if (left == 0) {
            bits = generator();
            left = 16;
        }
        out += kDigits[bits & 15];
        bits >>= 4;
        --left;
    }
    return out;
}

}  // namespace torvane::codec
