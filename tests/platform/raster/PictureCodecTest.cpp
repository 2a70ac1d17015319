/*
 * Checks the pixel rules of Picture and the PNG and JPEG codec around it, through round trips,
 * damaged input, size limits and a shared memory budget. Many inputs are made by encoding
 * quadrants() and then cutting or editing the bytes at offsets fixed by the file formats. Two
 * embedded grey PNGs act as references for 16-bit samples, and withChunkAfterHeader adds a gamma
 * chunk to one of them. The codec is expected to fail with PictureError, Picture's own constructor
 * with std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <zlib.h>

#include "platform/raster/PictureBudget.hpp"
#include "platform/raster/PictureCodec.hpp"
#include "platform/raster/PictureError.hpp"

using namespace torvane::raster;

namespace {

// Four quadrants of distinct colours, one half-transparent, so both orientation and channel
// order show in a round trip.
Picture quadrants(int w, int h)
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division gives the right and bottom parts the extra pixel of an odd size: 7
            // x 5 splits into 3 and 4 columns and 2 and 3 rows.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            Rgba c = !right && !bottom  ? Rgba{255, 0, 0, 255}
                     : right && !bottom ? Rgba{0, 255, 0, 255}
                     : !right && bottom ? Rgba{0, 0, 255, 255}
                                        : Rgba{255, 255, 255, 128};
            p.setPixel(x, y, c);
        }
    return p;
}

bool near(Rgba a, Rgba b, int tolerance)
{
    // Alpha is left out of the comparison, so callers that care about it check it themselves. The
    // channels are widened to int before subtracting, so a negative difference does not wrap.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A 2 x 64 grey ramp written by ImageMagick as a 16-bit grey PNG without colour chunks, and
// ImageMagick's own 8-bit copy of it:
//   convert -size 2x64 gradient:black-white -colorspace Gray -strip
//       -define png:bit-depth=16 -define png:color-type=0 grey16.png
//   convert grey16.png -depth 8 -strip -define png:bit-depth=8 -define png:color-type=0 grey8.png
const std::vector<std::uint8_t> kGrey16 = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x10, 0x00, 0x00, 0x00, 0x00, 0x45, 0xdd, 0x25, 0xdc, 0x00, 0x00, 0x00,
    0x32, 0x49, 0x44, 0x41, 0x54, 0x18, 0xd3, 0x63, 0x60, 0x60, 0x60, 0x60, 0x60, 0x64, 0x11, 0x60, 0x60, 0x60,
    0x81, 0x10, 0x82, 0x70, 0x16, 0x79, 0x62, 0xac, 0x44, 0xa8, 0x23, 0xc5, 0x50, 0x56, 0x4a, 0x1c, 0x84, 0x45,
    0x82, 0x95, 0x2a, 0xbe, 0x64, 0x11, 0x60, 0x60, 0x60, 0xfc, 0xff, 0x9f, 0x81, 0x01, 0x00, 0xb7, 0xa9, 0x07,
    0xdf, 0x6a, 0x64, 0x04, 0xd6, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};
const std::vector<std::uint8_t> kGrey8 = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x08, 0x00, 0x00, 0x00, 0x00, 0x15, 0x4d, 0xf9, 0x9f, 0x00,
    0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0x60, 0x60, 0x60, 0x64, 0x61, 0x60, 0x21,
    0x1b, 0xb1, 0x52, 0xa0, 0x97, 0x62, 0xed, 0x8c, 0xff, 0x19, 0x00, 0xbd, 0x3b, 0x02, 0xf0, 0x4f, 0xcc,
    0x5d, 0x53, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// The same bytes with one more chunk after IHDR.
std::vector<std::uint8_t> withChunkAfterHeader(const std::vector<std::uint8_t>& png, const char* type,
                                               std::vector<std::uint8_t> body)
{
    std::vector<std::uint8_t> chunk;
    const auto length = static_cast<std::uint32_t>(body.size());
    // PNG numbers are big-endian, highest byte first. The length counts the body alone, so a body
    // of four bytes is written as 0, 0, 0, 4.
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(length >> shift));
    // Copies exactly four characters, so type must point to at least that many.
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    // The checksum covers type and body but not the length, hence the start at offset 4. A wrong
    // value here would make a decoder reject or skip the chunk.
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    // The signature takes 8 bytes and IHDR 25: length 4, type 4, data 13 and checksum 4. A gAMA
    // chunk has to stand before the image data, so this is a valid place for it.
    std::vector<std::uint8_t> out(png.begin(), png.begin() + 33);  // signature and IHDR
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

}  // namespace

TEST(PictureTest, SetPixelOutsideIsIgnoredAndReadsTransparent)
{
    Picture p(3, 2, {1, 2, 3, 4});
    // Valid columns are 0 to 2. Without a bounds check, column 3 of row 0 would land on the first
    // pixel of row 1.
    p.setPixel(3, 0, {9, 9, 9, 9});
    p.setPixel(-1, 1, {9, 9, 9, 9});
    EXPECT_EQ(p.pixel(3, 0), Rgba{});
    EXPECT_EQ(p.pixel(2, 1), (Rgba{1, 2, 3, 4}));
    p.setPixel(2, 1, {5, 6, 7, 8});
    // The index is (1 * 3 + 2) * 4 + 3 = 23, the last of the picture's 24 bytes, which is the
    // alpha of the bottom right pixel.
    EXPECT_EQ(p.bytes()[(1 * 3 + 2) * 4 + 3], 8);  // top row first, RGBA order
}

TEST(PictureTest, RefusesSizeAbovePixelCap)
{
    // 2^14 x 2^14 is 2^28 pixels, about 268 million.
    EXPECT_THROW(Picture(1 << 14, 1 << 14), std::invalid_argument);
    EXPECT_THROW(Picture(-1, 4), std::invalid_argument);
}

TEST(PictureCodecTest, DecodesTakeTheirShareOfABudgetAndGiveItBackWhenTheyFail)
{
    // The budget counts decoded pixels at four bytes each, not encoded bytes. The limit of 400 +
    // 100 = 500 holds exactly one 10 x 10 and one 5 x 5 picture.
    PictureBudget budget(10 * 10 * 4 + 5 * 5 * 4);
    const auto png = PictureCodec::encodePng(quadrants(10, 10));
    const auto jpeg = PictureCodec::encodeJpeg(quadrants(5, 5));
    auto truncated = PictureCodec::encodePng(quadrants(4, 4));
    // The closing IEND chunk takes 12 bytes, so the cut reaches 8 bytes into what comes before it.
    truncated.resize(truncated.size() - 20);  // the header is whole, the pixels are not

    EXPECT_EQ(PictureCodec::decode(png, &budget).width(), 10);
    EXPECT_EQ(budget.used(), 400u);
    // This picture would need 4 * 4 * 4 = 64 bytes and 100 are left, so the decode fails on its
    // data and not on the budget.
    EXPECT_THROW(PictureCodec::decode(truncated, &budget), PictureError);
    EXPECT_EQ(budget.used(), 400u) << "a failed decode keeps nothing of the budget";
    EXPECT_THROW(PictureCodec::decode(png, &budget), PictureError);  // 400 more do not fit
    // Needs exactly the remaining 100 bytes, which shows that the limit itself may be reached.
    EXPECT_EQ(PictureCodec::decode(jpeg, &budget).width(), 5);
    EXPECT_EQ(budget.used(), budget.limit());
    EXPECT_THROW(PictureCodec::decode(jpeg, &budget), PictureError);
    EXPECT_EQ(PictureCodec::decode(png).width(), 10) << "without a budget nothing is counted";
    // After the reset the 400 bytes that were refused above fit again.
    budget.reset();
    EXPECT_EQ(PictureCodec::decode(png, &budget).width(), 10);
}

TEST(PictureCodecTest, PngRoundTripKeepsEveryPixelAndAlpha)
{
    const Picture original = quadrants(7, 5);
    const auto png = PictureCodec::encodePng(original);
    EXPECT_EQ(PictureCodec::sniff(png), PictureCodec::Format::Png);
    const Picture back = PictureCodec::decode(png);
    EXPECT_EQ(back, original);
}

TEST(PictureCodecTest, JpegRoundTripKeepsSizeAndColoursApproximately)
{
    const Picture original = quadrants(32, 16);
    const auto jpeg = PictureCodec::encodeJpeg(original);
    EXPECT_EQ(PictureCodec::sniff(jpeg), PictureCodec::Format::Jpeg);
    const Picture back = PictureCodec::decode(jpeg);
    ASSERT_EQ(back.width(), 32);
    ASSERT_EQ(back.height(), 16);
    EXPECT_TRUE(back.opaque());
    // The samples lie inside their quadrants, away from the borders at x 16 and y 8 where JPEG
    // mixes colours.
    EXPECT_TRUE(near(back.pixel(4, 4), {255, 0, 0, 255}, 24));
    EXPECT_TRUE(near(back.pixel(27, 4), {0, 255, 0, 255}, 24));
    EXPECT_TRUE(near(back.pixel(4, 12), {0, 0, 255, 255}, 24));
    // This quadrant went in at alpha 128. JPEG carries no alpha, and the expected white shows that
    // the colour is kept as it is and not blended with a dark background.
    EXPECT_TRUE(near(back.pixel(27, 12), {255, 255, 255, 255}, 24));
}

TEST(PictureCodecTest, HigherJpegQualityIsLarger)
{
    Picture noisy(64, 64);
    std::uint32_t seed = 7;
    // The fixed seed gives the same noise on each run, and the unsigned product simply wraps at
    // 2^32. The top byte is used because the low bits of such a generator repeat quickly. Noise
    // compresses badly, so the quality setting shows clearly in the size.
    for (auto& byte : noisy.bytes()) byte = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    EXPECT_LT(PictureCodec::encodeJpeg(noisy, 20).size(), PictureCodec::encodeJpeg(noisy, 95).size());
}

TEST(PictureCodecTest, DamagedInputsGiveErrors)
{
    const auto png = PictureCodec::encodePng(quadrants(16, 16));
    const auto jpeg = PictureCodec::encodeJpeg(quadrants(16, 16));

    std::vector<std::uint8_t> pngTruncated(png.begin(), png.begin() + png.size() / 2);
    std::vector<std::uint8_t> pngBadCrc = png;
    // The chunk after IHDR begins at offset 33 with four bytes of length and four of type. Byte 40
    // is the last of the type, which the chunk's checksum covers.
    pngBadCrc[40] ^= 0xff;  // inside the first data chunk
    std::vector<std::uint8_t> pngHuge = png;
    pngHuge[16] = 0x7f;  // IHDR width 0x7f0000xx: beyond the pixel cap
    std::vector<std::uint8_t> jpegTruncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    // Leaves the start marker and the beginning of the next segment, so the data opens like a JPEG
    // but has no frame header.
    std::vector<std::uint8_t> jpegHeaderOnly(jpeg.begin(), jpeg.begin() + 4);
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    const std::vector<std::uint8_t> nothing;

    for (const std::vector<std::uint8_t>* input : std::initializer_list<const std::vector<std::uint8_t>*>{
             &pngTruncated, &pngBadCrc, &pngHuge, &jpegTruncated, &jpegHeaderOnly, &text, &nothing})
        EXPECT_THROW(PictureCodec::decode(*input), PictureError) << "input of " << input->size() << " bytes";
}

TEST(PictureCodecTest, JpegWithHugeDeclaredSizeIsRefusedBeforeAllocating)
{
    auto jpeg = PictureCodec::encodeJpeg(quadrants(16, 16));
    // Find the SOF0 marker and declare 65535 x 65535.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            // After the two marker bytes come two of length and one of precision, so height is at
            // i + 5 and width at i + 7, two bytes each. The loop's bound keeps i + 8 inside the
            // data. At four bytes a pixel the declared size would take about 17 GB.
            jpeg[i + 5] = jpeg[i + 6] = jpeg[i + 7] = jpeg[i + 8] = 0xff;
            break;
        }
    EXPECT_THROW(PictureCodec::decodeJpeg(jpeg), PictureError);
}

TEST(PictureCodecTest, EncodingEmptyPictureIsAnError)
{
    EXPECT_THROW(PictureCodec::encodePng(Picture()), PictureError);
    EXPECT_THROW(PictureCodec::encodeJpeg(Picture()), PictureError);
}

TEST(PictureCodecTest, SixteenBitGreyReadsAsItsEightBitCopy)
{
    const Picture deep = PictureCodec::decode(kGrey16);
    const Picture shallow = PictureCodec::decode(kGrey8);
    ASSERT_EQ(deep.width(), 2);
    ASSERT_EQ(deep.height(), 64);
    // Rounding sixteen bits to eight may differ by one between decoders; a gamma curve moves
    // the middle by about sixty.
    for (int y = 0; y < 64; ++y) {
        const Rgba expected = shallow.pixel(0, y);
        ASSERT_EQ(expected.r, expected.g);
        for (int x = 0; x < 2; ++x) {
            const Rgba got = deep.pixel(x, y);
            EXPECT_TRUE(near(got, expected, 1) && got.r == got.g && got.g == got.b && got.a == 255)
                << "row " << y << ": " << int(got.r) << " against " << int(expected.r);
        }
    }
    // The ramp's middle is mid-grey, not the brighter value a gamma curve would give.
    EXPECT_NEAR(deep.pixel(0, 32).r, 130, 2);
}

TEST(PictureCodecTest, SixteenBitPngThatNamesLinearGammaIsBroughtToScreenGamma)
{
    // gAMA 1.0: the samples are linear light, so the middle of the ramp shows brighter.
    const Picture linear = PictureCodec::decode(withChunkAfterHeader(kGrey16, "gAMA", {0x00, 0x01, 0x86, 0xa0}));
    const Picture asWritten = PictureCodec::decode(kGrey8);
    // The middle, about 0.51 of full light, becomes 0.51^(1/2.2), about 0.735 or 187. That is some
    // 57 above the plain 130, so a margin of 40 tells the two apart.
    EXPECT_GT(linear.pixel(0, 32).r, asWritten.pixel(0, 32).r + 40);
    // A power curve leaves 0 and 1 where they are, so both ends of the ramp must come through
    // unchanged.
    EXPECT_EQ(linear.pixel(0, 0).r, 0);
    EXPECT_EQ(linear.pixel(0, 63).r, 255);
    // gAMA 1/2.2, the screen's own: nothing changes.
    const Picture screen = PictureCodec::decode(withChunkAfterHeader(kGrey16, "gAMA", {0x00, 0x00, 0xb1, 0x8f}));
    // 0x0000b18f is 45455, or 1/2.2 times 100000. The file's gamma and the screen's cancel out,
    // and only rounding may differ.
    EXPECT_NEAR(screen.pixel(0, 32).r, asWritten.pixel(0, 32).r, 1);
}
