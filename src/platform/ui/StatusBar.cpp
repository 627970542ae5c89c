/*
 * Decides whether the status bar shows and in which style, and tells the windows. One shared state
 * holds both what the application asked for and what is in force. Setters record a wish and call
 * update(), which picks between the wish and the view controllers' answer, stores the result and
 * then refreshes each window. StatusBarView reads the style back from StatusBar when it draws.
 */
#include "ui/StatusBar.h"

#include "ui/GraphicsContext.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/internal/StatusBarView.h"

namespace ui {

namespace {
// The app fields keep the application's wish even while controllers decide, so switching
// controllerBased off brings it back; hidden and style are the result in force.
struct StatusBarState {
    bool controllerBased = true;
    bool appHidden = false;
    StatusBarStyle appStyle = StatusBarStyle::Default;
    bool hidden = false;
    StatusBarStyle style = StatusBarStyle::Default;
};
StatusBarState& statusBarState() {
    // Built on first use, so a call made during static initialisation finds it ready.
    static StatusBarState s;
    return s;
}

// Follows the children that controllers name until one names none, which then decides. The limit
// of 32 steps ends the walk if two controllers name each other.
std::shared_ptr<ViewController> resolve(std::shared_ptr<ViewController> c, bool forStyle) {
    for (int guard = 0; c && guard < 32; ++guard) {
        auto child =
            forStyle ? c->childViewControllerForStatusBarStyle() : c->childViewControllerForStatusBarHidden();
        if (!child) break;
        c = child;
    }
    return c;
}

void relayout(const std::shared_ptr<View>& v) {
    // The cast gives null for a view without a controller; its subviews are still visited.
    if (auto c = std::dynamic_pointer_cast<ViewController>(v->viewController()))
        c->statusBarHeightDidChange();
    for (auto& s : v->subviews())
        relayout(s);
}
} // namespace

bool StatusBar::isHidden() {
    return statusBarState().hidden;
}

StatusBarStyle StatusBar::style() {
    return statusBarState().style;
}

double StatusBar::height() {
    return statusBarState().hidden ? 0 : kHeight;
}

void StatusBar::setHidden(bool hidden, StatusBarAnimation) {
    statusBarState().appHidden = hidden;
    update();
}

void StatusBar::setStyle(StatusBarStyle style, bool) {
    statusBarState().appStyle = style;
    update();
}

bool StatusBar::isViewControllerBased() {
    return statusBarState().controllerBased;
}

void StatusBar::setViewControllerBased(bool on) {
    statusBarState().controllerBased = on;
    update();
}

void StatusBar::update() {
    StatusBarState& s = statusBarState();
    bool hidden = s.appHidden;
    StatusBarStyle style = s.appStyle;
    auto main = Window::mainWindow();
    // Without a main window or a top controller, the application's values stand.
    if (s.controllerBased && main) {
        if (auto top = main->topViewController()) {
            // Each question follows its own chain, so visibility and style may come from different
            // controllers.
            hidden = resolve(top, false)->prefersStatusBarHidden();
            style = resolve(top, true)->preferredStatusBarStyle();
        }
    }
    // Must be compared before s.hidden is overwritten. The new state is then stored ahead of the
    // window calls, since height() and style() read it.
    bool heightChanged = hidden != s.hidden;
    s.hidden = hidden;
    s.style = style;
    for (auto& w : Window::allWindows()) {
        w->updateStatusBarView();
        if (heightChanged) relayout(w);
    }
}

void StatusBar::reset() {
    statusBarState() = StatusBarState{};
    for (auto& w : Window::allWindows())
        w->updateStatusBarView();
}

// ---- the drawn bar ----

StatusBarView::StatusBarView() {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setPrivateSubview(true);
}

void StatusBarView::drawRect(GraphicsContext& g, const Rect&) {
    Rect b = bounds();
    StatusBarStyle st = StatusBar::style();
    if (st == StatusBarStyle::BlackOpaque) {
        g.setFillColor(Color::blackColor());
        g.fillRect(b);
    }
    // Black ink for Default only; LightContent and BlackOpaque both get white.
    Color ink = st == StatusBarStyle::Default ? Color::blackColor() : Color::whiteColor();
    g.setFillColor(ink);
    Font f = Font::boldSystemFont(12);
    g.drawText("9:41", Rect{0, 3, b.width(), 15}, f, LineBreakMode::Clip, TextAlignment::Center, 1);
    // Battery.
    Rect battery{b.width() - 30, 6, 22, 9};
    g.setStrokeColor(ink);
    g.setLineWidth(1);
    // A stroke is centred on its path, so the half point inset keeps the one point line inside the
    // battery's 22 by 9.
    g.strokeRect(battery.insetBy(0.5, 0.5));
    g.fillRect({battery.maxX(), battery.y() + 3, 1.5, 3});
    // The outline takes the first point and the fill starts at the second, leaving a gap of one
    // point.
    g.fillRect(battery.insetBy(2, 2));
}

} // namespace ui
