#pragma once

#include <memory>
#include <string>

#include "overlay/MySprite.hpp"
#include "platform/js/Value.hpp"
#include "platform/ui/List.hpp"

namespace torvane {

// The list widget: a 2D object around a kit list, its `component`. Items are records
// {text}; scripts see copies of them, C++ callers (the chat and score panels) the items.
class MyList : public MySprite {
public:
    explicit MyList(TorvaneEngine* engine = nullptr);

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    display2d::DisplayObjectPtr component() const override { return list_; }
    ui::List* list() const { return list_.get(); }

    // Script records {text}, in order; setting takes each entry's `text`.
    js::Value dataProvider() const;
    void setDataProvider(const js::Value& items);
    void addItem(const std::string& text);
    // The text of the selected item; undefined while none is selected.
    js::Value selectedItem() const;
    int selectedIndex() const { return list_ ? list_->selectedIndex() : -1; }
    void setSelectedIndex(int index);
    double listWidth() const { return list_ ? list_->listWidth() : 0.0; }
    void setListWidth(double width);
    double listHeight() const { return list_ ? list_->listHeight() : 0.0; }
    void setListHeight(double height);

    // A C++ item: shown again from its fields when it is in the list, else nothing.
    void RefreshItem(const ui::ListItem& item);
    // A script record: the item at the same place as the first with the same text.
    void RefreshItem(const js::Value& record);
    void Refresh();
    // To the last row, animated over 0.2 s of the layer's clock.
    void ScrollToEnd();

    // Script functions, called whenever the list scrolls or its selection changes.
    js::Value onListScroll;
    js::Value onListChanged;
    // Kept for the game; no gesture of the list runs it.
    std::string onClick;

    void destroy();
    void dispose() override;

private:
    void callScript(const js::Value& function, const char* what);

    std::shared_ptr<ui::List> list_ = std::make_shared<ui::List>();
};

}  // namespace torvane
