/*
 * Draws a ring of twelve fading spokes and turns it with a repeating layer animation, so no step
 * asks for a redraw. create() sets the style before the frame, because an empty frame takes its
 * size from the style. Starting and stopping keep three things in step: the _animating flag, the
 * "spin" animation on the layer and the hidden state.
 */
#include "ui/ActivityIndicatorView.h"

#include "ui/Enums.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <cmath>

namespace ui {

UI_DEFINE_CLASS(ActivityIndicatorView, "ActivityIndicatorView")

void ActivityIndicatorView::registerMembers(ClassBuilder<ActivityIndicatorView>& c) {
    c.property("activityIndicatorViewStyle", &ActivityIndicatorView::activityIndicatorViewStyle,
               &ActivityIndicatorView::setActivityIndicatorViewStyle, &enums::activityIndicatorStyle())
        .property("hidesWhenStopped", &ActivityIndicatorView::hidesWhenStopped,
                  &ActivityIndicatorView::setHidesWhenStopped)
        .property("color", &ActivityIndicatorView::color, &ActivityIndicatorView::setColor)
        .readonly("animating", &ActivityIndicatorView::isAnimating)
        .method("startAnimating", &ActivityIndicatorView::startAnimating)
        .method("stopAnimating", &ActivityIndicatorView::stopAnimating);
}

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::create(ActivityIndicatorStyle style) {
    auto v = std::make_shared<ActivityIndicatorView>();
    v->_style = style;
    v->initWithFrame({});
    return v;
}

// Hidden from the start, which matches the defaults of not animating and hiding when stopped.
ActivityIndicatorView::ActivityIndicatorView() {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setHidden(true);
}

void ActivityIndicatorView::initWithFrame(const Rect& frame) {
    Rect f = frame;
    if (f.size.isEmpty()) f.size = sizeThatFits({});
    View::initWithFrame(f);
}

void ActivityIndicatorView::startAnimating() {
    // A second start leaves the running turn alone instead of restarting it from the first step.
    if (_animating) return;
    _animating = true;
    setHidden(false);
    // Twelve steps a second, forever: a discrete turn, so no step needs a timer.
    auto spin = KeyframeAnimation::create("transform.rotation.z");
    // Thirteen values make twelve equal steps: value i starts at i/12, so at 0.5 s the angle is 6
    // * pi / 6 = pi. The last value, a full turn, only closes the range, since each repeat begins
    // again at 0 before it would show.
    for (int i = 0; i <= 12; ++i)
        spin->values.push_back(Variant(i * M_PI / 6));
    spin->calculationMode = KeyframeAnimation::CalculationMode::Discrete;
    spin->duration = 1.0;
    spin->repeatCount = kRepeatForever;
    spin->timing = TimingFunction::Linear;
    layer()->addAnimation(spin, "spin");
}

void ActivityIndicatorView::stopAnimating() {
    if (!_animating) return;
    _animating = false;
    layer()->removeAnimationForKey("spin");
    if (_hidesWhenStopped) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    _hidesWhenStopped = h;
    // While animating the flag is only stored; stopAnimating() reads it later.
    if (!_animating) setHidden(h);
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorStyle s) {
    _style = s;
    setNeedsDisplay();
}

void ActivityIndicatorView::setColor(const std::optional<Color>& c) {
    _color = c;
    setNeedsDisplay();
}

void ActivityIndicatorView::didMoveToWindow() {}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return _style == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::drawRect(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    Color base =
        _color.value_or(_style == ActivityIndicatorStyle::Gray ? Color::grayColor() : Color::whiteColor());
    double r = std::min(b.width(), b.height()) / 2;
    ctx.setLineWidth(std::max(1.5, r * 0.18));
    ctx.setLineCap(LineCap::Round);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6 - M_PI / 2;
        // Alpha climbs from a quarter of the base at spoke 0 to all of it at spoke 11.
        ctx.setStrokeColor(base.withAlpha(base.alpha() * (0.25 + 0.75 * i / 11.0)));
        ctx.beginPath();
        ctx.moveTo({b.midX() + std::cos(a) * r * 0.5, b.midY() + std::sin(a) * r * 0.5});
        ctx.lineTo({b.midX() + std::cos(a) * r * 0.95, b.midY() + std::sin(a) * r * 0.95});
        ctx.strokePath();
    }
}

void ActivityIndicatorView::describe(ViewDescription& d) const {
    View::describe(d);
    d.add("style", *enumName(&enums::activityIndicatorStyle(), static_cast<int>(_style)));
    if (_animating) d.addFlag("animating");
}

} // namespace ui
