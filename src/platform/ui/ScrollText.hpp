#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/display2d/Sprite.hpp"
#include "platform/display2d/TextField.hpp"
#include "platform/ui/Theme.hpp"

namespace torvane::ui {

enum class ScrollPolicy { Auto, On, Off };

// Wrapped text in a fixed box that a finger drags up and down when it is taller than the box;
// what lies outside the box is clipped away.
// With elastic edges a drag may pull past an end at half the finger's pace and springs back
// when the touch ends; without, the position stops at the ends.
class ScrollText : public display2d::Sprite {
public:
    ScrollText(double width, double height, const Theme& theme = Theme::mobile());

    const std::string& text() const { return field_->text(); }
    void setText(std::string text) { field_->setText(std::move(text)); }
    double boxWidth() const { return width_; }
    double boxHeight() const { return height_; }
    void setSize(double width, double height);

    ScrollPolicy verticalScrollPolicy() const { return policy_; }
    void setVerticalScrollPolicy(ScrollPolicy policy) { policy_ = policy; }
    bool hasElasticEdges() const { return elastic_; }
    void setHasElasticEdges(bool elastic) { elastic_ = elastic; }

    // How far the text has moved up, 0 at the top.
    double verticalScrollPosition() const { return position_; }
    double maxVerticalScrollPosition() const;
    bool canScroll() const;

    const display2d::TextField& field() const { return *field_; }
    display2d::Bounds localBounds() const override { return {0, 0, width_, height_}; }
    std::shared_ptr<display2d::DisplayObject> hitTest(glm::dvec2 local) override;

private:
    void onTouch(display2d::TouchEvent& event);
    void scrollTo(double position);

    std::shared_ptr<display2d::TextField> field_;
    double width_, height_;
    ScrollPolicy policy_ = ScrollPolicy::Auto;
    bool elastic_ = true;
    double position_ = 0;
    std::optional<double> dragLastY_;
};

}  // namespace torvane::ui
