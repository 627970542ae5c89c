#pragma once
#include "ui/Geometry.h"
#include "ui/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen. Locations are kept in window coordinates.
class Touch {
public:
    TouchPhase phase() const { return _phase; }
    double timestamp() const { return _timestamp; }
    int tapCount() const { return _tapCount; }
    std::shared_ptr<View> view() const { return _view.lock(); }
    std::shared_ptr<Window> window() const;
    // In the given view's coordinates (null: window coordinates).
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    Point windowLocation() const { return _location; }

private:
    friend class Window;
    TouchPhase _phase = TouchPhase::Began;
    double _timestamp = 0;
    int _tapCount = 1;
    Point _location;
    Point _previous;
    std::weak_ptr<View> _view;
    std::weak_ptr<Window> _window;
};

using TouchList = std::vector<std::shared_ptr<Touch>>;

struct Event {
    double timestamp = 0;
    TouchList touches;
};

// Receives touches and may become first responder (the object that typing goes to).
// Unhandled touches travel along nextResponder().
class Responder : public Object {
    UI_OBJECT(Responder, Object)

public:
    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<Responder> firstResponder();
    // True while View::endEditing(true) takes the first responder away: objections (a text
    // field's delegate) do not count then.
    static bool isResignForced();
    static void setResignForced(bool forced);

    // The Escape key: a screen that can be left that way (a sheet's Cancel) leaves and answers
    // true. Window::performEscape offers it to the screen on top.
    virtual bool accessibilityPerformEscape() { return false; }

    virtual void touchesBegan(const TouchList& touches, const Event& event);
    virtual void touchesMoved(const TouchList& touches, const Event& event);
    virtual void touchesEnded(const TouchList& touches, const Event& event);
    virtual void touchesCancelled(const TouchList& touches, const Event& event);
};

// Text entry for the first responder (the automation driver types through it).
class KeyInput {
public:
    virtual ~KeyInput() = default;
    virtual bool hasText() const = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
};

} // namespace ui
