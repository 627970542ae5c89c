#pragma once
#include "core/NotificationCenter.h"
#include "ui/Screen.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace core {
class Clock;
}

namespace ui {

class GestureRecognizer;
class ViewController;

// Window levels (the platform's values): higher levels show above lower ones.
namespace WindowLevel {
inline constexpr double Normal = 0;
inline constexpr double StatusBar = 1000;
inline constexpr double Alert = 2000;
} // namespace WindowLevel

// The root of a view tree on the screen. Hidden until made visible. Touches enter here (in
// window coordinates): hit testing finds the view, gesture recognisers of that view and its
// ancestors see each touch first, then the view.
//
// A window shows its root view controller's view, filling the window; the controller hears
// of its appearance when the window shows or hides and when the root is replaced. Windows of
// the normal level draw the status bar over their content.
class Window : public View {
    UI_OBJECT(Window, View)

public:
    static std::shared_ptr<Window> create(const Rect& frame);
    // A window as large as the screen.
    static std::shared_ptr<Window> create();
    Window();
    ~Window() override;
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    // Replaces the root controller at once (inside View::transition for a cross-dissolve).
    const std::shared_ptr<ViewController>& rootViewController() const { return _root; }
    void setRootViewController(const std::shared_ptr<ViewController>& controller);
    // The controller shown on top: the root, or the last one it presents.
    std::shared_ptr<ViewController> topViewController() const;

    // The Escape key: leaves the innermost screen in front (a presented page, a popover, a
    // screen laid over the rest) as its way out does: it or a container takes it (Responder::
    // accessibilityPerformEscape: its own X or OK), else its bar's Cancel or Done, else its Back,
    // else its popover goes as a click outside takes it. Never what lies beneath; an alert in
    // front keeps it (it must be answered). True when one did (Window.cpp says more).
    bool performEscape();

    // Keys go to the screen in front, as clicks do: never to a form that another screen
    // covers. The window in front is the topmost shown window that takes touches (an alert's
    // or an action sheet's while one is up); keys go to nothing else.
    static std::shared_ptr<Window> frontWindow();
    // Whether the view is in this window, shown, and covered by no other screen: none there (a
    // presented one, a popover, a controller's view laid over it) and none in a window shown
    // above this one (a notice's page).
    bool isInFront(const View& view) const;
    // Where typed text, Backspace and Return go now: the first responder when it takes text and
    // lies in front in the window in front; null when nothing in front takes them.
    static std::shared_ptr<KeyInput> frontKeyInput();
    // Escape, offered to the window in front (performEscape). False when nothing took it.
    static bool performEscapeInFront();

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static std::shared_ptr<Window> keyWindow();
    // Every live window (hidden ones included), in creation order.
    static std::vector<std::shared_ptr<Window>> allWindows();
    // Visible windows, lowest level first (in the order they were made within a level): the
    // order in which the screen is drawn, the last on top.
    static std::vector<std::shared_ptr<Window>> visibleWindows();
    // The window that a touch at the screen point goes to: the one drawn in front there, of
    // those that take touches, now or in the frame on the person's screen (FrameOnScreen),
    // whichever is in front. A window fading in or out is drawn, so it is in front of the
    // windows beneath it even while its animation keeps its content from taking the touch (the
    // touch is then its own, for nothing), and so is one the screen still shows after it has
    // faded out or gone by the clock: a touch never reaches what the person sees covered. Null
    // where no such window is drawn, or where the window the screen shows in front there has
    // gone (the touch goes nowhere).
    static std::shared_ptr<Window> windowAt(Point screenPoint);
    // The visible window of the normal level that shows the application (the key window when
    // it is of that level).
    static std::shared_ptr<Window> mainWindow();
    double windowLevel() const { return _level; }
    void setWindowLevel(double level);
    // Of the windows of one level, the one made later is drawn above: the order they were made.
    uint64_t drawingOrder() const { return _drawingOrder; }
    // Hiding the key window hands the key back to the window that was key before it.
    void setHidden(bool hidden) override;

