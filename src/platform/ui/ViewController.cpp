/*
 * Keeps a controller's view, its place in the tree of controllers and its appearance state in
 * step. The view is loaded on first request, and an appearance transition forces that load, then
 * passes from the controller down to the children whose views lie inside its own. Questions about
 * the surroundings, such as the nearest navigation controller, the presenter or whether the screen
 * is still up, are answered by walking the other way, up the weak parent and presenter links.
 * Callbacks may drop the last outside reference to a controller, so methods that run them often
 * hold a shared pointer to themselves first. Begin and end of an appearance transition must come
 * in pairs, since the end acts only on a transition under way.
 */
#include "ui/ViewController.h"

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "ui/BarButtonItem.h"
#include "ui/Enums.h"
#include "ui/Layout.h"
#include "ui/MainThreadCheck.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/Resources.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/Window.h"
#include "ui/internal/Presentation.h"

#include <algorithm>

namespace ui {

UI_DEFINE_CLASS(ViewController, "ViewController")

void ViewController::registerMembers(ClassBuilder<ViewController>& c) {
    // The getters for the view and the two bar items create their object on first use and so are
    // not const, hence the casts. Reading the "view" property can therefore load the view and run
    // viewDidLoad.
    c.property(
         "view", [](const ViewController& vc) { return const_cast<ViewController&>(vc).view(); },
         &ViewController::setView)
        .property("title", &ViewController::title, &ViewController::setTitle)
        .property("nibName", &ViewController::nibName, &ViewController::setNibName)
        .property("modalPresentationStyle", &ViewController::modalPresentationStyle,
                  &ViewController::setModalPresentationStyle, &enums::modalPresentationStyle())
        .property("modalTransitionStyle", &ViewController::modalTransitionStyle,
                  &ViewController::setModalTransitionStyle, &enums::modalTransitionStyle())
        .property("definesPresentationContext", &ViewController::definesPresentationContext,
                  &ViewController::setDefinesPresentationContext)
        .property("edgesForExtendedLayout", &ViewController::edgesForExtendedLayout,
                  &ViewController::setEdgesForExtendedLayout)
        .property("extendedLayoutIncludesOpaqueBars", &ViewController::extendedLayoutIncludesOpaqueBars,
                  &ViewController::setExtendedLayoutIncludesOpaqueBars)
        .property("automaticallyAdjustsScrollViewInsets",
                  &ViewController::automaticallyAdjustsScrollViewInsets,
                  &ViewController::setAutomaticallyAdjustsScrollViewInsets)
        .property("hidesBottomBarWhenPushed", &ViewController::hidesBottomBarWhenPushed,
                  &ViewController::setHidesBottomBarWhenPushed)
        .property("preferredContentSize", &ViewController::preferredContentSize,
                  &ViewController::setPreferredContentSize)
        .property(
            "tabBarItem",
            [](const ViewController& vc) { return const_cast<ViewController&>(vc).tabBarItem(); },
            &ViewController::setTabBarItem)
        .readonly("navigationItem",
                  [](const ViewController& vc) { return const_cast<ViewController&>(vc).navigationItem(); })
        .readonly("navigationController", &ViewController::navigationController)
        .readonly("tabBarController", &ViewController::tabBarController)
        .readonly("parentViewController", &ViewController::parentViewController)
        .readonly("presentedViewController", &ViewController::presentedViewController)
        .readonly("presentingViewController", &ViewController::presentingViewController)
        .method("setNeedsStatusBarAppearanceUpdate", &ViewController::setNeedsStatusBarAppearanceUpdate)
        .method("addChildViewController:", &ViewController::addChildViewController)
        .method("removeFromParentViewController", &ViewController::removeFromParentViewController);
}

std::shared_ptr<ViewController> ViewController::create() {
    return std::make_shared<ViewController>();
}

ViewController::ViewController() = default;

ViewController::~ViewController() {
    for (auto& c : _children)
        c->_parent.reset();
}

// Properties are applied before the children are decoded. Decoding stops at the first failure or
// null child, and children taken before that stay attached. A view child is refused when a view is
// already set, whether by an earlier child or otherwise.
void ViewController::initWithCoder(LayoutCoder& coder) {
    coder.applyProperties(*this);
    for (size_t i = 0; i < coder.childCount(); ++i) {
        if (coder.failed()) return;
        auto obj = coder.decodeChild(i);
        if (!obj) return;
        if (auto v = std::dynamic_pointer_cast<View>(obj)) {
            if (_view) {
                coder.fail("a view controller has one view");
                return;
            }
            setView(v);
        } else if (auto vc = std::dynamic_pointer_cast<ViewController>(obj)) {
            decodedChildViewController(vc);
        } else {
            coder.fail("a " + obj->className() + " cannot be the child of a view controller");
            return;
        }
    }
}

// Adding sends only the "will move" callback, so the matching "did move" is sent here to complete
// the pair.
void ViewController::decodedChildViewController(const std::shared_ptr<ViewController>& child) {
    addChildViewController(child);
    child->didMoveToParentViewController(this);
}

// ---- view ----

std::string ViewController::nibName() const {
    if (!_nibName.empty()) return _nibName;
    return className();
}

std::shared_ptr<View> ViewController::view() {
    checkMainThread("a screen");
    // While loadView runs, a nested call returns whatever is set so far, possibly null, instead of
    // starting the load again without end.
    if (_view || _loadingView) return _view;
    _loadingView = true;
    auto keep = sharedAs<ViewController>();
    loadView();
    // Covers an override of loadView that returns without setting a view, so that viewDidLoad
    // finds one.
    if (!_view) setView(View::create(Screen::bounds()));
    _loadingView = false;
    viewDidLoad();
    return _view;
}

void ViewController::loadView() {
    std::string name = nibName();
    // The plain base class is left out by name, and a layout that does not exist is a normal case
    // that goes to the plain view below without a log line.
    if (!name.empty() && name != "ViewController" && Resources::path("layouts", name, "layout")) {
        auto result = Layout::load(name, shared_from_this());
        if (!result) core::logError("ui", "%s", result.error);
        // A view that the layout managed to set is kept even when loading reported an error; the
        // plain view is used only when there is none.
        if (_view) return;
        if (result) core::logError("ui", "layout \"%s\" sets no view for its owner", name);
    }
    auto v = View::create(Screen::bounds());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
}

void ViewController::setView(const std::shared_ptr<View>& view) {
    if (view == _view) return;
    // The old view is unlinked only if it still names this controller; another controller may have
    // taken it over meanwhile, and its link must survive.
    if (_view && _view->viewController().get() == this) _view->setViewController({});
    _view = view;
    if (_view) _view->setViewController(std::static_pointer_cast<Responder>(shared_from_this()));
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
    if (_view) return _view->superview();
    return nullptr;
}

// ---- appearance ----

std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() const {
    std::vector<std::shared_ptr<ViewController>> out;
    if (!shouldAutomaticallyForwardAppearanceMethods() || !_view) return out;
    for (auto& c : _children)
        if (c->_view && c->_view->isDescendantOfView(_view.get())) out.push_back(c);
    return out;
}

// The state changes before the callback, so a repeated call from inside viewWillAppear or
// viewWillDisappear returns early. A transition may be reversed midway: from Appearing, a call
// with false moves to Disappearing and runs viewWillDisappear, though viewDidAppear never ran.
void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    auto keep = sharedAs<ViewController>();
    if (isAppearing) {
        if (_appearance == AppearanceState::Appeared || _appearance == AppearanceState::Appearing) return;
        loadViewIfNeeded();
        _appearance = AppearanceState::Appearing;
        _appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (_appearance == AppearanceState::Disappeared || _appearance == AppearanceState::Disappearing)
            return;
        _appearance = AppearanceState::Disappearing;
        _appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    // The list is built after the callback, so children added in viewWillAppear are included. It
    // is a separate vector of shared pointers, so callbacks may change _children during the loop.
    for (auto& c : childrenForAppearance())
        c->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
    auto keep = sharedAs<ViewController>();
    // Copied first because the callback may begin another transition and overwrite the field.
    bool animated = _appearanceAnimated;
    if (_appearance == AppearanceState::Appearing) {
        _appearance = AppearanceState::Appeared;
        _appearedOnce = true;
        viewDidAppear(animated);
    } else if (_appearance == AppearanceState::Disappearing) {
        _appearance = AppearanceState::Disappeared;
        viewDidDisappear(animated);
    } else {
        return;
    }
    // Cleared after the callback, so that viewDidAppear and viewDidDisappear can still ask whether
    // the controller is moving to or from a parent.
    _movingToParent = false;
    _movingFromParent = false;
    for (auto& c : childrenForAppearance())
        c->endAppearanceTransition();
}

// Climbs from this controller, taking the parent before the presenter at each step. Say a window's
// root A presents a navigation controller N with B on top, and B is covered by another screen: B
// is N's top, N leads to its presenter A, and A is a root, so B is Covered. Had another controller
// been pushed over B, the top test would fail and give Left.
ScreenPresence ViewController::presence() const {
    if (isShownInFront()) return ScreenPresence::InFront;
    // Up through its containers and the screens it was presented from to a window's root:
    // each must still show the one below it.
    for (const ViewController* c = this;;) {
        if (c->isBeingDismissed() || c->isMovingFromParentViewController()) return ScreenPresence::Left;
        if (auto parent = c->parentViewController()) {
            bool shown = false;
            if (auto stack = dynamic_cast<const NavigationController*>(parent.get()))
                shown = stack->topViewController().get() == c;
            else if (auto tabs = dynamic_cast<const TabBarController*>(parent.get()))
                shown = tabs->selectedViewController().get() == c;
            else
                shown = true;
            if (!shown) return ScreenPresence::Left;
            c = parent.get();
            continue;
        }
        if (auto presenter = c->_presenting.lock()) {
            c = presenter.get();
            continue;
        }
        // Here c is the topmost controller reached, so the _appearedOnce tested below is that
        // one's and not necessarily this controller's.
        for (const auto& window : Window::allWindows())
            if (window->rootViewController().get() == c) return ScreenPresence::Covered;
        // Not shown anywhere: left, unless it has never been on the screen yet (a screen that
        // is made, and asks for its content, before it is presented).
        return c->_appearedOnce ? ScreenPresence::Left : ScreenPresence::Covered;
    }
}

void ViewController::screensDidChange() {
    core::NotificationCenter::defaultCenter().post(kScreensDidChangeNotification);
}

void ViewController::screensDidChangeSoon() {
    // Blocks queued on the main loop run before it draws again or waits for input.
    static bool pending = false;
    if (pending) return;
    pending = true;
    core::RunLoop::main().async([] {
        // Cleared before posting, so that a change made by an observer queues a fresh post instead
        // of being swallowed. Three calls before the block runs still make one post.
        pending = false;
        screensDidChange();
    });
}

// Uses only a view already loaded, so the question has no side effect. The containers are checked
// too, because a child's view can still be in the window while its container is on the way out.
bool ViewController::isShownInFront() const {
    const auto& view = viewIfLoaded();
    auto window = view ? view->window() : nullptr;
    if (!window || !window->isInFront(*view)) return false;
    if (isBeingDismissed() || isMovingFromParentViewController()) return false;
    for (auto c = parentViewController(); c; c = c->parentViewController())
        if (c->isBeingDismissed() || c->isMovingFromParentViewController()) return false;
    return true;
}

// ---- title and items ----

void ViewController::setTitle(const std::string& title) {
    _title = title;
    if (_navigationItem) _navigationItem->setTitle(title);
    if (_tabBarItem) _tabBarItem->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!_navigationItem) _navigationItem = NavigationItem::create(_title);
    return _navigationItem;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
    if (!_tabBarItem) _tabBarItem = TabBarItem::create(_title);
    return _tabBarItem;
}

