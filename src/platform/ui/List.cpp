/*
 * Shows a vector of items as rows that can be dragged, scrolled and selected. Changes to items,
 * selection, size or scroll position go through layout(), which matches the row renderers to the
 * items by index and places them from position_. Touches either drag the position or, on release,
 * pick a row. A timed scroll runs as a step function on the stage's juggler and feeds the same
 * position setter, so onScroll fires for it too. Its generation number lets a touch, a new scroll
 * or removal from the parent end it.
 */
#include "platform/ui/List.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display2d/Stage2D.hpp"
#include "platform/display2d/TouchEvent.hpp"

namespace torvane::ui {

using display2d::TouchPhase;

namespace {
const raster::Rgba kListColour{0x1C, 0x20, 0x24, 255};
const raster::Rgba kRowColour{0x26, 0x2B, 0x30, 255};
const raster::Rgba kSelectedColour{0x2F, 0x6F, 0xB0, 255};
constexpr double kRowGap = 1;
}  // namespace

List::List(const Theme& theme)
    : theme_(theme), background_(std::make_shared<display2d::Quad>(kDefaultWidth, kDefaultHeight, kListColour)),
      rowHeight_(theme.buttonHeight)
{
    background_->setTouchable(false);
    rows_->setTouchable(false);
    addChild(background_);
    addChild(rows_);
    addTouchListener([this](display2d::TouchEvent& event) { onTouch(event); });
    layout();
}

void List::setItems(std::vector<ListItemPtr> items)
{
    // layout() dereferences each item without a check, so nulls are dropped here; addItem and
    // replaceItemAt refuse them for the same reason.
    std::erase(items, nullptr);
    items_ = std::move(items);
    // The selection is kept by index, not by item. With row 4 selected, three new items clear it
    // and report a change; with row 1 selected it stays on row 1 and onChange is not called.
    if (selected_ >= static_cast<int>(items_.size())) {
        selected_ = -1;
        changed();
    }
    layout();
}

void List::addItem(ListItemPtr item)
{
    if (item) {
        items_.push_back(std::move(item));
        layout();
    }
}

void List::replaceItemAt(std::size_t index, ListItemPtr item)
{
    if (item && index < items_.size()) {
        items_[index] = std::move(item);
        layout();
    }
}

void List::removeItemAt(std::size_t index)
{
    if (index >= items_.size()) {
        return;
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    if (selected_ == static_cast<int>(index)) {
        selected_ = -1;
        changed();
    } else if (selected_ > static_cast<int>(index)) {
        // The selection follows its item: with row 3 selected, removing row 1 makes it row 2. The
        // selected item is the same, so onChange is not called.
        --selected_;
    }
    layout();
}

std::optional<std::size_t> List::indexOf(const ListItem& item) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == &item) {
            return i;
        }
    }
    return std::nullopt;
}

void List::setSelectedIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(items_.size())) {
        index = -1;
    }
    if (index == selected_) {
        return;
    }
    selected_ = index;
    // Laid out before the callback, so the handler finds the highlight already moved.
    layout();
    changed();
}

ListItemPtr List::selectedItem() const
{
    return selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)] : nullptr;
}

void List::setSize(double width, double height)
{
    if (std::isfinite(width) && std::isfinite(height)) {
        width_ = std::max(0.0, width);
        height_ = std::max(0.0, height);
        layout();
    }
}

void List::setIsEnabled(bool enabled)
{
    enabled_ = enabled;
    // Drops the gesture in progress, so re-enabling in mid-touch neither scrolls nor selects until
    // a new touch begins.
    if (!enabled) {
        drag_.reset();
    }
    setAlpha(enabled ? 1.0 : theme_.disabledAlpha);
}

double List::maxVerticalScrollPosition() const
{
    // Each row counts with its gap: ten rows of 40 in a box 240 high give 10 * 41 - 240 = 170.
    // Content shorter than the box gives 0.
    const double content = static_cast<double>(items_.size()) * (rowHeight_ + kRowGap);
    return std::max(0.0, content - height_);
}

void List::setVerticalScrollPosition(double position)
{
    // An unchanged position neither lays out nor calls onScroll.
    if (!std::isfinite(position) || position == position_) {
        return;
    }
    position_ = position;
    layout();
    if (onScroll) {
        // Runs from a copy, so the handler may replace onScroll while it is running.
        auto handler = onScroll;
        handler();
    }
}

void List::scrollToPosition(double position, double seconds)
{
    stopScrollTween();
    display2d::Stage2D* on = stage();
    // Written as a negation so that NaN also takes the immediate path.
    if (!on || !(seconds > 0)) {
        setVerticalScrollPosition(position);
        return;
    }
    // The clock may outlive the list and the list the clock: each step finds the list first.
    const std::weak_ptr<DisplayObject> weak = weak_from_this();
    // Read after stopScrollTween() has raised it, so this scroll is current and any earlier one is
    // stale at its next step.
    const std::uint64_t generation = scrollGeneration_;
    const double from = position_;
    scrolling_ = true;
    on->juggler().add([weak, generation, from, position, seconds, elapsed = 0.0](double step) mutable {
        const auto self = std::static_pointer_cast<List>(weak.lock());
        if (!self || self->scrollGeneration_ != generation) {
            return false;
        }
        elapsed += step;
        // Capped at 1 so a long last step cannot overshoot. From 0 to 100 over 0.5 seconds, a step
        // of 0.1 gives ratio 0.2 and position 20.
        const double ratio = std::min(1.0, elapsed / seconds);
        self->setVerticalScrollPosition(from + (position - from) * ratio);
        if (ratio >= 1.0) {
            self->scrolling_ = false;
            return false;
        }
        return true;
    });
}

