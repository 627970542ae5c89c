/*
 * Holds what a navigation bar shows for one controller and reports edits to whoever installed the
 * change handler. The setters store the value and then call changed(), which does nothing while no
 * handler is set. The single-button accessors are a view of the button lists: they read the first
 * entry or replace the whole list.
 */
#include "ui/NavigationItem.h"

#include "ui/BarButtonItem.h"
#include "ui/Reflection.h"
#include "ui/View.h"

namespace ui {

UI_DEFINE_CLASS(NavigationItem, "NavigationItem")

void NavigationItem::registerMembers(ClassBuilder<NavigationItem>& c) {
    c.property("title", &NavigationItem::title, &NavigationItem::setTitle)
        .property("titleView", &NavigationItem::titleView, &NavigationItem::setTitleView)
        .property("backBarButtonItem", &NavigationItem::backBarButtonItem,
                  &NavigationItem::setBackBarButtonItem)
        .property("hidesBackButton", &NavigationItem::hidesBackButton,
                  [](NavigationItem& i, bool h) { i.setHidesBackButton(h); })
        .property(
            "leftBarButtonItem", &NavigationItem::leftBarButtonItem,
            [](NavigationItem& i, const std::shared_ptr<BarButtonItem>& b) { i.setLeftBarButtonItem(b); })
        .property(
            "rightBarButtonItem", &NavigationItem::rightBarButtonItem,
            [](NavigationItem& i, const std::shared_ptr<BarButtonItem>& b) { i.setRightBarButtonItem(b); })
        .method("setHidesBackButton:animated:", &NavigationItem::setHidesBackButton);
}

std::shared_ptr<NavigationItem> NavigationItem::create(const std::string& title) {
    auto i = std::make_shared<NavigationItem>();
    // Written directly, without changed(), because a new item has no handler yet.
    i->_title = title;
    return i;
}

void NavigationItem::setTitle(const std::string& title) {
    // An equal title is dropped here, so setting it again does not notify the handler.
    if (title == _title) return;
    _title = title;
    changed();
}

void NavigationItem::setTitleView(const std::shared_ptr<View>& view) {
    // Not compared with the old view, so setting the same one again still notifies.
    _titleView = view;
    changed();
}

void NavigationItem::setBackBarButtonItem(const std::shared_ptr<BarButtonItem>& item) {
    _backItem = item;
    changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool) {
    if (hides == _hidesBackButton) return;
    _hidesBackButton = hides;
    changed();
}

void NavigationItem::setLeftItemsSupplementBackButton(bool s) {
    _supplementBack = s;
    changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const {
    return _left.empty() ? nullptr : _left.front();
}

void NavigationItem::setLeftBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated) {
    // Replaces the whole list: with a and b set, passing c leaves just c, and null leaves an empty
    // list, not one holding a null entry.
    setLeftBarButtonItems(item ? std::vector{item} : std::vector<std::shared_ptr<BarButtonItem>>{}, animated);
}

void NavigationItem::setLeftBarButtonItems(const std::vector<std::shared_ptr<BarButtonItem>>& items, bool) {
    _left = items;
    changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
    // An empty list gives null; otherwise this is the outermost button.
    return _right.empty() ? nullptr : _right.front();
}

void NavigationItem::setRightBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated) {
    setRightBarButtonItems(item ? std::vector{item} : std::vector<std::shared_ptr<BarButtonItem>>{},
                           animated);
}

void NavigationItem::setRightBarButtonItems(const std::vector<std::shared_ptr<BarButtonItem>>& items, bool) {
    _right = items;
    changed();
}

} // namespace ui
