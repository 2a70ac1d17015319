#include <gtest/gtest.h>

#include <cstdlib>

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
            const bool right = x >= w / 2, bottom = y >= h / 2;
            Rgba c = !right && !bottom ? Rgba{255, 0, 0, 255}
                     : right && !bottom ? Rgba{0, 255, 0, 255}
                     : !right && bottom ? Rgba{0, 0, 255, 255}
                                        : Rgba{255, 255, 255, 128};
            p.setPixel(x, y, c);
        }
    return p;
}

bool near(Rgba a, Rgba b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

}  // namespace

TEST(PictureTest, SetPixelOutsideIsIgnoredAndReadsTransparent)
{
    Picture p(3, 2, {1, 2, 3, 4});
    p.setPixel(3, 0, {9, 9, 9, 9});
    p.setPixel(-1, 1, {9, 9, 9, 9});
    EXPECT_EQ(p.pixel(3, 0), Rgba{});
    EXPECT_EQ(p.pixel(2, 1), (Rgba{1, 2, 3, 4}));
    p.setPixel(2, 1, {5, 6, 7, 8});
    EXPECT_EQ(p.bytes()[(1 * 3 + 2) * 4 + 3], 8);  // top row first, RGBA order
}

TEST(PictureTest, RefusesSizeAbovePixelCap)
{
    EXPECT_THROW(Picture(1 << 14, 1 << 14), std::invalid_argument);
    EXPECT_THROW(Picture(-1, 4), std::invalid_argument);
}

TEST(PictureCodecTest, DecodesTakeTheirShareOfABudgetAndGiveItBackWhenTheyFail)
{
    PictureBudget budget(10 * 10 * 4 + 5 * 5 * 4);
    const auto png = PictureCodec::encodePng(quadrants(10, 10));
    const auto jpeg = PictureCodec::encodeJpeg(quadrants(5, 5));
    auto truncated = PictureCodec::encodePng(quadrants(4, 4));
    truncated.resize(truncated.size() - 20);  // the header is whole, the pixels are not

    EXPECT_EQ(PictureCodec::decode(png, &budget).width(), 10);
    EXPECT_EQ(budget.used(), 400u);
    EXPECT_THROW(PictureCodec::decode(truncated, &budget), PictureError);
    EXPECT_EQ(budget.used(), 400u) << "a failed decode keeps nothing of the budget";
    EXPECT_THROW(PictureCodec::decode(png, &budget), PictureError);  // 400 more do not fit
    EXPECT_EQ(PictureCodec::decode(jpeg, &budget).width(), 5);
    EXPECT_EQ(budget.used(), budget.limit());
    EXPECT_THROW(PictureCodec::decode(jpeg, &budget), PictureError);
    EXPECT_EQ(PictureCodec::decode(png).width(), 10) << "without a budget nothing is counted";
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
    EXPECT_TRUE(near(back.pixel(4, 4), {255, 0, 0, 255}, 24));
    EXPECT_TRUE(near(back.pixel(27, 4), {0, 255, 0, 255}, 24));
    EXPECT_TRUE(near(back.pixel(4, 12), {0, 0, 255, 255}, 24));
    EXPECT_TRUE(near(back.pixel(27, 12), {255, 255, 255, 255}, 24));
}

TEST(PictureCodecTest, HigherJpegQualityIsLarger)
{
    Picture noisy(64, 64);
    std::uint32_t seed = 7;
    for (auto& byte : noisy.bytes())
        byte = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    EXPECT_LT(PictureCodec::encodeJpeg(noisy, 20).size(), PictureCodec::encodeJpeg(noisy, 95).size());
}

TEST(PictureCodecTest, DamagedInputsGiveErrors)
{
    const auto png = PictureCodec::encodePng(quadrants(16, 16));
    const auto jpeg = PictureCodec::encodeJpeg(quadrants(16, 16));

    std::vector<std::uint8_t> pngTruncated(png.begin(), png.begin() + png.size() / 2);
    std::vector<std::uint8_t> pngBadCrc = png;
    pngBadCrc[40] ^= 0xff;  // inside the first data chunk
    std::vector<std::uint8_t> pngHuge = png;
    pngHuge[16] = 0x7f;  // IHDR width 0x7f0000xx: beyond the pixel cap
    std::vector<std::uint8_t> jpegTruncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    std::vector<std::uint8_t> jpegHeaderOnly(jpeg.begin(), jpeg.begin() + 4);
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    const std::vector<std::uint8_t> nothing;

    for (const std::vector<std::uint8_t>* input : std::initializer_list<const std::vector<std::uint8_t>*>{&pngTruncated, &pngBadCrc, &pngHuge, &jpegTruncated, &jpegHeaderOnly, &text, &nothing})
        EXPECT_THROW(PictureCodec::decode(*input), PictureError) << "input of " << input->size() << " bytes";
}

TEST(PictureCodecTest, JpegWithHugeDeclaredSizeIsRefusedBeforeAllocating)
{
    auto jpeg = PictureCodec::encodeJpeg(quadrants(16, 16));
    // Find the SOF0 marker and declare 65535 x 65535.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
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