// Passing null drops the item, and the next call to tabBarItem() makes a new one from the title.
void ViewController::setTabBarItem(const std::shared_ptr<TabBarItem>& item) {
    _tabBarItem = item;
    if (auto tabs = tabBarController()) tabs->childTabBarItemsDidChange();
}

void ViewController::setToolbarItems(const std::vector<std::shared_ptr<BarButtonItem>>& items,
                                     bool animated) {
    _toolbarItems = items;
    // Only the stack's top controller changes the visible toolbar. For others, including a
    // controller nested inside the top one, the items are just stored.
    if (auto nav = navigationController(); nav && nav->topViewController().get() == this)
        nav->toolbar()->setItems(items, animated);
}

void ViewController::setEdgesForExtendedLayout(unsigned edges) {
    _edges = edges;
    // The parent's view is laid out again, not this one's, because the setting concerns how a
    // container places this view under its bars. A parent without a loaded view is left alone.
    if (auto p = parentViewController(); p && p->_view) p->_view->setNeedsLayout();
}

void ViewController::setExtendedLayoutIncludesOpaqueBars(bool b) {
    _includesOpaqueBars = b;
    if (auto p = parentViewController(); p && p->_view) p->_view->setNeedsLayout();
}

// ---- status bar ----

void ViewController::setNeedsStatusBarAppearanceUpdate() {
    StatusBar::update();
}

