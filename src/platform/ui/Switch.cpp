/*
 * Draws a two-state switch and flips it when a touch ends inside. Both the user's flip and a
 * change from code go through setOn, which redraws only on a real change; the event is sent by
 * endTrackingWithTouch alone, so a change from code stays silent.
 */
#include "ui/Switch.h"

#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

namespace ui {

UI_DEFINE_CLASS(Switch, "Switch")

void Switch::registerMembers(ClassBuilder<Switch>& c) {
    c.property("on", &Switch::isOn, [](Switch& s, bool on) { s.setOn(on, false); })
        .property("onTintColor", &Switch::onTintColor, &Switch::setOnTintColor)
        .property("thumbTintColor", &Switch::thumbTintColor, &Switch::setThumbTintColor)
        .method("setOn:animated:", static_cast<void (Switch::*)(bool, bool)>(&Switch::setOn));
}

std::shared_ptr<Switch> Switch::create(const Rect& frame) {
    return makeView<Switch>(frame);
}

Switch::Switch() {
    setOpaque(false);
}

void Switch::setOn(bool on, bool) {
    if (on == _on) return;
    _on = on;
    setNeedsDisplay();
}

void Switch::setOnTintColor(const std::optional<Color>& c) {
    _onTint = c;
    setNeedsDisplay();
}

void Switch::setThumbTintColor(const std::optional<Color>& c) {
    _thumbTint = c;
    setNeedsDisplay();
}

void Switch::setFrame(const Rect& frame) {
    // Keeps the origin and replaces the size, so 200 by 50 still ends up 51 by 31. The base class
    // is named because a plain setFrame would call itself.
    Control::setFrame({frame.x(), frame.y(), kSize.width, kSize.height});
}

void Switch::endTrackingWithTouch(const Touch* touch, const Event*) {
    // A missing touch, a disabled switch or a finger lifted outside leaves the state alone.
    if (!touch || !isEnabled() || !touchIsInside(*touch)) return;
    // Flipped before the event, so receivers read the new state.
    setOn(!_on, true);
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Switch::drawRect(GraphicsContext& ctx, const Rect&) {
    // Leaves room for the outline, whose 1.5 width reaches 0.75 beyond the path.
    Rect b = bounds().insetBy(1, 1);
    double r = b.height() / 2;
    Color on = _onTint.value_or(Color::rgb255(75, 216, 99));
    ctx.beginPath();
    ctx.addRoundedRect(b, r);
    ctx.setFillColor(_on ? on : Color::whiteColor());
    ctx.setStrokeColor(_on ? on : Color::white(0.9));
    ctx.setLineWidth(1.5);
    ctx.fillAndStrokePath();
    double d = b.height() - 2;
    // At 51 by 31 the thumb is 27 across with a one point gap: x is 2 when off and 50 - 27 - 1 =
    // 22 when on.
    Rect thumb{_on ? b.maxX() - d - 1 : b.x() + 1, b.y() + 1, d, d};
    ctx.setFillColor(Color::white(0, 0.15));
    ctx.fillEllipse(thumb.offsetBy(0, 1));
    ctx.setFillColor(_thumbTint.value_or(Color::whiteColor()));
    ctx.fillEllipse(thumb);
    if (!isEnabled()) {
        // Half transparent white over the finished drawing fades track and thumb alike.
        ctx.setFillColor(Color::white(1, 0.5));
        ctx.beginPath();
        ctx.addRoundedRect(b, r);
        ctx.fillPath();
    }
}

void Switch::describe(ViewDescription& d) const {
    Control::describe(d);
    d.addFlag(_on ? "on" : "off");
}

} // namespace ui
