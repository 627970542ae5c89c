#pragma once
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Layer.h"
#include "ui/Responder.h"
#include "ui/Transform.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class GraphicsContext;
class ViewDescription;
class Window;

// Autoresizing mask bits (the platform's numbering).
namespace Autoresizing {
inline constexpr unsigned None = 0;
inline constexpr unsigned FlexibleLeftMargin = 1 << 0;
inline constexpr unsigned FlexibleWidth = 1 << 1;
inline constexpr unsigned FlexibleRightMargin = 1 << 2;
inline constexpr unsigned FlexibleTopMargin = 1 << 3;
inline constexpr unsigned FlexibleHeight = 1 << 4;
inline constexpr unsigned FlexibleBottomMargin = 1 << 5;
} // namespace Autoresizing

// Options of View::animate and View::transition (the platform's bit values).
namespace AnimationOption {
inline constexpr unsigned LayoutSubviews = 1 << 0;
inline constexpr unsigned AllowUserInteraction = 1 << 1;
inline constexpr unsigned BeginFromCurrentState = 1 << 2;
inline constexpr unsigned Repeat = 1 << 3;
inline constexpr unsigned Autoreverse = 1 << 4;
inline constexpr unsigned ShowHideTransitionViews = 1 << 8;
inline constexpr unsigned CurveEaseInOut = 0 << 16;
inline constexpr unsigned CurveEaseIn = 1 << 16;
inline constexpr unsigned CurveEaseOut = 2 << 16;
inline constexpr unsigned CurveLinear = 3 << 16;
inline constexpr unsigned TransitionNone = 0 << 20;
inline constexpr unsigned TransitionFlipFromLeft = 1 << 20;
inline constexpr unsigned TransitionFlipFromRight = 2 << 20;
inline constexpr unsigned TransitionCrossDissolve = 5 << 20;
inline constexpr unsigned TransitionFlipFromTop = 6 << 20;
inline constexpr unsigned TransitionFlipFromBottom = 7 << 20;
} // namespace AnimationOption

// A rectangle of the screen in a tree. Main thread only. Geometry lives in the view's layer;
// frame, bounds, centre, transform, alpha and background colour animate inside animate().
//
// Made by T::create(frame) (or ui::makeView<T>(frame)): construct, then initWithFrame. From a
// layout: construct, then initWithCoder. Subclasses that override either call the base first.
class View : public Responder {
    UI_OBJECT(View, Responder)

public:
    static std::shared_ptr<View> create(const Rect& frame = {});
    View();
    ~View() override;

    void init() override { initWithFrame({}); }
    virtual void initWithFrame(const Rect& frame);
    void initWithCoder(LayoutCoder& coder) override;

    const std::shared_ptr<Layer>& layer() const { return _layer; }

    // Geometry.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const;
    virtual void setBounds(const Rect& bounds);
    Point center() const;
    void setCenter(Point c);
    Transform transform() const;
    void setTransform(const Transform& t);
    unsigned autoresizingMask() const { return _autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { _autoresizingMask = mask; }
    bool autoresizesSubviews() const { return _autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { _autoresizesSubviews = on; }

    // Appearance.
    double alpha() const;
    void setAlpha(double a);
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    Color backgroundColor() const;
    virtual void setBackgroundColor(const Color& c);
    bool isOpaque() const { return _opaque; }
    void setOpaque(bool o) { _opaque = o; }
    bool clipsToBounds() const;
    void setClipsToBounds(bool c);
    ContentMode contentMode() const { return _contentMode; }
    virtual void setContentMode(ContentMode m);
    // Inherited from the superview when not set here.
    Color tintColor() const;
    void setTintColor(const std::optional<Color>& c);
    virtual void tintColorDidChange() {}

    // Identity and accessibility.
    int tag() const { return _tag; }
    void setTag(int t) { _tag = t; }
    std::shared_ptr<View> viewWithTag(int tag);
    // Defaults to the view's own text where it has one (labels, buttons).
    virtual std::string accessibilityLabel() const { return _accessibilityLabel; }
    void setAccessibilityLabel(std::string s) { _accessibilityLabel = std::move(s); }
    const std::string& accessibilityIdentifier() const { return _accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::string s) { _accessibilityIdentifier = std::move(s); }

    // Interaction.
    bool isUserInteractionEnabled() const { return _userInteractionEnabled; }
    void setUserInteractionEnabled(bool on) { _userInteractionEnabled = on; }
    bool isMultipleTouchEnabled() const { return _multipleTouchEnabled; }
    // Part of a control's own make-up (title label, background): left out of text dumps.
    bool isPrivateSubview() const { return _privateSubview; }
    void setPrivateSubview(bool p) { _privateSubview = p; }
    void setMultipleTouchEnabled(bool on) { _multipleTouchEnabled = on; }

    // Hierarchy.
    std::shared_ptr<View> superview() const { return _superview.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return _subviews; }
    std::shared_ptr<Window> window() const;
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    bool isDescendantOfView(const View* view) const;
    // Whether this view, or one inside it, is a screen: a controller's view, shown (not hidden).
    // Such a view put over others covers the screens beneath it (Window::isInFront).
    bool holdsScreen() const;

    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) { (void)subview; }
    virtual void willRemoveSubview(View* subview) { (void)subview; }

    // Layout: setNeedsLayout defers to the next turn of the run loop (or layoutIfNeeded).
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return _needsLayout; }
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // Drawing: drawRect runs when the view is shown after setNeedsDisplay.
    void setNeedsDisplay();
    virtual void drawRect(GraphicsContext& context, const Rect& rect);

