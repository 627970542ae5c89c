/*
 * Turns a number into a thumb position and a dragged thumb back into a number. Drawing and hit
 * testing both start from trackRectForBounds and thumbRectForBounds, and valueForX runs the same
 * formula backwards. A drag begins by storing where the thumb was grabbed, each move sends a new
 * value through setValue, and the end reports it if the moves did not. setValue clamps but sends
 * no event; only the tracking methods do.
 */
#include "ui/Slider.h"

#include "ui/Enums.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(Slider, "Slider")

void Slider::registerMembers(ClassBuilder<Slider>& c) {
    const EnumTable* st = &enums::controlState();
    // setValue is overloaded, so its bare address would be ambiguous here; the lambda, and the
    // cast further down, pick one overload.
    c.property("value", &Slider::value, [](Slider& s, float v) { s.setValue(v, false); })
        .property("minimumValue", &Slider::minimumValue, &Slider::setMinimumValue)
        .property("maximumValue", &Slider::maximumValue, &Slider::setMaximumValue)
        .property("continuous", &Slider::isContinuous, &Slider::setContinuous)
        .property("minimumTrackTintColor", &Slider::minimumTrackTintColor, &Slider::setMinimumTrackTintColor)
        .property("maximumTrackTintColor", &Slider::maximumTrackTintColor, &Slider::setMaximumTrackTintColor)
        .method("setValue:animated:", static_cast<void (Slider::*)(float, bool)>(&Slider::setValue))
        .method("setThumbImage:forState:", &Slider::setThumbImage, {nullptr, st})
        .method("setMinimumTrackImage:forState:", &Slider::setMinimumTrackImage, {nullptr, st})
        .method("setMaximumTrackImage:forState:", &Slider::setMaximumTrackImage, {nullptr, st});
}

std::shared_ptr<Slider> Slider::create(const Rect& frame) {
    return makeView<Slider>(frame);
}

Slider::Slider() {
    // Only the track and the thumb are painted, so the rest of the bounds must let the background
    // show.
    setOpaque(false);
}

void Slider::setValue(float v, bool) {
    // std::clamp needs an upper bound not below the lower one. With a minimum of 5 and a maximum
    // still at 1, the inner max makes both bounds 5 and the value becomes 5.
    float clamped = std::clamp(v, _min, std::max(_min, _max));
    if (clamped == _value) return;
    _value = clamped;
    setNeedsDisplay();
}

void Slider::setMinimumValue(float v) {
    _min = v;
    setValue(_value);
    // Needed although setValue may redraw too: it returns early when the value still fits, yet the
    // thumb moves because the range changed.
    setNeedsDisplay();
}

void Slider::setMaximumValue(float v) {
    _max = v;
    setValue(_value);
    setNeedsDisplay();
}

// Matches the state as a whole, then falls back to Normal. An entry holding a null image counts as
// found, so it yields null without the fallback.
std::shared_ptr<Image> Slider::lookup(const std::map<unsigned, std::shared_ptr<Image>>& m, unsigned state) {
    auto it = m.find(state);
    if (it == m.end()) it = m.find(ControlState::Normal);
    return it == m.end() ? nullptr : it->second;
}

void Slider::setThumbImage(const std::shared_ptr<Image>& image, unsigned state) {
    _thumbs[state] = image;
    setNeedsDisplay();
}
std::shared_ptr<Image> Slider::thumbImageForState(unsigned state) const {
    return lookup(_thumbs, state);
}
void Slider::setMinimumTrackImage(const std::shared_ptr<Image>& image, unsigned state) {
    _minTracks[state] = image;
    setNeedsDisplay();
}
std::shared_ptr<Image> Slider::minimumTrackImageForState(unsigned state) const {
    return lookup(_minTracks, state);
}
void Slider::setMaximumTrackImage(const std::shared_ptr<Image>& image, unsigned state) {
    _maxTracks[state] = image;
    setNeedsDisplay();
}
std::shared_ptr<Image> Slider::maximumTrackImageForState(unsigned state) const {
    return lookup(_maxTracks, state);
}
void Slider::setMinimumTrackTintColor(const std::optional<Color>& c) {
    _minTint = c;
    setNeedsDisplay();
}
void Slider::setMaximumTrackTintColor(const std::optional<Color>& c) {
    _maxTint = c;
    setNeedsDisplay();
}

Size Slider::thumbSize() const {
    if (auto t = thumbImageForState(state())) return t->size();
    // Size of the circle that drawRect paints when there is no thumb image.
    return {28, 28};
}

// Centres the track vertically over the full width. The minimum track image alone sets the height,
// and the maximum side is drawn in the same height. Without an image, bounds 31 high give a 2 high
// track at y 14.5.
Rect Slider::trackRectForBounds(const Rect& b) const {
    double h = 2;
    if (auto t = minimumTrackImageForState(state())) h = t->size().height;
    return {b.x(), b.y() + (b.height() - h) / 2, b.width(), h};
}

