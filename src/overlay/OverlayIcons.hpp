#pragma once

#include <cstdint>
#include <memory>

#include "platform/display2d/Image.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane {

// Small pictures the dialogs and panels need, drawn at run time instead of shipped as files.
// Each icon is a new image with its own texture; the ...Picture forms give the bitmap itself.
class OverlayIcons {
public:
    static constexpr std::uint32_t kGrey = 0xAAAAAA;

    static raster::Picture CancelPicture();
    static raster::Picture ColorSkinPicture(std::uint32_t color, double alpha);
    static raster::Picture ThreeLinesPicture(int width);
    static raster::Picture SearchPicture();
    static raster::Picture SearchGoPicture();
    static raster::Picture FavoritePicture(std::uint32_t color);
    static raster::Picture PlayPicture();

    static std::shared_ptr<display2d::Image> CancelIcon() { return display2d::Image::fromPicture(CancelPicture()); }
    static std::shared_ptr<display2d::Image> ColorSkin(std::uint32_t color, double alpha)
    {
        return display2d::Image::fromPicture(ColorSkinPicture(color, alpha));
    }
    static std::shared_ptr<display2d::Image> ThreeLinesIcon(int width)
    {
        return display2d::Image::fromPicture(ThreeLinesPicture(width));
    }
    static std::shared_ptr<display2d::Image> SearchIcon() { return display2d::Image::fromPicture(SearchPicture()); }
    static std::shared_ptr<display2d::Image> SearchGoIcon() { return display2d::Image::fromPicture(SearchGoPicture()); }
    static std::shared_ptr<display2d::Image> FavoriteIcon(std::uint32_t color)
    {
        return display2d::Image::fromPicture(FavoritePicture(color));
    }
    static std::shared_ptr<display2d::Image> PlayIcon() { return display2d::Image::fromPicture(PlayPicture()); }
};

}  // namespace torvane
