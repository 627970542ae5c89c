/*
 * Keeps a stack of controllers and shows the top one's view below a navigation bar and a toolbar.
 * A stack operation ends a running transition, edits _stack, refreshes the bars and passes the old
 * and new top to transition(), which places the views and starts the animation. finishTransition()
 * then detaches the old view and sends the closing callbacks. While _transition is set, layout
 * places both views and not just the top one. The object must be owned by a shared_ptr, because
 * these paths take shared references to it.
 */
#include "ui/NavigationController.h"

#include "core/Log.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/ScrollView.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

UI_DEFINE_CLASS(NavigationController, "NavigationController")

void NavigationController::registerMembers(ClassBuilder<NavigationController>& c) {
    // The bar getters create their bar on first use, so they are not const: reading either
    // property can build a bar. The hidden setters are lambdas because a member pointer does not
    // carry the default animated argument.
    c.readonly(
         "navigationBar",
         [](const NavigationController& n) { return const_cast<NavigationController&>(n).navigationBar(); })
        .readonly(
            "toolbar",
            [](const NavigationController& n) { return const_cast<NavigationController&>(n).toolbar(); })
        .readonly("topViewController", &NavigationController::topViewController)
        .property("navigationBarHidden", &NavigationController::isNavigationBarHidden,
                  [](NavigationController& n, bool h) { n.setNavigationBarHidden(h); })
        .property("toolbarHidden", &NavigationController::isToolbarHidden,
                  [](NavigationController& n, bool h) { n.setToolbarHidden(h); })
        .method("pushViewController:animated:", &NavigationController::pushViewController)
        .method("popViewControllerAnimated:", &NavigationController::popViewControllerAnimated);
}

// What one push or pop needs until it ends. The shared references keep a popped controller alive
// until its last callbacks have run.
struct NavigationController::Transition {
    std::shared_ptr<ViewController> from, to;
    NavigationControllerOperation op = NavigationControllerOperation::None;
    bool animated = false;
    uint64_t generation = 0;
    std::function<void()> after;
    std::shared_ptr<AnimatedTransitioning> animator;
    std::unique_ptr<TransitionContext> context;
};

std::shared_ptr<NavigationController>
NavigationController::create(const std::shared_ptr<ViewController>& root) {
    auto n = std::make_shared<NavigationController>();
    // Not done in the constructor, because a push calls shared_from_this(), which needs an owning
    // shared_ptr.
    if (root) n->pushViewController(root, false);
    return n;
}

NavigationController::NavigationController() = default;
NavigationController::~NavigationController() = default;

void NavigationController::decodedChildViewController(const std::shared_ptr<ViewController>& child) {
    pushViewController(child, false);
}

// ---- bars ----

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
    // _bar is assigned before updateBars(), which does nothing without it and here catches up with
    // controllers that were pushed earlier.
    if (!_bar) {
        _bar = NavigationBar::create({0, 0, Screen::bounds().width(), NavigationBar::kHeight});
        _bar->setDelegate(std::dynamic_pointer_cast<NavigationBarDelegate>(shared_from_this()));
        updateBars();
    }
    return _bar;
}

const std::shared_ptr<Toolbar>& NavigationController::toolbar() {
    if (!_toolbar) {
        _toolbar = Toolbar::create({0, 0, Screen::bounds().width(), Toolbar::kHeight});
        _toolbar->setHidden(_toolbarHidden);
    }
    return _toolbar;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    _barHidden = hidden;
    navigationBar()->setHidden(hidden);
    if (auto v = viewIfLoaded()) v->setNeedsLayout();
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
    // Stored before toolbar() runs, because a newly created toolbar copies this flag.
    _toolbarHidden = hidden;
    toolbar()->setHidden(hidden);
    if (auto v = viewIfLoaded()) v->setNeedsLayout();
}

void NavigationController::updateBars() {
    if (!_bar) return;
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& c : _stack)
        items.push_back(c->navigationItem());
    _bar->setItems(items);
    if (auto top = topViewController()) toolbar()->setItems(top->toolbarItems());
    if (auto tabs = tabBarController())
        if (auto v = tabs->viewIfLoaded()) v->setNeedsLayout();
}

