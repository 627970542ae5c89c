#include "ui/Window.h"

#include "core/Clock.h"
#include "ui/Control.h"
#include "ui/GestureRecognizer.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(Window, "Window")

void Window::registerMembers(ClassBuilder<Window>& c) {
    c.property("windowLevel", &Window::windowLevel, &Window::setWindowLevel)
        .method("makeKeyAndVisible", &Window::makeKeyAndVisible);
}

namespace {
std::vector<std::weak_ptr<Window>>& registry() {
    static std::vector<std::weak_ptr<Window>> list;
    return list;
}
std::weak_ptr<Window> gKeyWindow;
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

Window::Window() {
    setHidden(true);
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
    auto& r = registry();
    r.erase(std::remove_if(r.begin(), r.end(), [](auto& w) { return w.expired(); }), r.end());
    r.push_back(std::static_pointer_cast<Window>(shared_from_this()));
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    gKeyWindow = std::static_pointer_cast<Window>(shared_from_this());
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

void Window::describe(ViewDescription& d) const {
    View::describe(d);
    if (isKeyWindow()) d.addFlag("key");
    if (_level != 0) d.addNumber("level", _level);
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

void Window::sendTouch(TouchPhase phase, Point location) {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    double now = core::now();
    Event e;
    e.timestamp = now;

    if (phase == TouchPhase::Began) {
        if (_tracking) sendTouch(TouchPhase::Cancelled, _tracking->touch->_location);
        auto hit = hitTest(location, &e);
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