Rect Slider::thumbRectForBounds(const Rect& b, const Rect& track, float value) const {
    (void)b;
    Size t = thumbSize();
    // An empty range would divide by zero; the thumb rests at the left end instead.
    double span = _max > _min ? (value - _min) / (_max - _min) : 0;
    // The thumb's left edge travels the track width less the thumb width, so the thumb never
    // sticks out for a value in range. Track 118 and thumb 28 leave 90: value 0.5 in 0..1 gives x
    // 45 and centre 59.
    double x = track.x() + (track.width() - t.width) * span;
    return {x, track.midY() - t.height / 2, t.width, t.height};
}

// Takes the x of the thumb's centre and inverts the formula in thumbRectForBounds, so the two must
// change together. Centre 59 on a 118 wide track gives (59 - 14) / 90 = 0.5.
float Slider::valueForX(double x) const {
    Rect track = trackRectForBounds(bounds());
    double travel = track.width() - thumbSize().width;
    // A thumb as wide as the track has no travel to divide by.
    if (travel <= 0) return _min;
    double span = std::clamp((x - track.x() - thumbSize().width / 2) / travel, 0.0, 1.0);
    return static_cast<float>(_min + span * (_max - _min));
}

bool Slider::beginTrackingWithTouch(const Touch& touch, const Event&) {
    Rect thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), _value);
    Point p = touch.locationInView(this);
    // The thumb is easier to grab than it looks.
    if (!thumb.insetBy(-10, -10).contains(p)) return false;
    // Distance from the thumb's centre to the finger. Grabbed at 64 with the centre at 59 it is 5,
    // and taking it off again on each move keeps the thumb from jumping under the finger.
    _grabOffset = p.x - thumb.midX();
    return true;
}

bool Slider::continueTrackingWithTouch(const Touch& touch, const Event&) {
    float v = valueForX(touch.locationInView(this).x - _grabOffset);
    // Small moves can map to the same value, and a finger beyond an end stays at that end; neither
    // sends an event. The value is set before sending, so a receiver reads the new one.
    if (v != _value) {
        setValue(v);
        if (_continuous) sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
    return true;
}

void Slider::endTrackingWithTouch(const Touch*, const Event*) {
    // Sent once per finished drag, even if the thumb came back to where it started.
    if (!_continuous) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Slider::drawRect(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    Rect track = trackRectForBounds(b);
    Rect thumb = thumbRectForBounds(b, track, _value);
    // Both track parts meet under the thumb's centre, and the thumb is painted last to cover the
    // seam.
    double split = thumb.midX();
    auto minImg = minimumTrackImageForState(state());
    auto maxImg = maximumTrackImageForState(state());
    // The max keeps the widths from going negative if an overridden thumbRectForBounds puts the
    // thumb outside the track.
    Rect left{track.x(), track.y(), std::max(0.0, split - track.x()), track.height()};
    Rect right{split, track.y(), std::max(0.0, track.maxX() - split), track.height()};
    if (minImg)
        ctx.drawImage(*minImg, left);
    else {
        ctx.setFillColor(_minTint.value_or(tintColor()));
        ctx.beginPath();
        ctx.addRoundedRect(left, track.height() / 2);
        ctx.fillPath();
    }
    if (maxImg)
        ctx.drawImage(*maxImg, right);
    else {
        ctx.setFillColor(_maxTint.value_or(Color::rgb255(183, 183, 183)));
        ctx.beginPath();
        ctx.addRoundedRect(right, track.height() / 2);
        ctx.fillPath();
    }
    if (auto t = thumbImageForState(state())) {
        ctx.drawImage(*t, thumb.origin);
    } else {
        // A faint dark ellipse one point lower goes first and serves as the thumb's shadow.
        ctx.setFillColor(Color::white(0, 0.2));
        ctx.fillEllipse(thumb.offsetBy(0, 1));
        ctx.setFillColor(Color::whiteColor());
        ctx.fillEllipse(thumb);
    }
}

Size Slider::sizeThatFits(Size size) const {
    // Takes the offered width, or 118 if none is offered; a thumb image taller than 31 raises the
    // height.
    return {size.width > 0 ? size.width : 118, std::max(31.0, thumbSize().height)};
}

void Slider::describe(ViewDescription& d) const {
    Control::describe(d);
    d.addNumber("value", _value);
    if (_min != 0 || _max != 1)
        d.add("range", ViewDescription::number(_min) + ".." + ViewDescription::number(_max));
    d.addImage("thumb", thumbImageForState(state()).get());
}

} // namespace ui
