/*
 * Draws a progress bar with two image views, the track added first and the fill above it. Geometry
 * and looks take separate paths: setProgress and layoutSubviews size the fill through fillFrame,
 * while the style, colour and image setters store their value and call updateLook. Both init paths
 * go through setup, which adds the two parts once.
 */
#include "ui/ProgressView.h"

#include "ui/Enums.h"
#include "ui/ImageView.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>

namespace ui {

UI_DEFINE_CLASS(ProgressView, "ProgressView")

void ProgressView::registerMembers(ClassBuilder<ProgressView>& c) {
    // setProgress is overloaded, so the lambda picks the unanimated form for the property, and the
    // cast below picks the two-argument form for the selector.
    c.property("progress", &ProgressView::progress, [](ProgressView& p, float v) { p.setProgress(v, false); })
        .property("progressViewStyle", &ProgressView::progressViewStyle, &ProgressView::setProgressViewStyle,
                  &enums::progressViewStyle())
        .property("progressTintColor", &ProgressView::progressTintColor, &ProgressView::setProgressTintColor)
        .property("trackTintColor", &ProgressView::trackTintColor, &ProgressView::setTrackTintColor)
        .property("progressImage", &ProgressView::progressImage, &ProgressView::setProgressImage)
        .property("trackImage", &ProgressView::trackImage, &ProgressView::setTrackImage)
        .method("setProgress:animated:",
                static_cast<void (ProgressView::*)(float, bool)>(&ProgressView::setProgress));
}

std::shared_ptr<ProgressView> ProgressView::create(ProgressViewStyle style, const Rect& frame) {
    auto p = std::make_shared<ProgressView>();
    // Set before initWithFrame, because setup calls updateLook, which reads the style for the
    // track colour.
    p->_style = style;
    p->initWithFrame(frame);
    return p;
}

ProgressView::ProgressView() {
    setOpaque(false);
    _track = std::make_shared<ImageView>();
    _fill = std::make_shared<ImageView>();
    _track->setPrivateSubview(true);
    _fill->setPrivateSubview(true);
}

void ProgressView::setup() {
    if (_setUp) return;
    _setUp = true;
    addSubview(_track);
    addSubview(_fill);
    updateLook();
}

void ProgressView::initWithFrame(const Rect& frame) {
    View::initWithFrame(frame);
    setup();
}

void ProgressView::initWithCoder(LayoutCoder& coder) {
    // The parts are in place before the base class reads the coder, the reverse of the order in
    // initWithFrame.
    setup();
    View::initWithCoder(coder);
}

Rect ProgressView::fillFrame() const {
    Rect b = bounds();
    // With bounds 200 wide and a progress of 0.25 the fill is 50 wide, starting at the left edge
    // at full height.
    return {b.x(), b.y(), b.width() * std::clamp(_progress, 0.0f, 1.0f), b.height()};
}

void ProgressView::setProgress(float p, bool animated) {
    // Clamping comes before the comparison, so 1.7 on a full bar becomes 1 and returns without
    // starting an animation.
    p = std::clamp(p, 0.0f, 1.0f);
    if (p == _progress) return;
    _progress = p;
    if (animated)
        animate(kAnimationDuration, [this] { _fill->setFrame(fillFrame()); });
    else
        performWithoutAnimation([this] { _fill->setFrame(fillFrame()); });
}

void ProgressView::setProgressViewStyle(ProgressViewStyle s) {
    _style = s;
    updateLook();
}

void ProgressView::setProgressTintColor(const std::optional<Color>& c) {
    _progressTint = c;
    updateLook();
}

void ProgressView::setTrackTintColor(const std::optional<Color>& c) {
    _trackTint = c;
    updateLook();
}

void ProgressView::setProgressImage(const std::shared_ptr<Image>& i) {
    _progressImage = i;
    updateLook();
}

void ProgressView::setTrackImage(const std::shared_ptr<Image>& i) {
    _trackImage = i;
    updateLook();
}

void ProgressView::updateLook() {
    _fill->setImage(_progressImage);
    _track->setImage(_trackImage);
    // An image takes precedence over a colour: the background goes clear so that nothing shows
    // behind it. Without an image, the explicit tint wins over the view's tintColor.
    _fill->setBackgroundColor(_progressImage ? Color::clearColor() : _progressTint.value_or(tintColor()));
    Color track = _style == ProgressViewStyle::Bar ? Color::clearColor() : Color::rgb255(183, 183, 183);
    _track->setBackgroundColor(_trackImage ? Color::clearColor() : _trackTint.value_or(track));
}

double ProgressView::presentedFillWidth() const {
    return _fill->presentationFrame().width();
}

void ProgressView::layoutSubviews() {
    _track->setFrame(bounds());
    // A running fill animation keeps its course; only its end follows the new bounds.
    _fill->setFrame(fillFrame());
}

Size ProgressView::sizeThatFits(Size size) const {
    // The offered height is ignored; the width is taken as it is.
    return {size.width, _style == ProgressViewStyle::Bar ? 2.5 : 2.0};
}

void ProgressView::describe(ViewDescription& d) const {
    View::describe(d);
    d.addNumber("progress", _progress);
    // Tints are listed only when set explicitly, so a fallback colour does not appear in the dump.
    if (_progressTint) d.addColor("progressTint", *_progressTint);
    if (_trackTint) d.addColor("trackTint", *_trackTint);
}

} // namespace ui
