/*
 * Compares digest results with fixed hexadecimal strings, so a change in algorithm or byte order
 * fails at once. The SHA cases start from text and the 128-bit XXH3 cases from byte views; a last
 * test ties the two input forms together.
 */
#include "platform/codec/Digest.hpp"

#include <gtest/gtest.h>

using namespace torvane::codec;

TEST(Digest, KnownVectors)
{
    // These 56 bytes (448 bits) leave no room for SHA's padding byte and 8-byte length in one
    // 64-byte block, since 56 + 9 = 65, so a second block must be hashed.
    const char* abc448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(Digest::toHex(Digest::sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Digest::toHex(Digest::sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Digest::toHex(Digest::sha1(abc448)), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Digest::toHex(Digest::sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Digest::toHex(Digest::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Digest::toHex(Digest::sha256(abc448)),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Digest, CheckDigestIsXxh3OfOneHundredTwentyEightBitsInCanonicalOrder)
{
    // Stored in packages, so its byte order must never change.
    EXPECT_EQ(Digest::toHex(Digest::xxh128(ByteView{})), "99aa06d3014798d86001c324468d497f");
    const Bytes abc{'a', 'b', 'c'};
    EXPECT_EQ(Digest::toHex(Digest::xxh128(abc)), "06b05ab6733a618578af5f94892f3950");
}

TEST(Digest, BytesAndTextOfTheSameContentAgree)
{
    Bytes bytes{'a', 0, 'b'};
    // The explicit length of 3 keeps the embedded zero; a view made from the literal alone would
    // end after 'a'.
    EXPECT_EQ(Digest::sha256(bytes), Digest::sha256(std::string_view("a\0b", 3)));
    EXPECT_EQ(Digest::sha1(bytes).size(), 20u);
    EXPECT_EQ(Digest::sha256(bytes).size(), 32u);
}
