#include "ui/Window.h"

#include "core/Clock.h"
#include "core/NotificationCenter.h"
#include "ui/BarButtonItem.h"
#include "ui/Control.h"
#include "ui/DrawnViews.h"
#include "ui/FrameOnScreen.h"
#include "ui/GestureRecognizer.h"
#include "ui/Layer.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/PopoverController.h"
#include "ui/Reflection.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"
#include "ui/ViewDump.h"
#include "ui/internal/StatusBarView.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(Window, "Window")

void Window::registerMembers(ClassBuilder<Window>& c) {
    c.property("windowLevel", &Window::windowLevel, &Window::setWindowLevel)
        .property("rootViewController", &Window::rootViewController, &Window::setRootViewController)
        .method("makeKeyAndVisible", &Window::makeKeyAndVisible);
}

namespace {
std::vector<std::weak_ptr<Window>>& registry() {
    static std::vector<std::weak_ptr<Window>> list;
    return list;
}
std::weak_ptr<Window> gKeyWindow;
// Windows that were key before the current one, most recent last.
std::vector<std::weak_ptr<Window>>& keyHistory() {
    static std::vector<std::weak_ptr<Window>> list;
    return list;
}
std::function<unsigned(const Window&)> gOrientationsHandler;
} // namespace

// ---- Touch ----

std::shared_ptr<Window> Touch::window() const {
    return _window.lock();
}

Point Touch::locationInView(const View* view) const {
    if (!view) return _location;
    return view->convertPointFromView(_location, nullptr);
}

Point Touch::previousLocationInView(const View* view) const {
    if (!view) return _previous;
    return view->convertPointFromView(_previous, nullptr);
}

// ---- Window ----

std::shared_ptr<Window> Window::create(const Rect& frame) {
    return makeView<Window>(frame);
}

std::shared_ptr<Window> Window::create() {
    return makeView<Window>(Screen::bounds());
}

Window::Window() {
    View::setHidden(true);
    _orientation = Screen::interfaceOrientation();
}

Window::~Window() {
    auto& r = registry();
    r.erase(
        std::remove_if(r.begin(), r.end(), [this](auto& w) { return w.expired() || w.lock().get() == this; }),
        r.end());
}

void Window::initWithFrame(const Rect& frame) {
    View::initWithFrame(frame);
    registerWindow();
}

void Window::initWithCoder(LayoutCoder& coder) {
    View::initWithCoder(coder);
    registerWindow();
}

void Window::registerWindow() {
    static uint64_t made = 0;
    _drawingOrder = ++made;
    auto& r = registry();
    r.erase(std::remove_if(r.begin(), r.end(), [](auto& w) { return w.expired(); }), r.end());
    r.push_back(std::static_pointer_cast<Window>(shared_from_this()));
    updateStatusBarView();
    // Turning the device turns the application's main window when its top controller agrees.
    std::weak_ptr<Window> weak = std::static_pointer_cast<Window>(shared_from_this());
    _deviceOrientation = core::NotificationCenter::defaultCenter().addObserver(
        device::kOrientationDidChangeNotification, nullptr, [weak](const core::Notification&) {
            auto self = weak.lock();
            if (self && self == mainWindow())
                self->rotateToInterfaceOrientation(device::Device::current().interfaceOrientation());
        });
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    auto old = gKeyWindow.lock();
    if (old == self) return;
    auto& h = keyHistory();
    h.erase(std::remove_if(h.begin(), h.end(),
                           [&](auto& w) { return w.expired() || w.lock() == self || w.lock() == old; }),
            h.end());
    if (old) h.push_back(old);
    gKeyWindow = self;
}

void Window::setHidden(bool hidden) {
    bool was = isHidden();
    View::setHidden(hidden);
    if (was == hidden) return;
    if (hidden && isKeyWindow()) {
        // The key goes back to the most recent earlier key window that is still shown.
        gKeyWindow.reset();
        auto& h = keyHistory();
        while (!h.empty()) {
            auto w = h.back().lock();
            h.pop_back();
            if (w && w.get() != this && !w->isHidden()) {
                gKeyWindow = w;
                break;
            }
        }
    }
    if (_root) rootAppearance(!hidden);
    StatusBar::update();
    ViewController::screensDidChange();
}

