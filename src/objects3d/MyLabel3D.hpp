#pragma once

#include <memory>
#include <optional>
#include <string>

#include "objects3d/MySprite3D.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane {

class MyTextMaterial;

// The `label3d` billboard: its material is a picture of its text, drawn again whenever the
// text or its look changes. Colours are number texts such as "0xffff00"; an empty one is unset.
class MyLabel3D : public MySprite3D {
public:
    static constexpr double kTextSize = 96;
    static constexpr const char* kFontFamily = "Arial";

    MyLabel3D();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    using MyMesh::setText;  // the engine's member-by-name road stays reachable
    const std::string& text() const { return text_; }
    const std::string& textColor() const { return textColor_; }
    const std::string& bgColor() const { return bgColor_; }
    const std::string& glowColor() const { return glowColor_; }
    bool bold() const { return bold_; }
    void setText(const std::string& v);
    void setTextColor(const std::string& v);
    void setBgColor(const std::string& v);
    void setGlowColor(const std::string& v);
    void setBold(bool v);

    // Times the text material was made; a setter given the current value makes none.
    int rebuilds() const { return rebuilds_; }

    // The picture of a text: size 96, centred, with a glow when one is given, on the
    // background colour or transparent; an empty text is one transparent pixel.
    static raster::Picture drawText(const std::string& text, const std::string& textColor, const std::string& bgColor,
                                    const std::string& glowColor, bool bold);

private:
    void rebuild();

    std::string text_;
    std::string textColor_;
    std::string bgColor_;
    std::string glowColor_;
    bool bold_ = false;
    int rebuilds_ = 0;
};

}  // namespace torvane
