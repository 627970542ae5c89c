#pragma once
#include "ui/Responder.h"
#include "ui/Screen.h"
#include "ui/StatusBar.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class BarButtonItem;
class NavigationController;
class NavigationItem;
class PopoverController;
class TabBarController;
class TabBarItem;

// Edges of a controller's view that may reach under bars (the platform's bits).
namespace RectEdge {
inline constexpr unsigned None = 0;
inline constexpr unsigned Top = 1;
inline constexpr unsigned Left = 2;
inline constexpr unsigned Bottom = 4;
inline constexpr unsigned Right = 8;
inline constexpr unsigned All = 15;
} // namespace RectEdge

// Where a presented controller's view goes: over the whole window, or over the view of the
// controller that defines the presentation context (the platform's numbers; the others show
// full screen).
enum class ModalPresentationStyle : int { FullScreen = 0, PageSheet = 1, FormSheet = 2, CurrentContext = 3 };
// How it arrives: sliding up from the bottom, or fading in.
enum class ModalTransitionStyle : int { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2 };

// Where a controller is in its appearance: its view's coming onto or going off the screen.
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// Where a screen is for the person: in front; covered by something put over it (a screen
// presented over it or over one of its containers, its window hidden), which the screen comes
// back from when that goes, or not shown yet at all (made, and still to be presented); or left
// (popped, dismissed, its window's root replaced, no longer the screen its container shows).
enum class ScreenPresence { InFront, Covered, Left };

// Posted on the main thread whenever what the windows show may have changed: at once when a
// screen is presented, dismissed, pushed or popped, a tab chosen, a window's root replaced, a
// window shown or hidden; right after the work under way when a screen's view is put into or
// taken out of a window, or hidden or shown there, by whatever code (a screen laid over the
// others as a plain view). Whoever waits for a screen to be in front again looks then.
inline constexpr char kScreensDidChangeNotification[] = "ui.ScreensDidChange";

// Manages one view (loaded on first use, from the layout resource named after the class when
// there is one) and hears of its life: viewDidLoad, then viewWillAppear / viewDidAppear /
// viewWillDisappear / viewDidDisappear as the view comes and goes, in order across containers
// (a container's callback runs before its shown child's). Subclasses override the callbacks;
// they need not call the base.
//
// Containers hold children strongly (child -> parent is weak); a presenting controller holds
// the presented one.
class ViewController : public Responder {
    UI_OBJECT(ViewController, Responder)

public:
    static constexpr double kPresentationDuration = 0.4;

    static std::shared_ptr<ViewController> create();
    ViewController();
    ~ViewController() override;
    // From a layout: properties apply; a view child becomes the view, controller children
    // become children (containers take them as their controllers).
    void initWithCoder(LayoutCoder& coder) override;

    // ---- the view ----
    // Loads the view when needed (loadView, then viewDidLoad).
    std::shared_ptr<View> view();
    const std::shared_ptr<View>& viewIfLoaded() const { return _view; }
    bool isViewLoaded() const { return _view != nullptr; }
    void setView(const std::shared_ptr<View>& view);
    void loadViewIfNeeded() { (void)view(); }
    // The layout resource the view comes from: the class name unless set.
    std::string nibName() const;
    void setNibName(const std::string& name) { _nibName = name; }

    // Makes the view: from the layout resource (which connects "owner.view") when it exists,
    // else a plain view as large as the screen. Subclasses may build their own instead.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // Around the layout of the view's subviews.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    // ---- appearance ----
    // Tells the controller (and the children it forwards to) that its view is about to come
    // or go; endAppearanceTransition finishes it. Calls that would repeat the current state
    // are ignored.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    AppearanceState appearanceState() const { return _appearance; }
    bool isVisible() const { return _appearance == AppearanceState::Appeared; }
    // Whether children whose views are inside this view hear of appearance with it.
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    bool isBeingPresented() const { return _beingPresented; }
    bool isBeingDismissed() const { return _beingDismissed; }
    bool isMovingToParentViewController() const { return _movingToParent; }
    bool isMovingFromParentViewController() const { return _movingFromParent; }
    // Whether the screen is up for the person now: its view in a shown window, in front there
    // (no screen presented or laid over it), and neither it nor a container of it on its way
    // out (popped, dismissed). What work begun on a screen has to show is shown only while
    // this holds: the person who left the screen has left that work too.
    bool isShownInFront() const;
    // In front, covered or left (ScreenPresence).
    ScreenPresence presence() const;
    // Posts kScreensDidChangeNotification (the toolkit does after each change it makes).
    static void screensDidChange();
    // Posts it once the work under way is done (the main loop runs it before it draws again or
    // waits for input; calls meanwhile make one post): for a screen's view put into or taken
    // out of a window, moved or hidden there, often in the middle of other work that the
    // notification must not run into.
    static void screensDidChangeSoon();

