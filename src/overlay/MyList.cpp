/*
 * Presents a ui::List as a widget that scripts and C++ panels can drive. Calls from scripts come
 * in through the class table and are turned into list items. Scroll and selection events travel
 * the other way, through callbacks set in the constructor, to the script functions held by the
 * widget. A shown item is refreshed by replacing it with a copy of itself, which the other refresh
 * calls build on. After destroy() the list pointer is null, so the methods that use it test it
 * first.
 */
#include "overlay/MyList.hpp"

#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/js/Heap.hpp"

namespace torvane {

MyList::MyList(TorvaneEngine* engine) : MySprite(engine)
{
    display()->addChild(list_);
    // The callback holds a bare `this`, so the life token is tested first: the list is shared and
    // could outlive the widget.
    list_->onScroll = [this, life = lifeToken()] {
        if (!life.expired()) callScript(onListScroll, "onListScroll");
    };
    list_->onChange = [this, life = lifeToken()] {
        if (!life.expired()) callScript(onListChanged, "onListChanged");
    };
}

const js::ClassTable& MyList::table()
{
    static const js::ClassTable t =
        js::ClassBuilder<MyList>("MyList", &MySprite::table())
            .property("dataProvider", &MyList::dataProvider, &MyList::setDataProvider)
            .writeOnly("addItem", &MyList::addItem)
            .readOnly("selectedItem", &MyList::selectedItem)
            .property("selectedIndex", &MyList::selectedIndex, &MyList::setSelectedIndex)
            .property("listWidth", &MyList::listWidth, &MyList::setListWidth)
            .property("listHeight", &MyList::listHeight, &MyList::setListHeight)
            .field("onListScroll", &MyList::onListScroll)
            .field("onListChanged", &MyList::onListChanged)
            .field("onClick", &MyList::onClick)
            .method("RefreshItem", [](MyList& l, const js::Value& record) { l.RefreshItem(record); })
            .method("Refresh", &MyList::Refresh)
            .method("ScrollToEnd", &MyList::ScrollToEnd)
            .method("redraw", [](MyList&) {})
            .method("destroy", &MyList::destroy)
            .build();
    return t;
}

js::Value MyList::dataProvider() const
{
    js::Heap* heap = js::Heap::current();
    if (!heap) {
        return js::Value::null();
    }
    // Without a script heap the answer is null; with a heap but no list it is an empty array.
    js::Value items = heap->makeArray();
    if (list_) {
        std::uint32_t i = 0;
        for (const ui::ListItemPtr& item : list_->items()) {
            js::Value record = heap->makeObject();
            record.set("text", js::Value(item->text));
            items.set(i++, record);
        }
    }
    return items;
}

void MyList::setDataProvider(const js::Value& items)
{
    if (!list_) {
        return;
    }
    std::vector<ui::ListItemPtr> made;
    if (items.isObject()) {
        const std::uint32_t n = items.length();
        for (std::uint32_t i = 0; i < n; ++i) {
            const js::Value record = items.get(i);
            // Entries may be records or bare values: ["a", {text: "b"}] gives the rows "a" and
            // "b". An undefined text becomes an empty row, so row numbers still match the array's
            // indices.
            const js::Value text = record.isObject() ? record.get("text") : record;
            made.push_back(std::make_shared<ui::ListItem>(ui::ListItem{text.isUndefined() ? "" : text.toString(), {}}));
        }
    }
    list_->setItems(std::move(made));
}

void MyList::addItem(const std::string& text)
{
    if (list_) {
        list_->addItem(std::make_shared<ui::ListItem>(ui::ListItem{text, {}}));
    }
}

js::Value MyList::selectedItem() const
{
    const ui::ListItemPtr item = list_ ? list_->selectedItem() : nullptr;
    return item ? js::Value(item->text) : js::Value();
}

void MyList::setSelectedIndex(int index)
{
    if (list_) {
        list_->setSelectedIndex(index);
    }
}

void MyList::setListWidth(double width)
{
    // NaN leaves the size as it was. The list takes both sides together, so the other one is read
    // back and passed again.
    if (list_ && !std::isnan(width)) {
        list_->setSize(width, list_->listHeight());
    }
}

void MyList::setListHeight(double height)
{
    if (list_ && !std::isnan(height)) {
        list_->setSize(list_->listWidth(), height);
    }
}

void MyList::RefreshItem(const ui::ListItem& item)
{
    if (!list_) {
        return;
    }
    if (const auto index = list_->indexOf(item)) {
        // A fresh copy at the same place: its renderer reads the fields again.
        list_->replaceItemAt(*index, std::make_shared<ui::ListItem>(item));
    }
}

void MyList::RefreshItem(const js::Value& record)
{
    if (!list_ || !record.isObject()) {
        return;
    }
    const std::string text = record.get("text").toString();
    for (const ui::ListItemPtr& item : list_->items()) {
        if (item->text == text) {
            RefreshItem(*item);
            // Leaves at once, because the replacement changes the list being walked and only the
            // first match is wanted.
            return;
        }
    }
}

void MyList::Refresh()
{
    if (!list_) {
        return;
    }
    // Walks a copy of the pointers: each RefreshItem() replaces an entry in the list itself, and
    // the copy also keeps the old item alive while it is being copied.
    const auto items = list_->items();
    for (const ui::ListItemPtr& item : items) {
        RefreshItem(*item);
    }
}

void MyList::ScrollToEnd()
{
    if (!list_) {
        return;
    }
    list_->setVerticalScrollPosition(list_->verticalScrollPosition() + 1);
    list_->refresh();
    list_->scrollToPosition(list_->maxVerticalScrollPosition(), 0.2);
}

void MyList::callScript(const js::Value& function, const char* what)
{
    if (!function.isFunction()) {
        return;
    }
    // An error thrown by the script is logged here, so it does not unwind through the list code
    // that raised the event.
    try {
        function.call();
    } catch (const std::exception& error) {
        spdlog::warn("list {}: {}", what, error.what());
    }
}

void MyList::destroy()
{
    if (list_) {
        // The callbacks go first, since another holder of the list may keep it alive after this
        // pointer is dropped.
        list_->onScroll = nullptr;
        list_->onChange = nullptr;
        list_.reset();
    }
    display()->removeChildren();
}

void MyList::dispose()
{
    destroy();
    MySprite::dispose();
}

}  // namespace torvane