void Window::setWindowLevel(double level) {
    _level = level;
    updateStatusBarView();
}

// ---- root controller ----

void Window::rootAppearance(bool appearing) {
    std::vector<std::shared_ptr<ViewController>> shown{_root};
    for (auto c = _root->presentedViewController(); c; c = c->presentedViewController())
        shown.push_back(c);
    // Only the top of a presentation chain is on the screen.
    auto& c = shown.back();
    c->beginAppearanceTransition(appearing, false);
    c->endAppearanceTransition();
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    if (controller == _root) return;
    auto keep = std::static_pointer_cast<Window>(shared_from_this());
    auto old = _root;
    if (controller) controller->loadViewIfNeeded();
    bool visible = !isHidden();
    std::vector<std::shared_ptr<ViewController>> oldChain;
    for (auto c = old; c; c = c->presentedViewController())
        oldChain.push_back(c);
    if (visible && old) oldChain.back()->beginAppearanceTransition(false, false);
    if (visible && controller) controller->beginAppearanceTransition(true, false);
    for (auto& c : oldChain)
        if (c->viewIfLoaded() && c->viewIfLoaded()->superview().get() == this)
            c->viewIfLoaded()->removeFromSuperview();
    _root = controller;
    if (controller) {
        auto v = controller->view();
        v->setFrame(bounds());
        v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        insertSubviewAtIndex(v, 0);
        ensureSupportedOrientation();
    }
    if (visible && old) oldChain.back()->endAppearanceTransition();
    if (visible && controller) controller->endAppearanceTransition();
    StatusBar::update();
    ViewController::screensDidChange();
}

std::shared_ptr<ViewController> Window::topViewController() const {
    auto c = _root;
    while (c && c->presentedViewController())
        c = c->presentedViewController();
    return c;
}

namespace {

// The innermost screen in front: from the window down through the frontmost shown view that
// holds a screen at each level, the last controller's view on the way that is a screen of its
// own there (a presented page, a popover's content, a container's shown child, a screen laid over
// the one before it and covering it: not a controller's view that merely stands inside a screen).
std::shared_ptr<ViewController> frontmostController(const View& window) {
    std::shared_ptr<ViewController> found;
    for (const View* view = &window;;) {
        const View* next = nullptr;
        const auto& subviews = view->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend() && !next; ++it)
            if (!(*it)->isHidden() && (*it)->holdsScreen()) next = it->get();
        if (!next) return found;
        if (auto controller = std::dynamic_pointer_cast<ViewController>(next->viewController())) {
            const auto before = found ? found->viewIfLoaded() : nullptr;
            const Rect covered = before ? before->convertRectToView(before->bounds(), nullptr) : Rect{};
            if (!before || controller->parentViewController() ||
                next->convertRectToView(next->bounds(), nullptr).intersection(covered) == covered)
                found = controller;
        }
        view = next;
    }
}

// The screen and its containers, innermost first. Never one that presented it or that it was laid
// over: those lie beneath.
std::vector<std::shared_ptr<ViewController>> screensOutward(const std::shared_ptr<ViewController>& shown) {
    std::vector<std::shared_ptr<ViewController>> out;
    for (auto c = shown; c; c = c->parentViewController())
        out.push_back(c);
    return out;
}

// The bar's Cancel or Done of the screen, where its stack shows the bar: the way out of a page
// presented as a dialog (a form, a picker, terms, the settings).
std::shared_ptr<BarButtonItem> closingBarItem(ViewController& c) {
    auto stack = c.navigationController();
    if (!stack || stack->isNavigationBarHidden() || stack->topViewController().get() != &c) return nullptr;
    auto item = c.navigationItem();
    for (const auto* items : {&item->leftBarButtonItems(), &item->rightBarButtonItems()})
        for (const auto& button : *items)
            if (button && button->isEnabled() && button->hasAction() &&
                (button->systemItem() == BarButtonSystemItem::Cancel ||
                 button->systemItem() == BarButtonSystemItem::Done))
                return button;
    return nullptr;
}

