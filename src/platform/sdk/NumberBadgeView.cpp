/*
 * Draws an integer as a centred, rounded pill and offers value, pad and hideWhenZero as reflected
 * properties. The setters store state and request a redraw, so a change shows when drawRect next
 * runs. drawRect takes the natural size from badgeSize and shrinks it to the bounds before it
 * fills the pill and places the text.
 */
#include "sdk/NumberBadgeView.h"

#include "ui/GraphicsContext.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/Text.h"

#include <algorithm>
#include <string>

UI_DEFINE_CLASS(sdk::NumberBadgeView, "NumberBadgeView")

namespace sdk {

void NumberBadgeView::registerMembers(ui::ClassBuilder<NumberBadgeView>& c) {
    c.property("value", &NumberBadgeView::value, &NumberBadgeView::setValue)
        .property("pad", &NumberBadgeView::pad, &NumberBadgeView::setPad)
        .property("hideWhenZero", &NumberBadgeView::hideWhenZero, &NumberBadgeView::setHideWhenZero);
}

std::shared_ptr<NumberBadgeView> NumberBadgeView::create(const ui::Rect& frame) {
    return ui::makeView<NumberBadgeView>(frame);
}

void NumberBadgeView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    setBackgroundColor(ui::Color::clearColor());
    setOpaque(false);
    // The badge decorates a button: touches go to the button beneath.
    setUserInteractionEnabled(false);
}

void NumberBadgeView::setValue(int value) {
    // An unchanged value costs no redraw; the other setters request one every time.
    if (value == _value) return;
    _value = value;
    setNeedsDisplay();
}

void NumberBadgeView::setFillColor(const ui::Color& color) {
    _fillColor = color;
    setNeedsDisplay();
}

void NumberBadgeView::setTextColor(const ui::Color& color) {
    _textColor = color;
    setNeedsDisplay();
}

void NumberBadgeView::setFont(const ui::Font& font) {
    _font = font;
    setNeedsDisplay();
}

void NumberBadgeView::setPad(double pad) {
    _pad = std::max(0.0, pad);
    setNeedsDisplay();
}

void NumberBadgeView::setHideWhenZero(bool hide) {
    _hideWhenZero = hide;
    setNeedsDisplay();
}

ui::Size NumberBadgeView::badgeSize() const {
    ui::Size text = ui::TextMetrics::sizeWithFont(std::to_string(_value), _font);
    double height = text.height + 2 * _pad + 4;
    // The extra half height makes room for the round ends, and the lower bound keeps short numbers
    // at least round. With pad 2, a text of 9 by 19 gives height 27 and width max(27, 26.5) = 27,
    // a circle; a text 27 wide gives 44.5.
    double width = std::max(height, text.width + 2 * _pad + height / 2);
    return {width, height};
}

void NumberBadgeView::drawRect(ui::GraphicsContext& context, const ui::Rect&) {
    if (_value == 0 && _hideWhenZero) return;
    ui::Size size = badgeSize();
    ui::Rect b = bounds();
    // Centred in the view, never larger than it.
    size.width = std::min(size.width, b.size.width);
    size.height = std::min(size.height, b.size.height);
    ui::Rect pill{
        {b.origin.x + (b.size.width - size.width) / 2, b.origin.y + (b.size.height - size.height) / 2}, size};
    double radius = size.height / 2;

    context.beginPath();
    context.addRoundedRect(pill, radius);
    context.setFillColor(_fillColor);
    context.setStrokeColor(ui::Color::whiteColor());
    context.setLineWidth(1.5);
    context.fillAndStrokePath();

    context.setFillColor(_textColor);
    ui::Size text = ui::TextMetrics::sizeWithFont(std::to_string(_value), _font);
    // The rectangle spans the pill so that centre alignment places the number sideways. If the
    // bounds squeezed the pill below the text height, the offset turns negative and the text
    // overhangs equally above and below.
    ui::Rect textRect{{pill.origin.x, pill.origin.y + (pill.size.height - text.height) / 2},
                      {pill.size.width, text.height}};
    context.drawText(std::to_string(_value), textRect, _font, ui::LineBreakMode::Clip,
                     ui::TextAlignment::Center, 1);
}

} // namespace sdk
