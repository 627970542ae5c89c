#pragma once
#include "ui/NavigationBar.h"
#include "ui/Toolbar.h"
#include "ui/ViewController.h"
#include "ui/ViewControllerTransitioning.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class NavigationController;

enum class NavigationControllerOperation : int { None = 0, Push = 1, Pop = 2 };

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(NavigationController&, ViewController&,
                                                            bool animated) {
        (void)animated;
    }
    virtual void navigationControllerDidShowViewController(NavigationController&, ViewController&,
                                                           bool animated) {
        (void)animated;
    }
    // A custom animation for an animated push or pop; none: the standard slide.
    virtual std::shared_ptr<AnimatedTransitioning>
    navigationControllerAnimationControllerForOperation(NavigationController&, NavigationControllerOperation,
                                                        ViewController& from, ViewController& to) {
        (void)from;
        (void)to;
        return nullptr;
    }
};

// A stack of controllers, the top one shown under a navigation bar (and over an optional
// toolbar). Push and pop slide the views (0.35 s) unless the delegate supplies the
// animation; appearance callbacks run in the platform's order: the new view loads, the old
// controller will disappear, the new one will appear, the delegate hears willShow, and after
// the animation the old one did disappear, the new one did appear, the delegate didShow.
// An operation that arrives during a transition first finishes the running one.
class NavigationController : public ViewController, public NavigationBarDelegate {
    UI_OBJECT(NavigationController, ViewController)

public:
    static constexpr double kTransitionDuration = 0.35;
    static std::shared_ptr<NavigationController>
    create(const std::shared_ptr<ViewController>& root = nullptr);
    NavigationController();
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return _stack; }
    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                            bool animated = false);
    std::shared_ptr<ViewController> topViewController() const;
    // The top controller, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>>
    popToViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    bool isInTransition() const { return _transition != nullptr; }

    const std::shared_ptr<NavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return _barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    const std::shared_ptr<Toolbar>& toolbar();
    bool isToolbarHidden() const { return _toolbarHidden; }
    void setToolbarHidden(bool hidden, bool animated = false);

    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { _delegate = std::move(d); }
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return _delegate.lock(); }

    // Where the top controller's view goes (the bars left out where it may not reach under).
    Rect contentFrameForViewController(const ViewController& controller);

    void loadView() override;
    void viewWillLayoutSubviews() override;
    StatusBarStyle preferredStatusBarStyle() const override;
    std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const override;
    bool navigationBarShouldPopItem(NavigationBar& bar, NavigationItem& item) override;

protected:
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;
    void decodedChildViewController(const std::shared_ptr<ViewController>& child) override;

private:
    struct Transition;
    void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                    NavigationControllerOperation op, bool animated, std::function<void()> after);
    void finishTransition();
    void finishRunningTransition();
    bool isShowing() const;
    void updateBars();
    void layoutController(ViewController& controller);
    double statusBarInset() const;

    std::vector<std::shared_ptr<ViewController>> _stack;
    std::shared_ptr<NavigationBar> _bar;
    std::shared_ptr<Toolbar> _toolbar;
    bool _barHidden = false;
    bool _toolbarHidden = true;
    std::weak_ptr<NavigationControllerDelegate> _delegate;
    std::unique_ptr<Transition> _transition;
    uint64_t _transitionGeneration = 0;
};

} // namespace ui
