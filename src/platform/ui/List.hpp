#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display2d/Juggler.hpp"
#include "platform/display2d/Quad.hpp"
#include "platform/display2d/Sprite.hpp"
#include "platform/display2d/TextField.hpp"
#include "platform/ui/Theme.hpp"

namespace torvane::ui {

// One row of a list: its renderer shows `text`, and `icon` on its left when there is one.
struct ListItem {
    std::string text;
    display2d::DisplayObjectPtr icon;
};
using ListItemPtr = std::shared_ptr<ListItem>;

// A vertical list of rows in a fixed box. A finger drags it up and down; a tap that did not
// drag selects the row under it. Rows are clipped to the box, so a row cut by an edge shows its
// inside part and a list never paints over its neighbours. Each row's renderer copies its item's fields when
// the row is laid out; `replaceItemAt` (or `refresh`) shows an item's changed fields.
class List : public display2d::Sprite {
public:
    static constexpr double kDefaultWidth = 320;
    static constexpr double kDefaultHeight = 240;
    // A finger that moves farther than this between begin and end scrolls instead of tapping.
    static constexpr double kTapSlop = 10;

    explicit List(const Theme& theme = Theme::mobile());

    const std::vector<ListItemPtr>& items() const { return items_; }
    void setItems(std::vector<ListItemPtr> items);
    void addItem(ListItemPtr item);
    // Nothing for an index outside the list.
    void replaceItemAt(std::size_t index, ListItemPtr item);
    void removeItemAt(std::size_t index);
    // Position of the item (by identity), or none.
    std::optional<std::size_t> indexOf(const ListItem& item) const;
    // Renders every row again from its item.
    void refresh() { layout(); }

    // -1 for none; an index outside the list selects none.
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    ListItemPtr selectedItem() const;

    double rowHeight() const { return rowHeight_; }
    double listWidth() const { return width_; }
    double listHeight() const { return height_; }
    void setSize(double width, double height);

    bool isEnabled() const { return enabled_; }
    void setIsEnabled(bool enabled);

    // How far the rows have moved up, 0 at the top.
    double verticalScrollPosition() const { return position_; }
    double maxVerticalScrollPosition() const;
    // Without clamping: a position past the end shows the rows moved that far.
    void setVerticalScrollPosition(double position);
    // Over `seconds` of the stage's clock, at once when the list is on no stage or seconds is 0.
    void scrollToPosition(double position, double seconds);
    bool scrolling() const { return scrolling_; }

    std::function<void()> onScroll;
    std::function<void()> onChange;

    display2d::Bounds localBounds() const override { return {0, 0, width_, height_}; }
    std::shared_ptr<display2d::DisplayObject> hitTest(glm::dvec2 local) override;

    // The rows drawn now, wholly or in part, top first (for tests and for renderers that decorate them).
    std::vector<const display2d::TextField*> visibleLabels() const;

protected:
    void onRemovedFromParent() override;

private:
    struct Row {
        std::shared_ptr<display2d::Sprite> holder;
        std::shared_ptr<display2d::Quad> background;
        std::shared_ptr<display2d::TextField> label;
    };
    void layout();
    void onTouch(display2d::TouchEvent& event);
    void changed();
    void stopScrollTween();

    const Theme& theme_;
    std::shared_ptr<display2d::Quad> background_;
    std::shared_ptr<display2d::Sprite> rows_ = std::make_shared<display2d::Sprite>();
    std::vector<ListItemPtr> items_;
    std::vector<Row> renderers_;
    int selected_ = -1;
    double width_ = kDefaultWidth, height_ = kDefaultHeight;
    double rowHeight_;
    double position_ = 0;
    bool enabled_ = true;
    // A scroll in progress runs on the stage's clock only while its generation is current: a
    // stop, a new scroll or leaving the stage moves the generation on.
    std::uint64_t scrollGeneration_ = 0;
    bool scrolling_ = false;

    struct Drag {
        double startY = 0, lastY = 0;
        bool moved = false;
    };
    std::optional<Drag> drag_;
};

}  // namespace torvane::ui