void ViewController::statusBarHeightDidChange() {
    if (_view) _view->setNeedsLayout();
}

// ---- orientation ----

unsigned ViewController::supportedInterfaceOrientations() const {
    return Screen::isTablet() ? OrientationMask::All : OrientationMask::AllButUpsideDown;
}

// Bit n of the mask stands for orientation n, so orientation 3 is allowed when the mask contains 1
// << 3, which is 8. The loop takes the lowest allowed number, and portrait is the answer if no bit
// in the range is set.
int ViewController::preferredInterfaceOrientationForPresentation() const {
    unsigned mask = supportedInterfaceOrientations();
    int current = interfaceOrientation();
    if (mask & (1u << current)) return current;
    for (int o = device::kOrientationPortrait; o <= device::kOrientationLandscapeLeft; ++o)
        if (mask & (1u << o)) return o;
    return device::kOrientationPortrait;
}

// Looks at the stored view so that asking does not load it; without a window the screen's own
// orientation counts.
int ViewController::interfaceOrientation() const {
    if (_view)
        if (auto w = _view->window()) return w->interfaceOrientation();
    return Screen::interfaceOrientation();
}

void ViewController::willRotateToInterfaceOrientation(int, double) {}
void ViewController::willAnimateRotationToInterfaceOrientation(int, double) {}
void ViewController::didRotateFromInterfaceOrientation(int) {}