// Answers false because the pop itself shortens the bar's items through updateBars(); the bar must
// not drop one a second time.
bool NavigationController::navigationBarShouldPopItem(NavigationBar&, NavigationItem&) {
    popViewControllerAnimated(true);
    return false;
}

StatusBarStyle NavigationController::preferredStatusBarStyle() const {
    if (_bar && _bar->barStyle() == BarStyle::Black) return StatusBarStyle::LightContent;
    return StatusBarStyle::Default;
}

std::shared_ptr<ViewController> NavigationController::childViewControllerForStatusBarHidden() const {
    return topViewController();
}

// ---- view and layout ----

void NavigationController::loadView() {
    auto v = View::create(Screen::bounds());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    v->setClipsToBounds(true);
    // Set before the child is laid out, because layoutController() reads the container's bounds
    // through view().
    setView(v);
    v->addSubview(navigationBar());
    v->addSubview(toolbar());
    _bar->setHidden(_barHidden);
    _toolbar->setHidden(_toolbarHidden);
    if (auto top = topViewController()) {
        auto tv = top->view();
        layoutController(*top);
        // Both bars are already subviews, so going below the first of them puts the content under
        // both.
        v->insertSubviewBelow(tv, _bar);
    }
}

// Height by which the status bar covers the top of this view. A view whose top is at y = 5 gets
// StatusBar::kHeight - 5, and one at kHeight or lower gets 0, as does a view outside a window.
double NavigationController::statusBarInset() const {
    auto v = viewIfLoaded();
    if (!v || StatusBar::isHidden()) return 0;
    auto w = v->window();
    if (!w || w->windowLevel() >= WindowLevel::StatusBar) return 0;
    Point origin = v->convertPointToView({0, 0}, nullptr);
    return origin.y < StatusBar::kHeight ? std::max(0.0, StatusBar::kHeight - origin.y) : 0;
}

// Starts from the full bounds and takes off a strip for a visible bar that the content may not
// reach under. Reaching under needs the matching edge flag and either a translucent bar or a
// controller that accepts opaque ones. With bounds 480 high, no toolbar and an opaque bar not
// accepted, y is inset + NavigationBar::kHeight and the height is 480 - y.
Rect NavigationController::contentFrameForViewController(const ViewController& c) {
    auto v = view();
    Rect b = v->bounds();
    double inset = statusBarInset();
    double top = 0, bottom = b.height();
    unsigned edges = c.edgesForExtendedLayout();
    if (!_barHidden) {
        bool under = (edges & RectEdge::Top) &&
                     (navigationBar()->isTranslucent() || c.extendedLayoutIncludesOpaqueBars());
        if (!under) top = inset + NavigationBar::kHeight;
    }
    if (!_toolbarHidden) {
        bool under = (edges & RectEdge::Bottom) &&
                     (toolbar()->isTranslucent() || c.extendedLayoutIncludesOpaqueBars());
        if (!under) bottom -= Toolbar::kHeight;
    }
    return {0, top, b.width(), std::max(0.0, bottom - top)};
}

void NavigationController::layoutController(ViewController& c) {
    auto cv = c.view();
    Rect f = contentFrameForViewController(c);
    Rect old = cv->frame();
    // The old x is kept because layout can run in the middle of a slide, where x = 0 would make
    // the view jump.
    cv->setFrame({old.x(), f.y(), f.width(), f.height()});
    if (!c.automaticallyAdjustsScrollViewInsets()) return;
    // Insets go to the controller's view if it scrolls, otherwise to its first subview; deeper
    // scroll views are not searched.
    auto scroll = std::dynamic_pointer_cast<ScrollView>(cv);
    if (!scroll && !cv->subviews().empty())
        scroll = std::dynamic_pointer_cast<ScrollView>(cv->subviews().front());
    if (!scroll) return;
    double topInset = 0, bottomInset = 0;
    // An inset is needed where the frame reaches under a bar. A frame that already starts below
    // the navigation bar has y above 0 and gets no top inset, so the space is not counted twice.
    if (f.y() == 0) topInset = statusBarInset() + (_barHidden ? 0 : NavigationBar::kHeight);
    if (!_toolbarHidden && f.maxY() == view()->bounds().height()) bottomInset = Toolbar::kHeight;
    EdgeInsets in = scroll->contentInset();
    if (in.top == topInset && in.bottom == bottomInset) return;
    // Compared with the old inset, before it is replaced, so that content resting at the top stays
    // there: when the inset grows from 0 to 64, an offset of 0 becomes -64.
    bool atTop = scroll->contentOffset().y == -in.top;
    in.top = topInset;
    in.bottom = bottomInset;
    scroll->setContentInset(in);
    scroll->setScrollIndicatorInsets(in);
    if (atTop) scroll->setContentOffset({scroll->contentOffset().x, -topInset});
}

