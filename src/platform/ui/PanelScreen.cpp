/*
 * Arranges a title, header items, content and footer items inside a panel of set size. Items go
 * into one of the holder sprites, and layout() then recomputes the positions from the measured
 * sizes of the children. It runs after each setter or add call here; an item that changes its own
 * size later needs another layout() call to move its neighbours.
 */
#include "platform/ui/PanelScreen.hpp"

#include <algorithm>

namespace torvane::ui {

// The theme is kept by reference and read on each layout, so it must outlive the panel.
PanelScreen::PanelScreen(const Theme& theme)
    : theme_(theme), title_(std::make_shared<display2d::TextField>(0, theme.headerHeight))
{
    title_->setFontName(theme.fontName);
    title_->setFontSize(theme.fontSize);
    title_->setColour(theme.textColour);
    title_->setBold(true);
    title_->setWordWrap(false);
    title_->setTouchable(false);
    header_->addChild(title_);
    header_->addChild(headerRight_);
    addChild(content_);
    addChild(header_);
    addChild(footer_);
    layout();
}

void PanelScreen::setSize(double width, double height)
{
    width_ = width;
    height_ = height;
    layout();
}

void PanelScreen::setTitle(std::string title)
{
    title_->setText(std::move(title));
    layout();
}

void PanelScreen::setBackground(display2d::DisplayObjectPtr background)
{
    if (background_) {
        background_->removeFromParent();
    }
    background_ = std::move(background);
    if (background_) {
        // Index 0 puts the background ahead of the content, header and footer in child order. A
        // null background only removes the old one.
        addChildAt(background_, 0);
    }
    layout();
}

void PanelScreen::addHeaderRightItem(const display2d::DisplayObjectPtr& item)
{
    headerRight_->addChild(item);
    layout();
}

void PanelScreen::addFooterLeftItem(const display2d::DisplayObjectPtr& item)
{
    footer_->addChild(item);
    layout();
}

void PanelScreen::addContent(const display2d::DisplayObjectPtr& item)
{
    content_->addChild(item);
    layout();
}

void PanelScreen::addContentAt(const display2d::DisplayObjectPtr& item, std::size_t index)
{
    // An index past the end appends.
    content_->addChildAt(item, std::min(index, content_->numChildren()));
    layout();
}

void PanelScreen::setGap(double gap)
{
    gap_ = gap;
    layout();
}

void PanelScreen::setPadding(double padding)
{
    padding_ = padding;
    layout();
}

std::shared_ptr<display2d::DisplayObject> PanelScreen::hitTest(glm::dvec2 local)
{
    if (!visible() || !touchable()) {
        return nullptr;
    }
    // A hit on the background counts as a hit on the panel itself, so listeners see one target for
    // the empty areas.
    if (auto hit = Sprite::hitTest(local); hit && hit.get() != background_.get()) {
        return hit;
    }
    return localBounds().contains(local.x, local.y) ? shared_from_this() : nullptr;
}

void PanelScreen::layout()
{
    if (background_) {
        background_->setPosition(0, 0);
        // Scale is reset before the size is set, so a stretch from an earlier layout does not
        // carry over.
        background_->setScaleX(1);
        background_->setScaleY(1);
        background_->setWidth(width_);
        background_->setHeight(height_);
    }
    const double headerHeight = theme_.headerHeight;
    const double footerHeight = theme_.footerHeight;

    // Header: the title from the left edge, the items packed against the right edge.
    header_->setPosition(0, 0);
    double right = width_ - theme_.buttonGap;
    const auto& items = headerRight_->children();
    // Walked backwards so the last item added ends up rightmost. With width 700, gap 10 and items
    // 50 and 30 wide, the second goes to 660 and the first to 600. That leaves `right` at 590, and
    // the title box runs from 10 to 590.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        right -= (*it)->width();
        (*it)->setPosition(right, (headerHeight - (*it)->height()) / 2);
        right -= theme_.buttonGap;
    }
    // At the header's origin, so the item positions computed above are also header coordinates.
    headerRight_->setPosition(0, 0);
    title_->setBoxSize(std::max(0.0, right - theme_.buttonGap), theme_.fontSize * 1.3);
    title_->setPosition(theme_.buttonGap, std::max(0.0, (headerHeight - theme_.fontSize * 1.3) / 2));

    // Content: top to bottom with the gap between children, inside the padding.
    content_->setPosition(padding_, headerHeight + padding_);
    // Children 40 and 20 high with a gap of 5 land at 0 and 45, measured from the padded corner.
    double y = 0;
    for (const auto& child : content_->children()) {
        child->setPosition(0, y);
        y += child->height() + gap_;
    }

    // Footer: items from the left edge, each with its own gap.
    footer_->setPosition(0, height_ - footerHeight);
    // Items keep the order they were added in, each centred on the footer's height.
    double x = theme_.buttonGap;
    for (const auto& item : footer_->children()) {
        item->setPosition(x, (footerHeight - item->height()) / 2);
        x += item->width() + theme_.buttonGap;
    }
}

}  // namespace torvane::ui