// The controller hears of the rotation before its children, and the two deliveries below keep the
// same order. Overrides belong in the callbacks, as these delivery methods are not virtual.
void ViewController::deliverWillRotate(int orientation, double duration) {
    willRotateToInterfaceOrientation(orientation, duration);
    for (auto& c : childrenForRotation())
        c->deliverWillRotate(orientation, duration);
}

void ViewController::deliverWillAnimateRotation(int orientation, double duration) {
    willAnimateRotationToInterfaceOrientation(orientation, duration);
    for (auto& c : childrenForRotation())
        c->deliverWillAnimateRotation(orientation, duration);
}

void ViewController::deliverDidRotate(int from) {
    didRotateFromInterfaceOrientation(from);
    for (auto& c : childrenForRotation())
        c->deliverDidRotate(from);
}

void ViewController::attemptRotationToDeviceOrientation() {
    if (auto w = Window::mainWindow())
        w->rotateToInterfaceOrientation(device::Device::current().interfaceOrientation());
}

// ---- containment ----

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    if (auto old = child->parentViewController()) {
        if (old.get() == this) return;
        child->willMoveToParentViewController(nullptr);
        child->removeFromParentViewController();
    }
    child->willMoveToParentViewController(this);
    child->_parent = sharedAs<ViewController>();
    // Stays set until the child's next endAppearanceTransition, so its appearance callbacks can
    // tell an arrival from a plain return to the screen.
    child->_movingToParent = true;
    _children.push_back(child);
}

void ViewController::removeFromParentViewController() {
    auto p = parentViewController();
    if (!p) return;
    // The parent's list may hold the last reference, and erasing it would then destroy this object
    // before the lines below run.
    auto keep = sharedAs<ViewController>();
    auto& kids = p->_children;
    kids.erase(std::remove(kids.begin(), kids.end(), keep), kids.end());
    // Cleared before the callback, so that didMoveToParentViewController already sees no parent.
    _parent.reset();
    didMoveToParentViewController(nullptr);
}

// The search starts at the parent, so a navigation controller asking this gets an outer one or
// null, not itself. The tab bar search below works the same way.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto c = parentViewController(); c; c = c->parentViewController())
        if (auto n = std::dynamic_pointer_cast<NavigationController>(c)) return n;
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto c = parentViewController(); c; c = c->parentViewController())
        if (auto t = std::dynamic_pointer_cast<TabBarController>(c)) return t;
    return nullptr;
}

// A controller's own presenter wins; otherwise the question goes up to the parent, so a screen
// inside a presented navigation controller gets that container's presenter.
std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    if (auto p = _presenting.lock()) return p;
    if (auto parent = parentViewController()) return parent->presentingViewController();
    return nullptr;
}

} // namespace ui
