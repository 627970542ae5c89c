/*
 * Keeps a list of child controllers and an index, and shows the selected child's view beneath a
 * tab bar. Taps, code selections and list changes that need another child all end in select, which
 * stores the index, updates the bar and swaps the views if this controller's view is loaded. If it
 * isn't, just the index and bar change, and loadView puts the child in later. The bar is made at
 * first use and filled from the children's items.
 */
#include "ui/TabBarController.h"

#include "ui/NavigationController.h"
#include "ui/Reflection.h"
#include "ui/TabBarItem.h"

#include <algorithm>

namespace ui {

UI_DEFINE_CLASS(TabBarController, "TabBarController")

void TabBarController::registerMembers(ClassBuilder<TabBarController>& c) {
    // tabBar() isn't const because it makes the bar on first use, hence the cast; reading this
    // property can create the bar.
    c.property("selectedIndex", &TabBarController::selectedIndex, &TabBarController::setSelectedIndex)
        .readonly("tabBar",
                  [](const TabBarController& t) { return const_cast<TabBarController&>(t).tabBar(); })
        .readonly("selectedViewController", &TabBarController::selectedViewController);
}

std::shared_ptr<TabBarController> TabBarController::create() {
    return std::make_shared<TabBarController>();
}

TabBarController::TabBarController() = default;

// The child is added to a copy, because setViewControllers compares the new list with the stored
// one to find who is new. The first decoded child becomes the selected one, as -1 is clamped to 0.
void TabBarController::decodedChildViewController(const std::shared_ptr<ViewController>& child) {
    auto list = _controllers;
    list.push_back(child);
    setViewControllers(list);
}

const std::shared_ptr<TabBar>& TabBarController::tabBar() {
    if (!_tabBar) {
        Rect s = Screen::bounds();
        _tabBar = TabBar::create({0, s.height() - TabBar::kHeight, s.width(), TabBar::kHeight});
        // shared_from_this needs a controller that a shared_ptr already owns, so the bar can't be
        // made in the constructor.
        _tabBar->setDelegate(std::dynamic_pointer_cast<TabBarDelegate>(shared_from_this()));
        // Has to follow the assignment of _tabBar, as it does nothing without a bar. Children set
        // earlier get into the bar here.
        childTabBarItemsDidChange();
    }
    return _tabBar;
}

void TabBarController::childTabBarItemsDidChange() {
    if (!_tabBar) return;
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (auto& c : _controllers)
        items.push_back(c->tabBarItem());
    // Items go in before the selection, since the bar ignores a selected item it doesn't hold.
    _tabBar->setItems(items);
    auto sel = selectedViewController();
    _tabBar->setSelectedItem(sel ? sel->tabBarItem() : nullptr);
}

void TabBarController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                          bool) {
    auto keep = sharedAs<TabBarController>();
    auto oldSelected = selectedViewController();
    for (auto& c : _controllers)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
            c->willMoveToParentViewController(nullptr);
            // Of the children being removed, just the selected one can be on screen, so it alone
            // gets appearance calls around the removal of its view.
            if (c == oldSelected && isViewLoaded()) {
                bool showing = appearanceState() == AppearanceState::Appeared;
                if (showing) c->beginAppearanceTransition(false, false);
                if (auto v = c->viewIfLoaded()) v->removeFromSuperview();
                if (showing) c->endAppearanceTransition();
            }
            c->removeFromParentViewController();
        }
    auto old = _controllers;
    _controllers = controllers;
    for (auto& c : _controllers)
        if (std::find(old.begin(), old.end(), c) == old.end()) {
            addChildViewController(c);
            c->didMoveToParentViewController(this);
        }
    // The selected child stays selected wherever it now stands; if it is gone, its old index is
    // clamped to the new list. With C selected in A, B, C, the list C, A gives index 0 and keeps
    // C, while the list A, B clamps 2 to 1 and selects B. An empty list leaves -1.
    int index = -1;
    if (oldSelected) {
        auto it = std::find(_controllers.begin(), _controllers.end(), oldSelected);
        if (it != _controllers.end()) index = static_cast<int>(it - _controllers.begin());
    }
    if (index < 0 && !_controllers.empty())
        index = std::clamp(_selected, 0, static_cast<int>(_controllers.size()) - 1);
    // With -1, select sees no old child and does the full switch. If the old child was kept, its
    // index is stored first, so select finds nothing to change and its view stays in place.
    _selected = -1;
    if (oldSelected && index >= 0 && _controllers[static_cast<size_t>(index)] == oldSelected)
        _selected = index;
    childTabBarItemsDidChange();
    if (index >= 0) select(index, false);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    if (_selected < 0 || _selected >= static_cast<int>(_controllers.size())) return nullptr;
    return _controllers[static_cast<size_t>(_selected)];
}

