#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/raster/Picture.hpp"

namespace torvane::raster {

class PictureBudget;

// PNG (libpng) and JPEG (libjpeg-turbo) to and from Picture. Every decoder checks the size in
// the header against Picture::kMaxPixels before it allocates, and every failure is a
// PictureError; damaged input never crashes and never yields a half-made picture.
class PictureCodec {
public:
    enum class Format { Unknown, Png, Jpeg };

    static constexpr int kDefaultJpegQuality = 80;

    // Recognises the format by its signature, not by a file name.
    static Format sniff(std::span<const std::uint8_t> data);

    // With a budget, the picture's share is taken from it once its size is read and before its
    // pixels are allocated (a PictureError when it does not fit), and given back if the decode
    // fails after all.
    static Picture decode(std::span<const std::uint8_t> data, PictureBudget* budget = nullptr);
    static Picture decodePng(std::span<const std::uint8_t> data);
    static Picture decodeJpeg(std::span<const std::uint8_t> data);

    // PNG keeps the alpha channel; JPEG has none and drops it.
    static std::vector<std::uint8_t> encodePng(const Picture& picture);
    static std::vector<std::uint8_t> encodeJpeg(const Picture& picture, int quality = kDefaultJpegQuality);

private:
    // Told the size from the header before anything is allocated; may refuse it by throwing.
    using Admit = std::function<void(std::uint64_t width, std::uint64_t height)>;
    static Picture readPng(std::span<const std::uint8_t> data, const Admit& admit);
    static Picture readJpeg(std::span<const std::uint8_t> data, const Admit& admit);
};

}  // namespace torvane::raster
