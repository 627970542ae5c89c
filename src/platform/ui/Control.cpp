/*
 * Turns touches into control events and delivers them to registered targets and closures. A touch
 * runs from touchesBegan through touchesMoved to touchesEnded or touchesCancelled, and _tracking
 * and _touchInside carry its state between those calls. Subclasses follow the touch through the
 * tracking hooks, while highlighting and events continue even if a hook declines. The enabled,
 * selected and highlighted setters report real changes through stateDidChange.
 */
#include "ui/Control.h"

#include "ui/Enums.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>

namespace ui {

UI_DEFINE_CLASS(Control, "Control")

void Control::registerMembers(ClassBuilder<Control>& c) {
    c.property("enabled", &Control::isEnabled, &Control::setEnabled)
        .property("selected", &Control::isSelected, &Control::setSelected)
        .property("highlighted", &Control::isHighlighted, &Control::setHighlighted)
        .property("contentVerticalAlignment", &Control::contentVerticalAlignment,
                  &Control::setContentVerticalAlignment, &enums::contentVerticalAlignment())
        .property("contentHorizontalAlignment", &Control::contentHorizontalAlignment,
                  &Control::setContentHorizontalAlignment, &enums::contentHorizontalAlignment())
        .readonly("state", &Control::state, &enums::controlState())
        .method("sendActionsForControlEvents:", &Control::sendActionsForControlEvents);
}

void Control::setEnabled(bool e) {
    if (e == _enabled) return;
    _enabled = e;
    stateDidChange();
}

void Control::setSelected(bool s) {
    if (s == _selected) return;
    _selected = s;
    stateDidChange();
}

void Control::setHighlighted(bool h) {
    if (h == _highlighted) return;
    _highlighted = h;
    stateDidChange();
}

// Flags combine, so a selected control under a finger reports Selected and Highlighted together.
unsigned Control::state() const {
    unsigned s = ControlState::Normal;
    if (_highlighted) s |= ControlState::Highlighted;
    if (!_enabled) s |= ControlState::Disabled;
    if (_selected) s |= ControlState::Selected;
    return s;
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
    _vAlign = a;
    setNeedsLayout();
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    _hAlign = a;
    setNeedsLayout();
}

// Registrations are not merged: adding the same target and selector twice delivers the event
// twice. The target is not kept alive.
void Control::addTarget(const std::shared_ptr<Object>& target, const std::string& selector, unsigned events) {
    TargetAction a;
    a.target = target;
    a.hasTarget = true;
    a.selector = selector;
    a.events = events;
    _actions.push_back(std::move(a));
}

void Control::addAction(std::function<void(Control&)> action, unsigned events) {
    TargetAction a;
    // The control is taken from the sender instead of being captured, so this wrapper does not
    // make the control own itself.
    a.fn = [action = std::move(action)](const std::shared_ptr<Object>& sender) {
        if (auto c = std::dynamic_pointer_cast<Control>(sender)) action(*c);
    };
    a.events = events;
    _actions.push_back(std::move(a));
}

// A null target matches every entry, closures included. Only the given event bits are cleared: an
// entry for TouchDown and TouchCancel from which TouchDown is removed still answers TouchCancel,
// and an entry goes once no bits remain.
void Control::removeTarget(const Object* target, unsigned events) {
    for (auto& a : _actions) {
        if (target && (!a.hasTarget || a.target.lock().get() != target)) continue;
        a.events &= ~events;
    }
    _actions.erase(std::remove_if(_actions.begin(), _actions.end(), [](auto& a) { return a.events == 0; }),
                   _actions.end());
}

std::vector<std::string> Control::actionsForTarget(const Object* target, unsigned events) const {
    std::vector<std::string> out;
    for (auto& a : _actions)
        if (a.hasTarget && a.target.lock().get() == target && (a.events & events)) out.push_back(a.selector);
    return out;
}

size_t Control::actionCount(unsigned events) const {
    return static_cast<size_t>(std::count_if(_actions.begin(), _actions.end(),
                                             [events](auto& a) { return (a.events & events) != 0; }));
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto self = shared_from_this();
    // Iterates over a copy, since an action may add or remove targets, which would invalidate
    // iteration over _actions. An entry removed during delivery still gets the current event. Each
    // entry is sent once, however many of its bits match.
    for (auto& a : std::vector<TargetAction>(_actions))
        if (a.events & events) a.send(self);
}

bool Control::beginTrackingWithTouch(const Touch&, const Event&) {
    return true;
}
bool Control::continueTrackingWithTouch(const Touch&, const Event&) {
    return true;
}
void Control::endTrackingWithTouch(const Touch*, const Event*) {}
void Control::cancelTrackingWithEvent(const Event*) {}

bool Control::touchIsInside(const Touch& t) const {
    // The negative inset enlarges the bounds by kTouchSlop on each side, so a finger slightly off
    // the control still counts as inside.
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(t.locationInView(this));
}

void Control::touchesBegan(const TouchList& touches, const Event& event) {
    if (touches.empty() || !_enabled) return;
    const Touch& t = *touches.front();
    // An action may drop the last outside reference to the control; this one keeps it alive until
    // the method returns.
    auto keep = shared_from_this();
    _touchInside = true;
    _tracking = beginTrackingWithTouch(t, event);
    setHighlighted(true);
    // A repeated tap sends both bits in one call, so TouchDown listeners hear it too.
    sendActionsForControlEvents(t.tapCount() > 1 ? (ControlEvent::TouchDown | ControlEvent::TouchDownRepeat)
                                                 : ControlEvent::TouchDown);
}

void Control::touchesMoved(const TouchList& touches, const Event& event) {
    if (touches.empty() || !_enabled) return;
    const Touch& t = *touches.front();
    auto keep = shared_from_this();
    bool wasInside = _touchInside;
    _touchInside = touchIsInside(t);
    setHighlighted(_touchInside);
    // Once the hook returns false it is not asked again during this touch, and
    // endTrackingWithTouch is not called.
    if (_tracking) _tracking = continueTrackingWithTouch(t, event);
    unsigned ev = _touchInside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    // Crossing the edge adds to the drag event: moving out sends TouchDragOutside and
    // TouchDragExit together, moving back in sends TouchDragInside and TouchDragEnter.
    if (wasInside && !_touchInside) ev |= ControlEvent::TouchDragExit;
    if (!wasInside && _touchInside) ev |= ControlEvent::TouchDragEnter;
    sendActionsForControlEvents(ev);
}

void Control::touchesEnded(const TouchList& touches, const Event& event) {
    if (touches.empty()) return;
    const Touch& t = *touches.front();
    auto keep = shared_from_this();
    bool inside = touchIsInside(t);
    bool wasTracking = _tracking;
    // The touch state is cleared before the hook and the actions run, so they find the touch
    // already over.
    _tracking = false;
    _touchInside = false;
    if (wasTracking) endTrackingWithTouch(&t, &event);
    setHighlighted(false);
    // Checked only now, so a control disabled in mid-touch still ends its tracking and loses its
    // highlight, but sends no touch-up event.
    if (!_enabled) return;
    sendActionsForControlEvents(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

// Unlike the other touch handlers it does not look at _enabled, so TouchCancel also goes out from
// a disabled control.
void Control::touchesCancelled(const TouchList&, const Event& event) {
    auto keep = shared_from_this();
    if (_tracking) cancelTrackingWithEvent(&event);
    _tracking = false;
    _touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

void Control::describe(ViewDescription& d) const {
    View::describe(d);
    if (!_enabled) d.addFlag("disabled");
    if (_selected) d.addFlag("selected");
    if (_highlighted) d.addFlag("highlighted");
}

} // namespace ui