// An index outside the list is ignored. Selecting in code passes false, so the delegate is neither
// asked nor told.
void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= static_cast<int>(_controllers.size())) return;
    select(index, false);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
    auto it = std::find(_controllers.begin(), _controllers.end(), controller);
    if (it != _controllers.end()) select(static_cast<int>(it - _controllers.begin()), false);
}

void TabBarController::tabBarDidSelectItem(TabBar&, TabBarItem& item) {
    for (size_t i = 0; i < _controllers.size(); ++i)
        if (_controllers[i]->tabBarItem().get() == &item) {
            select(static_cast<int>(i), true);
            return;
        }
}

// The index must be valid, as it isn't checked here; the callers see to that.
void TabBarController::select(int index, bool fromUser) {
    auto keep = sharedAs<TabBarController>();
    auto to = _controllers[static_cast<size_t>(index)];
    auto from = selectedViewController();
    if (fromUser) {
        if (auto d = delegate(); d && !d->tabBarControllerShouldSelectViewController(*this, *to)) {
            // The bar moved its selection before reporting the tap, so a refusal has to set it
            // back.
            childTabBarItemsDidChange(); // the bar goes back to the old tab
            return;
        }
    }
    if (from == to) {
        if (fromUser) {
            if (auto nav = std::dynamic_pointer_cast<NavigationController>(to))
                nav->popToRootViewControllerAnimated(true);
            if (auto d = delegate()) d->tabBarControllerDidSelectViewController(*this, *to);
        }
        return;
    }
    // Stored before the views are swapped, because the layout below runs viewWillLayoutSubviews,
    // which gives its frame to the child this index selects.
    _selected = index;
    if (_tabBar) _tabBar->setSelectedItem(to->tabBarItem());
    auto v = viewIfLoaded();
    if (v) {
        to->loadViewIfNeeded();
        // Children get appearance calls here just when this controller is itself on screen. They
        // begin before the swap and end after the layout, so the new child has its final frame
        // when its appearance ends.
        bool showing = v->window() && appearanceState() == AppearanceState::Appeared;
        if (showing) {
            if (from) from->beginAppearanceTransition(false, false);
            to->beginAppearanceTransition(true, false);
        }
        if (from && from->viewIfLoaded() && from->viewIfLoaded()->superview() == v)
            from->viewIfLoaded()->removeFromSuperview();
        auto tv = to->view();
        tv->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        v->insertSubviewBelow(tv, tabBar());
        v->setNeedsLayout();
        v->layoutIfNeeded();
        if (showing) {
            if (from) from->endAppearanceTransition();
            to->endAppearanceTransition();
        }
    }
    if (fromUser)
        if (auto d = delegate()) d->tabBarControllerDidSelectViewController(*this, *to);
    StatusBar::update();
    screensDidChange();
}

// A selected child counts once its view is really inside this controller's view.
std::vector<std::shared_ptr<ViewController>> TabBarController::childrenForAppearance() const {
    auto sel = selectedViewController();
    auto v = viewIfLoaded();
    if (sel && v && sel->viewIfLoaded() && sel->viewIfLoaded()->superview() == v) return {sel};
    return {};
}

void TabBarController::loadView() {
    auto v = View::create(Screen::bounds());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
    v->addSubview(tabBar());
    // Inserted below the bar so that the bar stays on top; _tabBar is set by now, as the line
    // above went through tabBar().
    if (auto sel = selectedViewController()) v->insertSubviewBelow(sel->view(), _tabBar);
}

// The whole stack is searched, so the bar stays hidden for controllers pushed on top of one that
// hides it.
bool TabBarController::hidesTabBar() const {
    auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
    if (!nav) return false;
    for (auto& c : nav->viewControllers())
        if (c->hidesBottomBarWhenPushed()) return true;
    return false;
}

void TabBarController::viewWillLayoutSubviews() {
    auto v = viewIfLoaded();
    if (!v) return;
    Rect b = v->bounds();
    bool hidden = hidesTabBar();
    // Called through tabBar() so that _tabBar exists for the next line.
    tabBar()->setHidden(hidden);
    _tabBar->setFrame({0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight});
    // In a view 480 high the child gets 431 above the bar, or all 480 when the bar is hidden.
    if (auto sel = selectedViewController(); sel && sel->viewIfLoaded())
        sel->viewIfLoaded()->setFrame({0, 0, b.width(), hidden ? b.height() : b.height() - TabBar::kHeight});
}

} // namespace ui
