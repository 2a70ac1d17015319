/*
 * Exercises compression and inflation as a round trip, then inflation alone on a fixed stream,
 * under an output cap and on spoilt input. Repeatable generated data feeds the round trip and the
 * spoilt streams, and a refusal has to surface as DecodeError.
 */
#include "platform/codec/Zlib.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/codec/DecodeError.hpp"

using namespace torvane::codec;

namespace {

Bytes sample(std::size_t size)
{
    Bytes b(size);
    // The cast keeps the low byte, and the shifted term changes every 32 bytes, so the data varies
    // beyond a plain ramp: i = 32 gives 224 ^ 1 = 225.
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 5));
    return b;
}

}  // namespace

TEST(Zlib, CompressThenInflateGivesTheSameBytes)
{
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100000}}) {
        Bytes input = sample(size);
        Bytes packed = Zlib::compress(input);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0], 0x78) << "zlib header, not raw deflate";
        EXPECT_EQ(Zlib::inflate(packed), input) << size;
    }
}

TEST(Zlib, InflatesAKnownStream)
{
    // "hello" as written by zlib's own compress().
    Bytes stream{0x78, 0x9C, 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x07, 0x00, 0x06, 0x2C, 0x02, 0x15};
    Bytes out = Zlib::inflate(stream);
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
}

TEST(Zlib, InflateCapRefusesABombButAcceptsExactlyTheCap)
{
    Bytes zeros(1 << 20, 0);
    Bytes packed = Zlib::compress(zeros);
    EXPECT_EQ(Zlib::inflate(packed, zeros.size()).size(), zeros.size());
    try {
        // One byte under the true size must fail, while the call above shows that the limit itself
        // is still allowed.
        Zlib::inflate(packed, zeros.size() - 1);
        FAIL() << "no error past the cap";
    } catch (const DecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("exceeds the limit"), std::string::npos) << e.what();
    }
}

TEST(Zlib, DamagedTruncatedOrPaddedStreamsAreRefused)
{
    Bytes good = Zlib::compress(sample(5000));
    // Removes the four-byte checksum trailer and one more byte before it.
    Bytes truncated(good.begin(), good.end() - 5);
    Bytes badChecksum(good.begin(), good.end() - 1);
    badChecksum.push_back(static_cast<std::uint8_t>(good.back() ^ 0xFF));
    Bytes badHeader = good;
    badHeader[0] = 0x00;
    Bytes trailing = good;
    trailing.push_back(0);
    // Without the two header bytes this is bare deflate data, which inflate must not accept as
    // zlib.
    Bytes rawDeflate(good.begin() + 2, good.end());
    for (const Bytes* b : {&truncated, &badChecksum, &badHeader, &trailing, &rawDeflate}) {
        EXPECT_THROW(Zlib::inflate(*b), DecodeError);
    }
    EXPECT_THROW(Zlib::inflate(Bytes{}), DecodeError);
}
