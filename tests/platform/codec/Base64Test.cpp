/*
 * Tests Base64 in both directions on texts of zero to six bytes, which cover the three padding
 * cases, then on every byte value, and last on malformed text that must throw a DecodeError.
 */
#include "platform/codec/Base64.hpp"

#include <gtest/gtest.h>

#include "platform/codec/DecodeError.hpp"

using namespace torvane::codec;

namespace {

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(Base64, KnownVectorsEncodeAndDecode)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64::encode(bytesOf(plain)), encoded);
        EXPECT_EQ(Base64::decode(encoded), bytesOf(plain)) << encoded;
    }
}

TEST(Base64, EveryByteValueRoundTrips)
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    std::string text = Base64::encode(all);
    // Bytes 0 to 5 fill the first eight characters. As 256 is 85 * 3 + 1, the last byte, FF,
    // stands alone and gives "/w==".
    EXPECT_EQ(text.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(text.substr(text.size() - 4), "/w==");
    EXPECT_EQ(Base64::decode(text), all);
}

TEST(Base64, BadInputIsRefused)
{
    // Padding is refused when short, misplaced or followed by more text. Spaces, line ends and the
    // URL alphabet's "-" and "_" are not skipped or translated.
    for (const char* bad : {"Zg=", "Zm9v!A==", "Zg==Zm9v", "Z===", "====", "Zm 9v", "Zm9v\n", "Zg=a", "Zm-_"}) {
        EXPECT_THROW(Base64::decode(bad), DecodeError) << '"' << bad << '"';
    }
}