void NavigationController::viewWillLayoutSubviews() {
    auto v = viewIfLoaded();
    if (!v) return;
    Rect b = v->bounds();
    double inset = statusBarInset();
    _bar->setFrame({0, inset, b.width(), NavigationBar::kHeight});
    _bar->setBackgroundTopExtension(inset);
    _toolbar->setFrame({0, b.height() - Toolbar::kHeight, b.width(), Toolbar::kHeight});
    // Both views must follow a size change during a transition, but a view that now has another
    // superview is left alone.
    if (_transition) {
        for (auto& c : {_transition->from, _transition->to})
            if (c && c->viewIfLoaded() && c->viewIfLoaded()->superview() == v) layoutController(*c);
    } else if (auto top = topViewController()) {
        layoutController(*top);
    }
}

// ---- stack ----

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return _stack.empty() ? nullptr : _stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto p = presentedViewController()) return p;
    return topViewController();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
    auto top = topViewController();
    auto v = viewIfLoaded();
    if (top && v && top->viewIfLoaded() && top->viewIfLoaded()->superview() == v) return {top};
    return {};
}

// While this controller is itself still appearing the answer is false, so a push then is not
// animated and begins no appearance transitions.
bool NavigationController::isShowing() const {
    auto v = viewIfLoaded();
    return v && v->window() && appearanceState() == AppearanceState::Appeared;
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    if (!controller) return;
    // A controller can have just one parent and one place in the stack; otherwise the push is
    // refused and nothing changes.
    if (std::find(_stack.begin(), _stack.end(), controller) != _stack.end() ||
        controller->parentViewController()) {
        core::logWarning("ui", "Pushing %s, which is already in a stack, is not supported",
                         controller->className());
        return;
    }
    auto keep = sharedAs<NavigationController>();
    finishRunningTransition();
    auto from = topViewController();
    addChildViewController(controller);
    _stack.push_back(controller);
    updateBars();
    transition(from, controller, NavigationControllerOperation::Push, animated,
               [weak = std::weak_ptr<NavigationController>(keep), controller] {
                   // This lambda is stored in the object's own _transition, so a strong reference
                   // to it would form a cycle.
                   if (auto self = weak.lock()) controller->didMoveToParentViewController(self.get());
               });
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    if (_stack.size() < 2) return nullptr;
    auto keep = sharedAs<NavigationController>();
    finishRunningTransition();
    auto from = _stack.back();
    _stack.pop_back();
    from->willMoveToParentViewController(nullptr);
    // Set before the transition starts, so it already holds when the disappearance begins; removal
    // from the parent waits for the end.
    from->_movingFromParent = true;
    updateBars();
    transition(from, _stack.back(), NavigationControllerOperation::Pop, animated,
               [from] { from->removeFromParentViewController(); });
    return from;
}

std::vector<std::shared_ptr<ViewController>>
NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (_stack.empty()) return {};
    return popToViewController(_stack.front(), animated);
}

