#pragma once

#include <cstdint>
#include <string>

#include "platform/raster/Picture.hpp"

namespace torvane::ui {

// Sizes and colours every kit control takes when it is validated: one place for the look of
// a touch screen (fingers need tall targets and large type).
struct Theme {
    std::string fontName = "Verdana";
    double fontSize = 20;
    std::uint32_t textColour = 0xFFFFFF;
    raster::Rgba buttonColour{0x3A, 0x40, 0x46, 255};
    raster::Rgba buttonPressedColour{0x1E, 0x22, 0x26, 255};
    double disabledAlpha = 0.5;
    double buttonWidth = 120;
    double buttonHeight = 44;
    double buttonGap = 10;
    double headerHeight = 60;
    double footerHeight = 60;
    // Dims what lies under a modal pop-up on its stage.
    raster::Rgba modalColour{0, 0, 0, 96};

    static const Theme& mobile()
    {
        static const Theme theme;
        return theme;
    }
};

}  // namespace torvane::ui
