#pragma once
#include "ui/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class BarButtonItem;
class View;

// What a navigation bar shows for one controller: a title (or a title view), bar button items
// on either side and the back button that leads to it from the next controller.
class NavigationItem : public Object {
    UI_OBJECT(NavigationItem, Object)

public:
    NavigationItem() = default;
    static std::shared_ptr<NavigationItem> create(const std::string& title = {});

    const std::string& title() const { return _title; }
    void setTitle(const std::string& title);
    // Shown instead of the title when set.
    const std::shared_ptr<View>& titleView() const { return _titleView; }
    void setTitleView(const std::shared_ptr<View>& view);
    // The back button the next controller's bar shows (by default one titled like this item).
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return _backItem; }
    void setBackBarButtonItem(const std::shared_ptr<BarButtonItem>& item);
    bool hidesBackButton() const { return _hidesBackButton; }
    void setHidesBackButton(bool hides, bool animated = false);
    // With a left item, the back button stays too.
    bool leftItemsSupplementBackButton() const { return _supplementBack; }
    void setLeftItemsSupplementBackButton(bool s);

    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated = false);
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return _left; }
    void setLeftBarButtonItems(const std::vector<std::shared_ptr<BarButtonItem>>& items,
                               bool animated = false);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated = false);
    // Outermost first (the first one is at the right edge).
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return _right; }
    void setRightBarButtonItems(const std::vector<std::shared_ptr<BarButtonItem>>& items,
                                bool animated = false);

    // The bar that shows the item hears of changes here.
    void setChangeHandler(std::function<void()> handler) { _changed = std::move(handler); }

private:
    void changed() {
        if (_changed) _changed();
    }
    std::string _title;
    std::shared_ptr<View> _titleView;
    std::shared_ptr<BarButtonItem> _backItem;
    bool _hidesBackButton = false;
    bool _supplementBack = false;
    std::vector<std::shared_ptr<BarButtonItem>> _left;
    std::vector<std::shared_ptr<BarButtonItem>> _right;
    std::function<void()> _changed;
};

} // namespace ui