// The back button the bar shows over the screen, when the screen is the top of its stack.
std::shared_ptr<Control> backButton(ViewController& c) {
    auto stack = c.navigationController();
    if (!stack || stack->isNavigationBarHidden() || stack->topViewController().get() != &c) return nullptr;
    auto button = std::dynamic_pointer_cast<Control>(stack->navigationBar()->backButtonView());
    return button && !button->isHidden() && button->isEnabled() ? button : nullptr;
}

} // namespace

bool Window::performEscape() {
    // What is laid straight on the window over the screens (a sheet, a panel; no screen of its
    // own) is in front of them: it takes Escape, or, where it takes clicks, keeps it from them.
    const auto& laid = subviews();
    for (auto it = laid.rbegin(); it != laid.rend(); ++it) {
        if (*it == _statusBarView || (*it)->isHidden()) continue;
        if ((*it)->holdsScreen()) break;
        if ((*it)->accessibilityPerformEscape()) return true;
        if ((*it)->isUserInteractionEnabled()) return false;
    }
    auto shown = frontmostController(*this);
    if (!shown) shown = topViewController();
    if (!shown) return false;
    // Down to what it presents and to the screen it shows (a stack's top, a tab's selected one),
    // where its view has not led there yet.
    for (;;) {
        if (auto presented = shown->presentedViewController()) {
            shown = presented;
            continue;
        }
        auto children = shown->childrenForAppearance();
        if (children.empty()) break;
        shown = children.back();
    }
    const auto screens = screensOutward(shown);
    // A screen that takes Escape itself.
    for (const auto& c : screens)
        if (c->accessibilityPerformEscape()) return true;
    // Else the way out that the bar over the screen in front shows, as a click on it: the Cancel
    // or Done of a page presented as a dialog, the Back of a pushed page; where the innermost has
    // none, the one of the screen around it.
    for (const auto& c : screens) {
        if (auto button = closingBarItem(*c)) {
            button->sendAction();
            return true;
        }
        if (auto back = backButton(*c)) {
            back->sendActionsForControlEvents(ControlEvent::TouchUpInside);
            return true;
        }
    }
    // A popover without a way out of its own goes as a click outside it takes it (its delegate
    // may keep it up).
    for (const auto& c : screens)
        if (auto popover = c->popoverController(); popover && popover->isPopoverVisible()) {
            popover->tappedOutside();
            return true;
        }
    return false;
}

// ---- keys ----

std::shared_ptr<Window> Window::frontWindow() {
    auto shown = visibleWindows();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->isUserInteractionEnabled()) return *it;
    return nullptr;
}

bool Window::isInFront(const View& view) const {
    if (isHidden() || view.window().get() != this) return false;
    const Rect area = view.convertRectToView(view.bounds(), nullptr);
    for (const View* v = &view; v != this;) {
        if (v->isHidden()) return false;
        auto superview = v->superview();
        if (!superview) return false;
        // A screen put over it later (a presented screen goes above its presenter, a popover
        // and a controller's overlay above the screens) covers it; plain views (a bar, a
        // header, a spinner) do not.
        const auto& siblings = superview->subviews();
        auto it = std::find_if(siblings.begin(), siblings.end(), [v](const auto& s) { return s.get() == v; });
        if (it != siblings.end())
            for (++it; it != siblings.end(); ++it)
                if (!(*it)->isHidden() &&
                    (*it)->convertRectToView((*it)->bounds(), nullptr).intersects(area) &&
                    (*it)->holdsScreen())
                    return false;
        v = superview.get();
    }
    // A window above this one that shows a screen there (a notice's page) covers it as well;
    // alerts, action sheets and the progress box show no screen.
    const Rect onScreen = area.offsetBy(frame().x(), frame().y());
    const auto shown = visibleWindows();
    auto above = std::find_if(shown.begin(), shown.end(), [this](const auto& w) { return w.get() == this; });
    if (above != shown.end())
        for (++above; above != shown.end(); ++above)
            if ((*above)->frame().intersects(onScreen) && (*above)->holdsScreen()) return false;
    return true;
}

std::shared_ptr<KeyInput> Window::frontKeyInput() {
    auto responder = Responder::firstResponder();
    auto input = std::dynamic_pointer_cast<KeyInput>(responder);
    auto view = std::dynamic_pointer_cast<View>(responder);
    if (!input || !view) return nullptr;
    auto front = frontWindow();
    return front && front->isInFront(*view) ? input : nullptr;
}

