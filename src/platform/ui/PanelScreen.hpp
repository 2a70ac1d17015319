#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display2d/Sprite.hpp"
#include "platform/display2d/TextField.hpp"
#include "platform/ui/Theme.hpp"

namespace torvane::ui {

// A screen of a fixed size: a background stretched over it, a header with a title and items
// on its right, a content area laid out top to bottom, and a footer with items on its left.
// The layout runs again on every change, so callers never lay anything out themselves.
class PanelScreen : public display2d::Sprite {
public:
    explicit PanelScreen(const Theme& theme = Theme::mobile());

    double panelWidth() const { return width_; }
    double panelHeight() const { return height_; }
    void setSize(double width, double height);

    const std::string& title() const { return title_->text(); }
    void setTitle(std::string title);
    void setBackground(display2d::DisplayObjectPtr background);
    void addHeaderRightItem(const display2d::DisplayObjectPtr& item);
    void addFooterLeftItem(const display2d::DisplayObjectPtr& item);
    // Content children in order, the first on top.
    void addContent(const display2d::DisplayObjectPtr& item);
    void addContentAt(const display2d::DisplayObjectPtr& item, std::size_t index);
    const std::vector<display2d::DisplayObjectPtr>& content() const { return content_->children(); }

    double gap() const { return gap_; }
    void setGap(double gap);
    double padding() const { return padding_; }
    void setPadding(double padding);
    bool scrollEnabled() const { return scroll_; }
    // Without scrolling, content that does not fit hangs over the footer.
    void setScrollEnabled(bool enabled) { scroll_ = enabled; }

    const display2d::Sprite& header() const { return *header_; }
    const display2d::Sprite& footer() const { return *footer_; }
    const display2d::Sprite& contentArea() const { return *content_; }

    display2d::Bounds localBounds() const override { return {0, 0, width_, height_}; }
    // The panel takes touches that fall on it between its controls.
    std::shared_ptr<display2d::DisplayObject> hitTest(glm::dvec2 local) override;
    void layout();

private:
    const Theme& theme_;
    display2d::DisplayObjectPtr background_;
    std::shared_ptr<display2d::Sprite> header_ = std::make_shared<display2d::Sprite>();
    std::shared_ptr<display2d::TextField> title_;
    std::shared_ptr<display2d::Sprite> headerRight_ = std::make_shared<display2d::Sprite>();
    std::shared_ptr<display2d::Sprite> content_ = std::make_shared<display2d::Sprite>();
    std::shared_ptr<display2d::Sprite> footer_ = std::make_shared<display2d::Sprite>();
    double width_ = 700, height_ = 450;
    double gap_ = 0, padding_ = 0;
    bool scroll_ = false;
};

}  // namespace torvane::ui
