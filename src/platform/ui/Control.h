#pragma once
#include "ui/TargetAction.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// Control states, the platform's bits.
namespace ControlState {
inline constexpr unsigned Normal = 0;
inline constexpr unsigned Highlighted = 1 << 0;
inline constexpr unsigned Disabled = 1 << 1;
inline constexpr unsigned Selected = 1 << 2;
} // namespace ControlState

namespace ControlEvent {
inline constexpr unsigned TouchDown = 1 << 0;
inline constexpr unsigned TouchDownRepeat = 1 << 1;
inline constexpr unsigned TouchDragInside = 1 << 2;
inline constexpr unsigned TouchDragOutside = 1 << 3;
inline constexpr unsigned TouchDragEnter = 1 << 4;
inline constexpr unsigned TouchDragExit = 1 << 5;
inline constexpr unsigned TouchUpInside = 1 << 6;
inline constexpr unsigned TouchUpOutside = 1 << 7;
inline constexpr unsigned TouchCancel = 1 << 8;
inline constexpr unsigned ValueChanged = 1 << 12;
inline constexpr unsigned EditingDidBegin = 1 << 16;
inline constexpr unsigned EditingChanged = 1 << 17;
inline constexpr unsigned EditingDidEnd = 1 << 18;
inline constexpr unsigned EditingDidEndOnExit = 1 << 19;
inline constexpr unsigned AllTouchEvents = 0x00000FFF;
inline constexpr unsigned AllEditingEvents = 0x000F0000;
inline constexpr unsigned AllEvents = 0xFFFFFFFF;
} // namespace ControlEvent

enum class ContentVerticalAlignment : int { Center = 0, Top = 1, Bottom = 2, Fill = 3 };
enum class ContentHorizontalAlignment : int { Center = 0, Left = 1, Right = 2, Fill = 3 };

// A view that tracks a touch and sends actions for control events (touch down, up inside,
// up outside, drag exit, value changed, ...). A touch that leaves the bounds by more than
// kTouchSlop counts as outside.
class Control : public View {
    UI_OBJECT(Control, View)

public:
    static constexpr double kTouchSlop = 70;

    bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return _selected; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return _highlighted; }
    virtual void setHighlighted(bool h);
    unsigned state() const;
    ContentVerticalAlignment contentVerticalAlignment() const { return _vAlign; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);
    ContentHorizontalAlignment contentHorizontalAlignment() const { return _hAlign; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    bool isTracking() const { return _tracking; }
    bool isTouchInside() const { return _touchInside; }

    // Target-action. Targets are held weakly.
    void addTarget(const std::shared_ptr<Object>& target, const std::string& selector, unsigned events);
    // target->method for the events: void (T::*)(), (std::shared_ptr<C>) or (C&).
    template <class T, class M> void addTarget(const std::shared_ptr<T>& target, M method, unsigned events) {
        TargetAction a;
        a.fn = detail::bindAction(target, method);
        a.events = events;
        _actions.push_back(std::move(a));
    }
    void addAction(std::function<void(Control&)> action, unsigned events);
    // Removes the target's actions for the events (null target: every target).
    void removeTarget(const Object* target, unsigned events);
    // Selectors registered for a target and events (tests, dumps).
    std::vector<std::string> actionsForTarget(const Object* target, unsigned events) const;
    size_t actionCount(unsigned events) const;
    void sendActionsForControlEvents(unsigned events);

    // Tracking (subclasses override; the base answers true / does nothing).
    virtual bool beginTrackingWithTouch(const Touch& touch, const Event& event);
    virtual bool continueTrackingWithTouch(const Touch& touch, const Event& event);
    virtual void endTrackingWithTouch(const Touch* touch, const Event* event);
    virtual void cancelTrackingWithEvent(const Event* event);

    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;
    void touchesCancelled(const TouchList& touches, const Event& event) override;

    void describe(ViewDescription& d) const override;

protected:
    // Called when enabled, selected or highlighted changes.
    virtual void stateDidChange() { setNeedsDisplay(); }
    bool touchIsInside(const Touch& t) const;

private:
    std::vector<TargetAction> _actions;
    bool _enabled = true;
    bool _selected = false;
    bool _highlighted = false;
    bool _tracking = false;
    bool _touchInside = false;
    ContentVerticalAlignment _vAlign = ContentVerticalAlignment::Center;
    ContentHorizontalAlignment _hAlign = ContentHorizontalAlignment::Center;
};

} // namespace ui