bool Window::performEscapeInFront() {
    auto front = frontWindow();
    // What is coming or going takes no key either: a second Escape of a burst must not reach
    // the screen that the first one's dialog uncovers.
    return front && !front->isCoverMoving() && front->performEscape();
}

std::shared_ptr<Window> Window::mainWindow() {
    auto key = keyWindow();
    if (key && !key->isHidden() && key->windowLevel() < WindowLevel::StatusBar) return key;
    for (auto& w : visibleWindows())
        if (w->windowLevel() < WindowLevel::StatusBar && w->rootViewController()) return w;
    for (auto& w : visibleWindows())
        if (w->windowLevel() < WindowLevel::StatusBar) return w;
    return nullptr;
}

// ---- orientation ----

void Window::setSupportedOrientationsHandler(std::function<unsigned(const Window&)> handler) {
    gOrientationsHandler = std::move(handler);
}

unsigned Window::supportedInterfaceOrientations() const {
    unsigned mask = gOrientationsHandler ? gOrientationsHandler(*this) : OrientationMask::All;
    if (auto top = topViewController()) {
        unsigned own = top->supportedInterfaceOrientations();
        if (mask & own) mask &= own;
    }
    return mask;
}

bool Window::rotateToInterfaceOrientation(int orientation, bool force) {
    if (orientation < device::kOrientationPortrait || orientation > device::kOrientationLandscapeLeft)
        return false;
    if (orientation == _orientation) return true;
    auto keep = std::static_pointer_cast<Window>(shared_from_this());
    if (!(supportedInterfaceOrientations() & (1u << orientation))) return false;
    auto top = topViewController();
    if (!force && top && !top->shouldAutorotate()) return false;
    int from = _orientation;
    if (top) top->deliverWillRotate(orientation, 0);
    _orientation = orientation;
    const Rect screenBefore = Screen::bounds();
    if (windowLevel() < WindowLevel::StatusBar) Screen::setInterfaceOrientation(orientation);
    Size s = Screen::portraitSize();
    Rect f = frame();
    setFrame(isLandscape(orientation) ? Rect{f.x(), f.y(), s.height, s.width}
                                      : Rect{f.x(), f.y(), s.width, s.height});
    if (top) top->deliverWillAnimateRotation(orientation, 0);
    layoutIfNeeded();
    if (Screen::bounds() != screenBefore)
        for (auto& w : allWindows())
            if (w.get() != this) w->turnWithScreen(screenBefore);
    if (top) top->deliverDidRotate(from);
    return true;
}

void Window::turnWithScreen(const Rect& screenBefore) {
    // Only what shows over the application and covered the whole screen: a dialog shown before
    // the screen turned is laid out on the screen as it is now, not left as it was shown. A
    // window its owner placed elsewhere, and the application's own windows, stay as they are.
    if (windowLevel() < WindowLevel::StatusBar || frame() != screenBefore) return;
    _orientation = Screen::interfaceOrientation();
    setFrame(Screen::bounds());
    layoutIfNeeded();
}

void Window::ensureSupportedOrientation() {
    unsigned mask = supportedInterfaceOrientations();
    if (mask & (1u << _orientation)) return;
    int target = 0;
    if (auto top = topViewController()) target = top->preferredInterfaceOrientationForPresentation();
    if (!(mask & (1u << target)))
        for (int o = device::kOrientationPortrait; o <= device::kOrientationLandscapeLeft; ++o)
            if (mask & (1u << o)) {
                target = o;
                break;
            }
    if (target) rotateToInterfaceOrientation(target, true);
}

void Window::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    for (auto c = _root; c; c = c->presentedViewController()) {
        auto v = c->viewIfLoaded();
        if (v && v->superview().get() == this) v->setFrame(b);
    }
    if (_statusBarView) {
        _statusBarView->setFrame({0, 0, b.width(), StatusBar::kHeight});
        bringSubviewToFront(_statusBarView);
    }
}

void Window::didAddSubview(View* subview) {
    View::didAddSubview(subview);
    if (_statusBarView && subview != _statusBarView.get()) bringSubviewToFront(_statusBarView);
}