    // ---- title and bar items ----
    const std::string& title() const { return _title; }
    // Also the title of the navigation item and the tab bar item.
    virtual void setTitle(const std::string& title);
    std::shared_ptr<NavigationItem> navigationItem();
    std::shared_ptr<TabBarItem> tabBarItem();
    void setTabBarItem(const std::shared_ptr<TabBarItem>& item);
    const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return _toolbarItems; }
    void setToolbarItems(const std::vector<std::shared_ptr<BarButtonItem>>& items, bool animated = false);
    bool hidesBottomBarWhenPushed() const { return _hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool h) { _hidesBottomBarWhenPushed = h; }

    // ---- layout under bars ----
    unsigned edgesForExtendedLayout() const { return _edges; }
    void setEdgesForExtendedLayout(unsigned edges);
    bool extendedLayoutIncludesOpaqueBars() const { return _includesOpaqueBars; }
    void setExtendedLayoutIncludesOpaqueBars(bool b);
    bool automaticallyAdjustsScrollViewInsets() const { return _adjustsScrollInsets; }
    void setAutomaticallyAdjustsScrollViewInsets(bool b) { _adjustsScrollInsets = b; }
    // Size wanted inside a popover (zero: the popover's own).
    Size preferredContentSize() const { return _preferredContentSize; }
    void setPreferredContentSize(Size s) { _preferredContentSize = s; }

    // ---- status bar ----
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    // A child whose wishes count instead (containers name their shown child).
    virtual std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const { return nullptr; }
    virtual std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const { return nullptr; }
    void setNeedsStatusBarAppearanceUpdate();
    // The status bar's height changed: the view lays out again (containers move their bars).
    virtual void statusBarHeightDidChange();

    // ---- orientation ----
    virtual bool shouldAutorotate() const { return true; }
    // All but upside down on phones, all on tablets.
    virtual unsigned supportedInterfaceOrientations() const;
    // The current orientation when supported, else the first supported one.
    virtual int preferredInterfaceOrientationForPresentation() const;
    int interfaceOrientation() const;
    virtual void willRotateToInterfaceOrientation(int orientation, double duration);
    virtual void willAnimateRotationToInterfaceOrientation(int orientation, double duration);
    virtual void didRotateFromInterfaceOrientation(int fromOrientation);
    // Turns the main window to the device's orientation if the top controller now allows it.
    static void attemptRotationToDeviceOrientation();

    // ---- containment ----
    std::shared_ptr<ViewController> parentViewController() const { return _parent.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return _children; }
    // Calls willMoveToParentViewController(this) on the child; the caller adds the child's view
    // and calls didMoveToParentViewController(this).
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    // Calls didMoveToParentViewController(null); the caller calls willMove... (null) first.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }
    // The nearest navigation / tab bar controller above (or this one).
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;

    // ---- presentation ----
    // Shows the controller over this one's context (see ModalPresentationStyle). False (and a
    // log line) when it cannot now: the context already presents something or is in a
    // transition, or the controller is shown elsewhere. Widgets retry on top of this.
    bool presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Whether presentViewController would show the controller now. Busy: the context presents
    // another controller, or a presentation or dismissal is under way there (it will be free
    // later). Unable: it will not be as things stand (the controller is shown elsewhere or is
    // this one, or the context's view is in no window). ui/PresentWhenFree.h waits on this.
    enum class PresentationReadiness { Free, Busy, Unable };
    PresentationReadiness readinessToPresent(const std::shared_ptr<ViewController>& controller);
    // Dismisses what this controller presents, or, when it presents nothing, this controller
    // from its presenter. The completion runs after the views are gone.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return _presented; }
    std::shared_ptr<ViewController> presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return _presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle s) { _presentationStyle = s; }
    ModalTransitionStyle modalTransitionStyle() const { return _transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle s) { _transitionStyle = s; }
    bool definesPresentationContext() const { return _definesContext; }
    void setDefinesPresentationContext(bool d) { _definesContext = d; }

    // The popover that shows this controller, if any.
    std::shared_ptr<PopoverController> popoverController() const { return _popover.lock(); }

    // The view's superview (touches that nobody handled travel on).
    std::shared_ptr<Responder> nextResponder() const override;

protected:
    // A child controller made from a layout.
    virtual void decodedChildViewController(const std::shared_ptr<ViewController>& child);
    // The children that appear and disappear with this controller. By default those whose
    // views are inside this view (when forwarding automatically); containers name their shown
    // child.
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const;
    // The children that hear of rotations (by default the same).
    virtual std::vector<std::shared_ptr<ViewController>> childrenForRotation() const {
        return childrenForAppearance();
    }

private:
    friend class Window;
    friend class NavigationController;
    friend class TabBarController;
    friend class PopoverController;
    friend class StatusBar;
    struct Presentation;
    void finishPresentation();
    void finishDismissal();
    std::shared_ptr<ViewController> presentationContext(ModalPresentationStyle style);
    // readinessToPresent, with the reason when it is not Free.
    PresentationReadiness readinessToPresent(const std::shared_ptr<ViewController>& controller,
                                             std::string& reason);
    void deliverWillRotate(int orientation, double duration);
    void deliverWillAnimateRotation(int orientation, double duration);
    void deliverDidRotate(int from);

    std::shared_ptr<View> _view;
    std::string _nibName;
    bool _loadingView = false;
    AppearanceState _appearance = AppearanceState::Disappeared;
    bool _appearanceAnimated = false;
    bool _beingPresented = false;
    bool _beingDismissed = false;
    bool _movingToParent = false;
    bool _movingFromParent = false;
    // Whether the view has been on the screen at least once (see presence()).
    bool _appearedOnce = false;

    std::string _title;
    std::shared_ptr<NavigationItem> _navigationItem;
    std::shared_ptr<TabBarItem> _tabBarItem;
    std::vector<std::shared_ptr<BarButtonItem>> _toolbarItems;
    bool _hidesBottomBarWhenPushed = false;
    unsigned _edges = RectEdge::All;
    bool _includesOpaqueBars = false;
    bool _adjustsScrollInsets = true;
    Size _preferredContentSize;

    std::weak_ptr<ViewController> _parent;
    std::vector<std::shared_ptr<ViewController>> _children;

    std::shared_ptr<ViewController> _presented;
    std::weak_ptr<ViewController> _presenting;
    std::unique_ptr<Presentation> _presentation; // held by the presenting side
    ModalPresentationStyle _presentationStyle = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle _transitionStyle = ModalTransitionStyle::CoverVertical;
    bool _definesContext = false;
    std::weak_ptr<PopoverController> _popover;
};

} // namespace ui
