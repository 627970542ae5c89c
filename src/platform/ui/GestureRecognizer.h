#pragma once
#include "ui/Geometry.h"
#include "ui/Object.h"
#include "ui/Responder.h"
#include "ui/TargetAction.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;
class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };
inline constexpr GestureState GestureRecognized = GestureState::Ended;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWith(GestureRecognizer&, GestureRecognizer&) {
        return false;
    }
};

// Watches the touches of its view (and the view's subviews) before the view gets them and
// turns them into a gesture; actions run when the state changes.
class GestureRecognizer : public Object {
    UI_OBJECT(GestureRecognizer, Object)

public:
    GestureRecognizer() = default;

    // A target's method by selector text ("handleTap:"), held weakly.
    void addTarget(const std::shared_ptr<Object>& target, const std::string& selector);
    // A bound member function: void (T::*)(), (std::shared_ptr<G>) or (G&).
    template <class T, class M> void addTarget(const std::shared_ptr<T>& target, M method) {
        TargetAction a;
        a.fn = detail::bindAction(target, method);
        _actions.push_back(std::move(a));
    }
    void addAction(std::function<void(GestureRecognizer&)> action);
    void removeAllTargets() { _actions.clear(); }

    GestureState state() const { return _state; }
    std::shared_ptr<View> view() const { return _view.lock(); }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool e);
    bool cancelsTouchesInView() const { return _cancelsTouchesInView; }
    void setCancelsTouchesInView(bool c) { _cancelsTouchesInView = c; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { _delegate = std::move(d); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return _delegate.lock(); }
    // The touch's location in a view (null: window).
    Point locationInView(const View* view) const;
    int numberOfTouches() const { return _touch ? 1 : 0; }

    // Touch input from the window (subclasses override, calling the base first).
    virtual void touchesBegan(const TouchList& touches, const Event& event);
    virtual void touchesMoved(const TouchList& touches, const Event& event);
    virtual void touchesEnded(const TouchList& touches, const Event& event);
    virtual void touchesCancelled(const TouchList& touches, const Event& event);
    // Back to Possible after a touch sequence.
    virtual void reset();

    void setView(std::weak_ptr<View> v) { _view = std::move(v); }
    // Whether the state is one that ends or recognises the gesture.
    bool hasRecognized() const {
        return _state == GestureState::Began || _state == GestureState::Changed ||
               _state == GestureState::Ended;
    }

protected:
    // Changes state; leaving Possible asks the delegate; actions run for Began, Changed,
    // Ended (recognised) and Cancelled.
    void setState(GestureState s);
    std::shared_ptr<Touch> _touch;

private:
    std::weak_ptr<View> _view;
    std::weak_ptr<GestureRecognizerDelegate> _delegate;
    std::vector<TargetAction> _actions;
    GestureState _state = GestureState::Possible;
    bool _enabled = true;
    bool _cancelsTouchesInView = true;
};

class TapGestureRecognizer : public GestureRecognizer {
    UI_OBJECT(TapGestureRecognizer, GestureRecognizer)

public:
    int numberOfTapsRequired() const { return _taps; }
    void setNumberOfTapsRequired(int n) { _taps = n < 1 ? 1 : n; }
    // A finger that moves farther than this is no tap.
    static constexpr double kAllowableMovement = 10;

    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;

private:
    int _taps = 1;
    Point _start;
};

class PanGestureRecognizer : public GestureRecognizer {
    UI_OBJECT(PanGestureRecognizer, GestureRecognizer)

public:
    // Distance the finger travels before the pan begins.
    static constexpr double kMinimumDistance = 10;
    // Movement since the touch went down (or since setTranslation), in the view's coordinates.
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second, from the last two movements.
    Point velocityInView(const View* view) const;

    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;
    void touchesCancelled(const TouchList& touches, const Event& event) override;
    void reset() override;

private:
    Point _startWindow;
    Point _lastWindow;
    Point _prevWindow;
    double _lastTime = 0;
    double _prevTime = 0;
};

namespace SwipeDirection {
inline constexpr unsigned Right = 1 << 0;
inline constexpr unsigned Left = 1 << 1;
inline constexpr unsigned Up = 1 << 2;
inline constexpr unsigned Down = 1 << 3;
} // namespace SwipeDirection

class SwipeGestureRecognizer : public GestureRecognizer {
    UI_OBJECT(SwipeGestureRecognizer, GestureRecognizer)

public:
    // Distance along the direction that makes a swipe.
    static constexpr double kMinimumDistance = 50;
    unsigned direction() const { return _direction; }
    void setDirection(unsigned d) { _direction = d; }

    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;

private:
    bool check();
    unsigned _direction = SwipeDirection::Right;
    Point _start;
};

} // namespace ui