    // Touches that begin within kBurstInterval seconds and kBurstDistance points (on the
    // screen) of the one before make a burst: those after the first that a view took go only
    // to the screen that one went to (the controller's view around the view it hit, else the
    // view laid on its window). Where that screen has gone, or another stands in front of it
    // there (the page the first click opened, the screen that a dialog's OK uncovered), they
    // go to nothing: a double click does once what its first click meant.
    static constexpr double kBurstInterval = 0.55;
    static constexpr double kBurstDistance = 40;
    // Where and when the last touch of a burst began, on which clock (times of another clock do
    // not compare).
    struct BurstStep {
        double time = -1;
        std::weak_ptr<core::Clock> clock;
        Point screenPoint;
        // Whether a touch beginning at the screen point at the time continues the burst; it is
        // the burst's last from then on.
        bool continuesWith(Point at, double now);
    };
    // The next touch begins a burst of its own, whatever came just before it (the window's
    // mouse, for a press it takes as one of its own).
    static void endBurst();

    // One finger; location in window coordinates. `time`: when the person touched, on the
    // clock (the bursts and repeated taps are timed by it); now when left out.
    void sendTouch(TouchPhase phase, Point location);
    void sendTouch(TouchPhase phase, Point location, double time);
    // Nothing where something that stands over the screens is coming or going
    // (isCoverMovingAt); else as any view, but only a view drawn at the point, now and in the
    // frame on the person's screen (DrawnViews, FrameOnScreen::showsViewAt), takes it: where the
    // view found there is drawn elsewhere or not at all (not yet drawn, hidden, faded out, still
    // on its way to its place), the view around it that is drawn there takes it.
    std::shared_ptr<View> hitTest(Point p, const Event* event = nullptr) override;

    // Where something that stands over the screens is coming or going, by the clock or in the
    // frame on the person's screen (FrameOnScreen): a screen (a controller's view, or a view
    // that holds one: a presented page, a popover's box, an overlay) or a view laid straight
    // on the window (a sheet, its dimming), moving or fading without taking touches. A touch
    // there goes to nothing: not to the moving thing, and not to what it uncovers or has not
    // covered yet; a click lands only on what stands still. Window coordinates: where it
    // stands and where it is drawn.
    bool isCoverMovingAt(Point location) const;
    // Whether one is coming or going anywhere in the window.
    bool isCoverMoving() const;
    // The areas, in window coordinates, of those coming or going by the clock alone: where
    // each stands and where it is drawn now.
    std::vector<Rect> coversMovingNow() const;
    bool isTracking() const { return _tracking.has_value(); }

    // Interface orientation: the window turns (its frame swaps width and height) when the
    // top controller allows it; controllers hear of it through their rotation callbacks.
    // Windows above the application's that cover the screen (alerts, sheets, notices) turn
    // with it.
    int interfaceOrientation() const { return _orientation; }
    // Turns to the orientation if the top controller supports it (and, unless forced, wants to
    // turn). False when it stays.
    bool rotateToInterfaceOrientation(int orientation, bool force = false);
    // Turns to an orientation the top controller supports if the current one is not.
    void ensureSupportedOrientation();
    // The application's own limit on orientations (all by default).
    static void setSupportedOrientationsHandler(std::function<unsigned(const Window&)> handler);
    unsigned supportedInterfaceOrientations() const;

    // A tap on the status bar: the one scroll view that scrolls to top does so.
    bool scrollToTop();

    void didAddSubview(View* subview) override;
    void layoutSubviews() override;
    void describe(ViewDescription& d) const override;

private:
    struct Tracking {
        std::shared_ptr<Touch> touch;
        std::shared_ptr<View> view;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool viewCancelled = false;
    };
    friend class StatusBar;
    void processRecognizers(Tracking& t, const Event& e);
    // Whether a touch that begins on `hit` (null: nothing takes it) is taken as part of the
    // burst under way, which it continues or begins (kBurstInterval).
    static bool takesBurst(const std::shared_ptr<View>& hit, Point screenPoint, double now);
    // The areas of the covers coming or going (isCoverMovingAt): by the clock, and with `asShown`
    // also those the frame on the person's screen shows moving.
    std::vector<Rect> movingCovers(bool asShown) const;
    void registerWindow();
    void updateStatusBarView();
    void rootAppearance(bool appearing);
    // The screen turned under a window above the application's (an alert, a sheet, a
    // notice): one that covered the screen as it was covers it as it is now.
    void turnWithScreen(const Rect& screenBefore);
    double _level = 0;
    uint64_t _drawingOrder = 0;
    std::optional<Tracking> _tracking;
    double _lastTapTime = -1;
    Point _lastTapPoint;
    int _lastTapCount = 0;
    std::shared_ptr<ViewController> _root;
    std::shared_ptr<View> _statusBarView;
    int _orientation = device::kOrientationPortrait;
    core::Observation _deviceOrientation;
};

} // namespace ui