    // Coordinates (null view: the window's coordinates).
    Point convertPointToView(Point p, const View* view) const;
    Point convertPointFromView(Point p, const View* view) const;
    Rect convertRectToView(const Rect& r, const View* view) const;
    Rect convertRectFromView(const Rect& r, const View* view) const;

    // Takes the first responder status from the text field or text view inside this view
    // (force: even when its delegate objects). True when nothing inside edits any more.
    bool endEditing(bool force);

    // Hit testing (point in this view's coordinates).
    virtual std::shared_ptr<View> hitTest(Point p, const Event* event = nullptr);
    virtual bool pointInside(Point p, const Event* event = nullptr) const;

    // Gestures.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return _gestures; }

    // The owning controller (set by view controllers), next in the responder chain.
    void setViewController(std::weak_ptr<Responder> controller) { _controller = std::move(controller); }
    std::shared_ptr<Responder> viewController() const { return _controller.lock(); }
    std::shared_ptr<Responder> nextResponder() const override;

    // Animations on the run loop's clock.
    using Completion = std::function<void(bool finished)>;
    static void animate(double duration, const std::function<void()>& animations, Completion completion = {});
    static void animate(double duration, double delay, unsigned options,
                        const std::function<void()>& animations, Completion completion = {});
    // Changes inside `animations` show at once; the view's old look (a snapshot) gives way to the
    // new one by the transition in options (none, cross-dissolve, flip from bottom, ...).
    static void transition(const std::shared_ptr<View>& view, double duration, unsigned options,
                           const std::function<void()>& animations, Completion completion = {});
    // Replaces `from` by `to` in from's superview with a transition of the superview.
    static void transitionFromView(const std::shared_ptr<View>& from, const std::shared_ptr<View>& to,
                                   double duration, unsigned options, Completion completion = {});
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void performWithoutAnimation(const std::function<void()>& changes);
    // Presentation values (what is shown now, mid-animation).
    Rect presentationFrame() const;
    double presentationAlpha() const;

    // Text dump: adds this class's key properties (subclasses call the base first).
    virtual void describe(ViewDescription& d) const;

    // Layer support.
    void drawLayer(GraphicsContext& context);
    void boundsSizeChanged(Size oldSize);
    void layoutSubtreeIfNeeded();

protected:
    // Applies the autoresizing mask after the superview's size changed.
    void resizeWithOldSuperviewSize(Size oldSize);

private:
    void insertSubviewImpl(const std::shared_ptr<View>& view, size_t index);
    void notifyWillMoveToWindow(Window* w);
    void notifyDidMoveToWindow();

    std::shared_ptr<Layer> _layer;
    std::weak_ptr<View> _superview;
    std::vector<std::shared_ptr<View>> _subviews;
    std::vector<std::shared_ptr<GestureRecognizer>> _gestures;
    std::weak_ptr<Responder> _controller;
    unsigned _autoresizingMask = Autoresizing::None;
    bool _autoresizesSubviews = true;
    bool _opaque = true;
    bool _userInteractionEnabled = true;
    bool _multipleTouchEnabled = false;
    bool _needsLayout = false;
    bool _privateSubview = false;
    ContentMode _contentMode = ContentMode::ScaleToFill;
    std::optional<Color> _tintColor;
    int _tag = 0;
    std::string _accessibilityLabel;
    std::string _accessibilityIdentifier;
};

// Construct, then initWithFrame: the code path of T::create(frame).
template <class T> std::shared_ptr<T> makeView(const Rect& frame = {}) {
    auto v = std::make_shared<T>();
    v->initWithFrame(frame);
    return v;
}

} // namespace ui
