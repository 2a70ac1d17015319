#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/display2d/DisplayObject.hpp"
#include "platform/gfx/Texture.hpp"
#include "platform/raster/TextPainter.hpp"

namespace torvane::display2d {

// Text in a box: wraps at the box width when asked, aligns within it, and with auto height
// grows or shrinks the box to the text. The text is drawn into a picture by the raster layer
// once per change and shown as a texture.
class TextField : public DisplayObject {
public:
    TextField(double width, double height, std::string text = {});

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& fontName() const { return fontName_; }
    void setFontName(std::string family);
    double fontSize() const { return fontSize_; }
    void setFontSize(double size);
    std::uint32_t colour() const { return colour_; }  // 0xRRGGBB
    void setColour(std::uint32_t rgb);
    bool bold() const { return bold_; }
    void setBold(bool bold);
    raster::TextAlign align() const { return align_; }
    void setAlign(raster::TextAlign align);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool wrap);
    bool autoHeight() const { return autoHeight_; }
    void setAutoHeight(bool autoHeight);
    void setShadow(std::optional<raster::DropShadow> shadow);
    bool hasShadow() const { return shadow_.has_value(); }
    void setGlow(std::optional<raster::Glow> glow);

    // The box, before scaling.
    double boxWidth() const { return width_; }
    double boxHeight() const;
    void setBoxSize(double width, double height);

    Bounds localBounds() const override { return {0, 0, width_, boxHeight()}; }
    // The picture of the text as it will be shown; drawn again only after a change.
    const raster::Picture& picture() const;

protected:
    void draw(Painter& painter, const glm::dmat3& matrix, double alpha) override;

private:
    raster::TextStyle style() const;
    void changed() { dirty_ = true; }
    void redrawIfNeeded() const;

    std::string text_;
    std::string fontName_ = raster::TextPainter::kFallbackFamily;
    double fontSize_ = 12;
    std::uint32_t colour_ = 0x000000;
    bool bold_ = false;
    raster::TextAlign align_ = raster::TextAlign::Left;
    bool wordWrap_ = true;
    bool autoHeight_ = false;
    std::optional<raster::DropShadow> shadow_;
    std::optional<raster::Glow> glow_;
    double width_, height_;

    mutable bool dirty_ = true;
    mutable double textHeight_ = 0;
    mutable raster::Picture picture_;
    mutable std::shared_ptr<gfx::Texture> texture_;
};

}  // namespace torvane::display2d