void Window::updateStatusBarView() {
    bool wanted = _level < WindowLevel::StatusBar;
    if (wanted && !_statusBarView) {
        _statusBarView = std::make_shared<StatusBarView>();
        _statusBarView->initWithFrame({0, 0, bounds().width(), StatusBar::kHeight});
        addSubview(_statusBarView);
    } else if (!wanted && _statusBarView) {
        _statusBarView->removeFromSuperview();
        _statusBarView = nullptr;
    }
    if (_statusBarView) {
        _statusBarView->setHidden(StatusBar::isHidden());
        _statusBarView->setNeedsDisplay();
    }
}

// ---- status bar taps ----

namespace {
void findScrollsToTop(const std::shared_ptr<View>& v, std::vector<std::shared_ptr<ScrollView>>& out) {
    if (v->isHidden()) return;
    if (auto s = std::dynamic_pointer_cast<ScrollView>(v); s && s->scrollsToTop()) out.push_back(s);
    for (auto& sub : v->subviews())
        findScrollsToTop(sub, out);
}
} // namespace

bool Window::scrollToTop() {
    std::vector<std::shared_ptr<ScrollView>> found;
    findScrollsToTop(std::static_pointer_cast<View>(shared_from_this()), found);
    // Only one scroll view may answer; with several nobody knows which one was meant.
    if (found.size() != 1) return false;
    return found.front()->scrollToTop();
}

bool Window::isKeyWindow() const {
    return gKeyWindow.lock().get() == this;
}

std::shared_ptr<Window> Window::keyWindow() {
    return gKeyWindow.lock();
}

std::vector<std::shared_ptr<Window>> Window::allWindows() {
    std::vector<std::shared_ptr<Window>> out;
    for (auto& w : registry())
        if (auto s = w.lock()) out.push_back(s);
    return out;
}

std::vector<std::shared_ptr<Window>> Window::visibleWindows() {
    auto all = allWindows();
    all.erase(std::remove_if(all.begin(), all.end(), [](auto& w) { return w->isHidden(); }), all.end());
    std::stable_sort(all.begin(), all.end(),
                     [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); });
    return all;
}

std::shared_ptr<Window> Window::windowAt(Point screenPoint) {
    std::shared_ptr<Window> drawn;
    auto shown = visibleWindows();
    for (auto it = shown.rbegin(); it != shown.rend() && !drawn; ++it) {
        // As the renderer draws it: its presentation, not the values its animation heads for
        // (an alert fading out already has an alpha of 0, yet still covers the screen).
        if (!(*it)->isUserInteractionEnabled() || !(*it)->layer()->isDrawnNow()) continue;
        (*it)->layoutIfNeeded();
        if ((*it)->pointInside(screenPoint - (*it)->frame().origin)) drawn = *it;
    }
    // The person clicked on the frame the screen shows, which may still show a window that has
    // faded out or gone by the clock since (an alert after its OK).
    std::shared_ptr<Window> onScreen;
    double level = 0;
    uint64_t order = 0;
    if (!FrameOnScreen::windowShownAt(screenPoint, onScreen, level, order)) return drawn;
    if (drawn &&
        (drawn->windowLevel() > level || (drawn->windowLevel() == level && drawn->drawingOrder() >= order)))
        return drawn;
    return onScreen;
}

void Window::describe(ViewDescription& d) const {
    View::describe(d);
    if (isKeyWindow()) d.addFlag("key");
    if (_level != 0) d.addNumber("level", _level);
    if (_orientation != device::kOrientationPortrait) d.addNumber("orientation", _orientation);
    if (_statusBarView) {
        if (StatusBar::isHidden())
            d.add("statusBar", "hidden");
        else
            d.add("statusBar", StatusBar::style() == StatusBarStyle::Default ? "default" : "light");
    }
}

void Window::processRecognizers(Tracking& t, const Event& e) {
    // The first recogniser that recognises wins; the others that have not decided fail,
    // unless a delegate lets them run alongside.
    std::shared_ptr<GestureRecognizer> winner;
    for (auto& g : t.recognizers)
        if (g->hasRecognized()) {
            winner = g;
            break;
        }
    if (!winner) return;
    for (auto& g : t.recognizers) {
        if (g == winner || g->state() != GestureState::Possible) continue;
        auto d = winner->delegate();
        auto d2 = g->delegate();
        bool together = (d && d->gestureRecognizerShouldRecognizeSimultaneouslyWith(*winner, *g)) ||
                        (d2 && d2->gestureRecognizerShouldRecognizeSimultaneouslyWith(*g, *winner));
        if (!together) g->touchesCancelled({t.touch}, e);
    }
    if (winner->cancelsTouchesInView() && !t.viewCancelled) {
        t.viewCancelled = true;
        t.view->touchesCancelled({t.touch}, e);
    }
}

