#pragma once

#include <memory>
#include <string>

#include "overlay/MySprite.hpp"
#include "platform/display2d/TextField.hpp"

namespace torvane {

// The label widget: one line of text (or several, broken by "\n") whose box is fitted to the
// text in both directions.
class MyLabel : public MySprite {
public:
    explicit MyLabel(TorvaneEngine* engine = nullptr);

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    display2d::DisplayObjectPtr component() const override { return field_; }
    const std::shared_ptr<display2d::TextField>& field() const { return field_; }

    std::string text() const { return field_ ? field_->text() : std::string(); }
    void setText(const std::string& text);
    std::string fontName() const { return fontName_; }
    void setFontName(const std::string& family);
    double fontSize() const { return field_ ? field_->fontSize() : 0.0; }
    void setFontSize(double size);
    double color() const { return field_ ? field_->colour() : 0.0; }
    // A value that is not a number is ignored.
    void setColor(const js::Value& value);
    bool bold() const { return field_ && field_->bold(); }
    void setBold(bool bold);
    bool shadow() const { return shadow_; }
    void setShadow(bool shadow);

    void redraw() override;
    void addedToLayer() override;
    void destroy();
    void dispose() override;

private:
    void fit();
    void applyShadow();

    std::shared_ptr<display2d::TextField> field_ = std::make_shared<display2d::TextField>(0, 0);
    std::string fontName_ = "Verdana";
    bool shadow_ = false;
};

}  // namespace torvane
