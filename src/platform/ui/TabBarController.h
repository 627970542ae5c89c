#pragma once
#include "ui/TabBar.h"
#include "ui/ViewController.h"

#include <memory>
#include <vector>

namespace ui {

class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    // Asked when the user taps a tab (not for selections in code).
    virtual bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController&) {
        return true;
    }
    virtual void tabBarControllerDidSelectViewController(TabBarController&, ViewController&) {}
};

// Controllers side by side, one shown above a tab bar. Switching tabs swaps the views at once:
// the old controller will disappear, the new one will appear, then did disappear / did appear.
// Tapping the selected tab again takes a navigation controller back to its root.
class TabBarController : public ViewController, public TabBarDelegate {
    UI_OBJECT(TabBarController, ViewController)

public:
    static std::shared_ptr<TabBarController> create();
    TabBarController();

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return _controllers; }
    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                            bool animated = false);
    // -1 when there are no controllers.
    int selectedIndex() const { return _selected; }
    void setSelectedIndex(int index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>& controller);
    const std::shared_ptr<TabBar>& tabBar();

    void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { _delegate = std::move(d); }
    std::shared_ptr<TabBarControllerDelegate> delegate() const { return _delegate.lock(); }

    // A child's tab bar item changed (the bar shows the new one).
    void childTabBarItemsDidChange();

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const override {
        return selectedViewController();
    }
    std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const override {
        return selectedViewController();
    }
    void tabBarDidSelectItem(TabBar& bar, TabBarItem& item) override;

protected:
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;
    void decodedChildViewController(const std::shared_ptr<ViewController>& child) override;

private:
    void select(int index, bool fromUser);
    bool hidesTabBar() const;
    std::vector<std::shared_ptr<ViewController>> _controllers;
    int _selected = -1;
    std::shared_ptr<TabBar> _tabBar;
    std::weak_ptr<TabBarControllerDelegate> _delegate;
};

} // namespace ui