void List::stopScrollTween()
{
    ++scrollGeneration_;
    scrolling_ = false;
}

void List::onRemovedFromParent()
{
    // The tween lives on the clock of the stage the list has just left.
    stopScrollTween();
}

std::shared_ptr<display2d::DisplayObject> List::hitTest(glm::dvec2 local)
{
    if (!visible() || !touchable()) {
        return nullptr;
    }
    return localBounds().contains(local.x, local.y) ? shared_from_this() : nullptr;
}

std::vector<const display2d::TextField*> List::visibleLabels() const
{
    std::vector<const display2d::TextField*> labels;
    for (const Row& row : renderers_) {
        if (row.holder->visible()) {
            labels.push_back(row.label.get());
        }
    }
    return labels;
}

void List::changed()
{
    if (onChange) {
        auto handler = onChange;
        handler();
    }
}

void List::layout()
{
    background_->setSize(width_, height_);
    rows_->setClipRect(display2d::Bounds{0, 0, width_, height_});
    while (renderers_.size() < items_.size()) {
        Row row;
        row.holder = std::make_shared<display2d::Sprite>();
        row.background = std::make_shared<display2d::Quad>(width_, rowHeight_, kRowColour);
        row.label = std::make_shared<display2d::TextField>(width_, theme_.fontSize * 1.3);
        row.label->setFontName(theme_.fontName);
        row.label->setFontSize(theme_.fontSize);
        row.label->setColour(theme_.textColour);
        row.label->setWordWrap(false);
        row.holder->addChild(row.background);
        row.holder->addChild(row.label);
        row.holder->setTouchable(false);
        rows_->addChild(row.holder);
        renderers_.push_back(std::move(row));
    }
    // Rows are trimmed from the end and refilled below, so a row belongs to an index rather than
    // to an item.
    while (renderers_.size() > items_.size()) {
        renderers_.back().holder->removeFromParent();
        renderers_.pop_back();
    }
    const double pad = 8;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const ListItem& item = *items_[i];
        Row& row = renderers_[i];
        const double top = static_cast<double>(i) * (rowHeight_ + kRowGap) - position_;
        row.holder->setPosition(0, top);
        // A row cut by an edge shows its inside part; one wholly outside is not drawn at all.
        row.holder->setVisible(top + rowHeight_ > 0 && top < height_);
        row.background->setSize(width_, rowHeight_);
        row.background->setColour(static_cast<int>(i) == selected_ ? kSelectedColour : kRowColour);
        double textLeft = pad;
        // The background and label are the first two children, so a third is the icon from the
        // previous layout. It goes before the current item's icon is added, or icons would pile
        // up.
        if (row.holder->numChildren() > 2) {
            row.holder->removeChild(*row.holder->children().back());
        }
        if (item.icon) {
            row.holder->addChild(item.icon);
            item.icon->setPosition(pad, (rowHeight_ - item.icon->height()) / 2);
            // With an icon 24 wide the text starts at 8 + 24 + 8 = 40; in a list 320 wide its box
            // is then 272, leaving the same pad on the right.
            textLeft += item.icon->width() + pad;
        }
        row.label->setText(item.text);
        row.label->setBoxSize(std::max(0.0, width_ - textLeft - pad), theme_.fontSize * 1.3);
        row.label->setPosition(textLeft, std::max(0.0, (rowHeight_ - theme_.fontSize * 1.3) / 2));
    }
}

void List::onTouch(display2d::TouchEvent& event)
{
    const auto touch = event.getTouch(*this);
    if (!touch || !enabled_) {
        return;
    }
    switch (touch->phase) {
    case TouchPhase::Began:
        // A finger put down catches a running scroll where it is.
        stopScrollTween();
        drag_ = Drag{touch->globalY, touch->globalY, false};
        break;
    case TouchPhase::Moved:
        if (drag_) {
            // Once past the slop, the touch stays a drag even if the finger comes back to its
            // start.
            if (std::abs(touch->globalY - drag_->startY) > kTapSlop) {
                drag_->moved = true;
            }
            if (drag_->moved) {
                const double next = position_ + (drag_->lastY - touch->globalY);
                setVerticalScrollPosition(std::clamp(next, 0.0, maxVerticalScrollPosition()));
            }
            // Updated below the slop too, so the rows do not jump when the drag starts. Down at
            // 100, then 108, then 112: only the last 4 units scroll.
            drag_->lastY = touch->globalY;
        }
        break;
    case TouchPhase::Ended:
        if (drag_ && !drag_->moved) {
            const glm::dvec2 local = globalToLocal({touch->globalX, touch->globalY});
            if (localBounds().contains(local.x, local.y)) {
                const double at = local.y + position_;
                // Rows repeat every rowHeight_ + kRowGap, and the remainder tells a row from the
                // gap under it. With rows of 40, a tap at 81.5 gives index 1 and remainder 40.5,
                // which is in the gap and selects nothing.
                const auto index = static_cast<int>(std::floor(at / (rowHeight_ + kRowGap)));
                if (index >= 0 && index < static_cast<int>(items_.size()) &&
                    at - index * (rowHeight_ + kRowGap) < rowHeight_) {
                    setSelectedIndex(index);
                }
            }
        }
        drag_.reset();
        break;
    default: break;
    }
}

}  // namespace torvane::ui