// ---- bursts of touches ----

namespace {

// The touches of the burst under way, in whichever window (a click on an alert's button and the
// next on the screen it uncovers make one burst).
struct Burst {
    Window::BurstStep last;
    // The screen that the burst's first taken touch went to; none taken yet when unset.
    std::weak_ptr<const View> screen;
    bool taken = false;
};

Burst& burst() {
    static Burst* b = new Burst; // main thread; lives as long as the process
    return *b;
}

// The screen a view belongs to for a burst: the controller's view around it, else the view
// laid straight on its window (a sheet, a dimming view), else the view itself.
std::shared_ptr<const View> screenOf(const std::shared_ptr<View>& view) {
    std::shared_ptr<const View> top = view;
    for (std::shared_ptr<const View> v = view; v; v = v->superview()) {
        if (std::dynamic_pointer_cast<ViewController>(v->viewController())) return v;
        if (dynamic_cast<const Window*>(v.get())) break;
        top = v;
    }
    return top;
}

} // namespace

bool Window::BurstStep::continuesWith(Point at, double now) {
    const std::shared_ptr<core::Clock> current = core::sharedClock();
    const Point gap = at - screenPoint;
    const bool continues = time >= 0 && clock.lock() == current && now >= time && now - time < kBurstInterval &&
                           std::hypot(gap.x, gap.y) < kBurstDistance;
    time = now;
    clock = current;
    screenPoint = at;
    return continues;
}

void Window::endBurst() {
    burst().last = {};
}

bool Window::takesBurst(const std::shared_ptr<View>& hit, Point screenPoint, double now) {
    Burst& b = burst();
    const bool continues = b.last.continuesWith(screenPoint, now);
    if (continues && b.taken) return hit && screenOf(hit) == b.screen.lock();
    b.taken = hit != nullptr;
    b.screen = hit ? screenOf(hit) : nullptr;
    return true;
}

// ---- what comes or goes over the screens ----

namespace {

// Where the layer is drawn now, in its window's coordinates.
Rect shownArea(const Layer& layer) {
    Transform t;
    for (const Layer* l = &layer; l->superlayer(); l = l->superlayer())
        t = t.concat(l->presentation().toSuperlayer());
    return t.apply(layer.presentation().bounds);
}

// Adds the areas of the covers in the view's tree (the view itself when it lies straight on
// the window) that move or fade without taking touches: by the clock, and, with `asShown`, in
// the frame on the person's screen. True when the tree holds a screen.
bool collectMovingCovers(const View& view, bool onWindow, bool asShown, std::vector<Rect>& out) {
    if (view.isHidden()) return false;
    bool holdsScreen = std::dynamic_pointer_cast<ViewController>(view.viewController()) != nullptr;
    for (const auto& sub : view.subviews())
        holdsScreen = collectMovingCovers(*sub, false, asShown, out) || holdsScreen;
    if (!onWindow && !holdsScreen) return holdsScreen;
    const Layer& layer = *view.layer();
    if (layer.isAnimatingWithoutInteraction() || (asShown && FrameOnScreen::showsMoving(layer))) {
        out.push_back(view.convertRectToView(view.bounds(), nullptr));
        out.push_back(shownArea(layer));
    }
    return holdsScreen;
}

} // namespace

std::vector<Rect> Window::movingCovers(bool asShown) const {
    std::vector<Rect> out;
    for (const auto& sub : subviews())
        if (sub != _statusBarView) collectMovingCovers(*sub, true, asShown, out);
    return out;
}

std::vector<Rect> Window::coversMovingNow() const {
    return movingCovers(false);
}

bool Window::isCoverMovingAt(Point location) const {
    const std::vector<Rect> moving = movingCovers(true);
    return std::any_of(moving.begin(), moving.end(),
                       [&location](const Rect& area) { return area.contains(location); }) ||
           FrameOnScreen::showsCoverMovingAt(*this, location);
}