// Pops what lies above the given controller in one slide. With the stack A, B, C, D and target B,
// D slides away and C and D lose their parent together afterwards. An unknown controller or the
// current top gives an empty list.
std::vector<std::shared_ptr<ViewController>>
NavigationController::popToViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    auto it = std::find(_stack.begin(), _stack.end(), controller);
    if (it == _stack.end() || controller == _stack.back()) return {};
    auto keep = sharedAs<NavigationController>();
    finishRunningTransition();
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, _stack.end());
    _stack.erase(it + 1, _stack.end());
    for (auto& c : popped) {
        c->willMoveToParentViewController(nullptr);
        c->_movingFromParent = true;
    }
    updateBars();
    auto from = popped.back();
    transition(from, controller, NavigationControllerOperation::Pop, animated, [popped] {
        for (auto& c : popped)
            c->removeFromParentViewController();
    });
    return popped;
}

void NavigationController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                              bool animated) {
    auto keep = sharedAs<NavigationController>();
    finishRunningTransition();
    auto from = topViewController();
    auto old = _stack;
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& c : old)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
            c->willMoveToParentViewController(nullptr);
            removed.push_back(c);
        }
    std::vector<std::shared_ptr<ViewController>> added;
    for (auto& c : controllers)
        if (std::find(old.begin(), old.end(), c) == old.end()) {
            addChildViewController(c);
            added.push_back(c);
        }
    _stack = controllers;
    updateBars();
    auto to = topViewController();
    auto after = [weak = std::weak_ptr<NavigationController>(keep), removed, added] {
        auto self = weak.lock();
        for (auto& c : removed)
            c->removeFromParentViewController();
        if (self)
            for (auto& c : added)
                c->didMoveToParentViewController(self.get());
    };
    // An unchanged top leaves nothing to slide: replacing A, B, C with A, C removes B at once,
    // without a transition.
    if (from == to) {
        after();
        return;
    }
    // A new top that was in the old stack counts as going back: A, B, C to A, B is a pop, A to A,
    // B a push.
    bool wasInStack = std::find(old.begin(), old.end(), to) != old.end();
    transition(from, to,
               wasInStack ? NavigationControllerOperation::Pop : NavigationControllerOperation::Push,
               animated, after);
}