bool Window::isCoverMoving() const {
    return !movingCovers(true).empty() || FrameOnScreen::showsCoverMoving(*this);
}

std::shared_ptr<View> Window::hitTest(Point p, const Event* event) {
    if (isCoverMovingAt(p)) return nullptr;
    auto hit = View::hitTest(p, event);
    // The frames place a view: one that is drawn elsewhere (a panel whose slide has not begun,
    // one that the frame on the screen shows still on its way) or not yet drawn is nothing the
    // person can have clicked; what is drawn around it there takes the click.
    while (hit && hit.get() != this &&
           !(DrawnViews::drawsNowAt(*hit, p) && FrameOnScreen::showsViewAt(*hit, p)))
        hit = hit->superview();
    return hit;
}

void Window::sendTouch(TouchPhase phase, Point location) {
    sendTouch(phase, location, core::now());
}

void Window::sendTouch(TouchPhase phase, Point location, double now) {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Event e;
    e.timestamp = now;

    if (phase == TouchPhase::Began) {
        if (_tracking) sendTouch(TouchPhase::Cancelled, _tracking->touch->_location, now);
        auto hit = hitTest(location, &e);
        if (!takesBurst(hit, location + frame().origin, now)) return;
        if (!hit) return;
        auto touch = std::make_shared<Touch>();
        touch->_phase = TouchPhase::Began;
        touch->_timestamp = now;
        touch->_location = touch->_previous = location;
        touch->_view = hit;
        touch->_window = self;
        Point dp = location - _lastTapPoint;
        bool repeat = _lastTapTime >= 0 && now - _lastTapTime < 0.35 && std::hypot(dp.x, dp.y) < 40;
        touch->_tapCount = repeat ? _lastTapCount + 1 : 1;
        Tracking t;
        t.touch = touch;
        t.view = hit;
        bool hitIsControl = dynamic_cast<Control*>(hit.get()) != nullptr;
        for (auto v = hit; v; v = v->superview()) {
            for (auto& g : v->gestureRecognizers()) {
                if (!g->isEnabled()) continue;
                // A control keeps its own touches from its ancestors' recognisers.
                if (hitIsControl && v != hit) continue;
                if (auto d = g->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*g, *touch))
                    continue;
                t.recognizers.push_back(g);
            }
            if (v.get() == this) break;
        }
        e.touches = {touch};
        _tracking = std::move(t);
        for (auto& g : std::vector(_tracking->recognizers))
            g->touchesBegan({touch}, e);
        processRecognizers(*_tracking, e);
        if (_tracking && !_tracking->viewCancelled) _tracking->view->touchesBegan({touch}, e);
        return;
    }

    if (!_tracking) return;
    Tracking& t = *_tracking;
    auto touch = t.touch;
    touch->_previous = touch->_location;
    touch->_location = location;
    touch->_timestamp = now;
    touch->_phase = phase;
    e.touches = {touch};
    auto recognizers = t.recognizers;
    auto view = t.view;

    switch (phase) {
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        for (auto& g : recognizers)
            if (g->state() != GestureState::Failed && g->state() != GestureState::Cancelled)
                g->touchesMoved({touch}, e);
        processRecognizers(t, e);
        if (!t.viewCancelled) view->touchesMoved({touch}, e);
        return;
    case TouchPhase::Ended:
        for (auto& g : recognizers)
            if (g->state() != GestureState::Failed && g->state() != GestureState::Cancelled)
                g->touchesEnded({touch}, e);
        processRecognizers(t, e);
        if (!t.viewCancelled) view->touchesEnded({touch}, e);
        _lastTapTime = now;
        _lastTapPoint = location;
        _lastTapCount = touch->_tapCount;
        break;
    case TouchPhase::Cancelled:
        for (auto& g : recognizers)
            if (g->state() != GestureState::Failed && g->state() != GestureState::Cancelled)
                g->touchesCancelled({touch}, e);
        if (!t.viewCancelled) view->touchesCancelled({touch}, e);
        break;
    case TouchPhase::Began:
        break;
    }
    for (auto& g : recognizers)
        g->reset();
    _tracking.reset();
}

} // namespace ui