// ---- transitions ----

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to,
                                      NavigationControllerOperation op, bool animated,
                                      std::function<void()> after) {
    auto v = viewIfLoaded();
    if (!v) {
        // Nothing on the screen yet: the view shows the top controller when it loads.
        if (after) after();
        return;
    }
    bool showing = isShowing();
    if (!showing || !View::areAnimationsEnabled()) animated = animated && showing;
    to->loadViewIfNeeded();
    auto t = std::make_unique<Transition>();
    t->from = from;
    t->to = to;
    t->op = op;
    t->animated = animated;
    t->after = std::move(after);
    t->generation = ++_transitionGeneration;
    _transition = std::move(t);
    auto toView = to->view();
    layoutController(*to);
    // On a pop the uncovered view goes beneath the leaving one, which slides off over it; on a
    // push the new view covers the old one.
    if (op == NavigationControllerOperation::Pop && from && from->viewIfLoaded() &&
        from->viewIfLoaded()->superview() == v)
        v->insertSubviewBelow(toView, from->viewIfLoaded());
    else
        v->insertSubviewBelow(toView, _bar);
    if (showing) {
        if (from) from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    auto d = delegate();
    if (d) d->navigationControllerWillShowViewController(*this, *to, animated);
    // Without animation, or with no old view to move, the closing callbacks run before this method
    // returns.
    if (!animated || !from || !from->viewIfLoaded()) {
        finishTransition();
        return;
    }
    uint64_t generation = _transition->generation;
    std::weak_ptr<NavigationController> weak = sharedAs<NavigationController>();
    // A completion can arrive after its transition was ended early. If push 1 was cut short by pop
    // 2, the completion of 1 finds generation 2 and does nothing.
    auto done = [weak, generation](bool) {
        auto self = weak.lock();
        if (self && self->_transition && self->_transition->generation == generation)
            self->finishTransition();
    };
    if (d)
        _transition->animator = d->navigationControllerAnimationControllerForOperation(*this, op, *from, *to);
    if (_transition->animator) {
        _transition->context = std::make_unique<TransitionContext>(
            v, from, to, contentFrameForViewController(*to), true, [done](bool ok) { done(ok); });
        // Keeps the animator alive if it completes synchronously, because finishTransition() then
        // destroys the Transition that holds it.
        auto animator = _transition->animator;
        animator->animateTransition(*_transition->context);
        return;
    }
    auto fromView = from->viewIfLoaded();
    double w = v->bounds().width();
    Rect toFinal = toView->frame();
    Rect fromFinal = fromView->frame();
    toFinal.origin.x = 0;
    // With a width of 320, a push brings the new view from x = 320 to 0 and moves the old one to
    // -96. A pop brings the new view from -96 and moves the old one to 320.
    if (op == NavigationControllerOperation::Push) {
        toView->setFrame(toFinal.offsetBy(w, 0));
        fromFinal.origin.x = -std::round(w * 0.3);
    } else {
        toView->setFrame(toFinal.offsetBy(-std::round(w * 0.3), 0));
        fromFinal.origin.x = w;
    }
    View::animate(
        kTransitionDuration, 0, AnimationOption::CurveEaseInOut,
        [toView, fromView, toFinal, fromFinal] {
            toView->setFrame(toFinal);
            fromView->setFrame(fromFinal);
        },
        done);
}

void NavigationController::finishTransition() {
    if (!_transition) return;
    auto keep = sharedAs<NavigationController>();
    // Taken out of the member first, so a nested call returns at once and a callback below can
    // start a new transition without losing its state.
    auto t = std::move(_transition);
    auto v = viewIfLoaded();
    if (t->from && t->from != t->to) {
        if (auto fv = t->from->viewIfLoaded(); fv && fv->superview() == v) {
            fv->layer()->removeAllAnimations();
            fv->removeFromSuperview();
            Rect f = fv->frame();
            // The slide left this view off to one side; x goes back to 0 because
            // layoutController() would keep the stale value when it is shown again.
            fv->setFrame({0, f.y(), f.width(), f.height()});
        }
    }
    if (auto tv = t->to->viewIfLoaded()) {
        tv->layer()->removeAllAnimations();
        Rect f = tv->frame();
        tv->setFrame({0, f.y(), f.width(), f.height()});
    }
    // A popped controller hears that it left its parent before the uncovered one appears.
    bool pop = t->op == NavigationControllerOperation::Pop;
    if (t->from) t->from->endAppearanceTransition();
    if (pop && t->after) t->after();
    t->to->endAppearanceTransition();
    if (t->animator) t->animator->animationEnded(true);
    if (!pop && t->after) t->after();
    if (auto d = delegate()) d->navigationControllerDidShowViewController(*this, *t->to, t->animated);
    StatusBar::update();
    screensDidChange();
}

void NavigationController::finishRunningTransition() {
    if (_transition) finishTransition();
}

// ---- transition context ----

TransitionContext::TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
                                     std::shared_ptr<ViewController> to, Rect finalFrame, bool animated,
                                     std::function<void(bool)> onComplete)
    : _container(std::move(container))
    , _from(std::move(from))
    , _to(std::move(to))
    , _finalFrame(finalFrame)
    , _animated(animated)
    , _onComplete(std::move(onComplete)) {
    // Recorded now, before the animator moves the view; later queries return this starting
    // position.
    if (_from && _from->viewIfLoaded()) _initialFrame = _from->viewIfLoaded()->frame();
}

std::shared_ptr<View> TransitionContext::fromView() const {
    return _from ? _from->viewIfLoaded() : nullptr;
}

std::shared_ptr<View> TransitionContext::toView() const {
    return _to ? _to->viewIfLoaded() : nullptr;
}

Rect TransitionContext::finalFrameForViewController(const ViewController& c) const {
    return &c == _to.get() ? _finalFrame : Rect{};
}

Rect TransitionContext::initialFrameForViewController(const ViewController& c) const {
    return &c == _from.get() ? _initialFrame : Rect{};
}

void TransitionContext::completeTransition(bool didComplete) {
    if (_complete) return;
    _complete = true;
    // The callback can end the transition and so destroy this context. Moving it to a local keeps
    // the running function alive, and no member is touched after the call.
    auto cb = std::move(_onComplete);
    if (cb) cb(didComplete);
}

} // namespace ui
