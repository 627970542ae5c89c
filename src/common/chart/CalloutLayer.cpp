#include "common/chart/CalloutLayer.h"

#include "device/Device.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Utilities/Drawing.h"
#include "ui/Animation.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/Text.h"

#include <algorithm>

UI_DEFINE_CLASS(CalloutLayer, "CalloutLayer")

void CalloutLayer::registerMembers(ui::ClassBuilder<CalloutLayer>& c) {
    c.readonly("label", &CalloutLayer::label).readonly("padding", &CalloutLayer::padding);
}

namespace {
// The arrow adds this share of the body's height.
constexpr double kArrowFactor = 1.15;

const ui::Color kAmber{1.0, 0.8, 0.0, 1.0};
const ui::Color kBorderGrey{0.2, 0.2, 0.2, 1.0};

double deviceFactor() {
    return DeviceUtils::isIPad() ? 1.5 : 1.0;
}
} // namespace

CalloutLayer::CalloutLayer()
    : _fillColor(kAmber)
    , _gradientStartColor(kAmber)
    , _gradientEndColor(kAmber) {
    const double s = deviceFactor();
    _font = ui::Font::boldSystemFont(11 * s);
    _padding = 2 * s;
    setCornerRadius(1.5 * s);
    setBorderColor(kBorderGrey);
}

std::shared_ptr<CalloutLayer> CalloutLayer::create(const std::string& label) {
    auto c = std::make_shared<CalloutLayer>();
    c->_label = label;
    c->_labelSize = ui::TextMetrics::sizeWithFont(label, c->_font);
    const double p = c->_padding;
    c->setBounds({0, 0, c->_labelSize.width + 4 * p, (c->_labelSize.height + 2 * p) * kArrowFactor});
    c->setAnchorPoint({0.5, 0});
    c->setContentsScale(device::Device::current().scale());
    return c;
}

std::shared_ptr<CalloutLayer>
CalloutLayer::calloutLayerWithLabelArrowBaseAtPointInLayer(const std::string& label, ui::Point point,
                                                           ui::Layer& layer) {
    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    auto c = create(label);
    c->setPosition(point);
    // A bar at the edge of the chart would otherwise have half its bubble cut off there.
    const ui::Rect area = layer.bounds();
    const double halfWidth = c->bounds().width() / 2;
    if (area.width() >= 2 * halfWidth) {
        if (point.x - halfWidth < area.minX())
            c->shiftBody(area.minX() - (point.x - halfWidth));
        else if (point.x + halfWidth > area.maxX())
            c->shiftBody(area.maxX() - (point.x + halfWidth));
    }
    layer.addSublayer(c);
    c->setNeedsDisplay();
    ui::Transaction::commit();
    return c;
}

double CalloutLayer::arrowX() const {
    return bounds().width() / 2 - _bodyShift;
}

void CalloutLayer::shiftBody(double dx) {
    const double W = bounds().width(), H = bounds().height();
    const double e = H - H / kArrowFactor;
    // The arrow's base stays on the straight part of the body's lower edge.
    const double room = std::max(0.0, W / 2 - cornerRadius() - e);
    const double shift = std::clamp(_bodyShift + dx, -room, room);
    const ui::Point tip = position();
    _bodyShift = shift;
    // The anchor is the tip: it stays where it points while the body moves.
    setAnchorPoint({W > 0 ? arrowX() / W : 0.5, 0});
    setPosition(tip);
    _path = ui::Path();
    setNeedsDisplay();
}

// In the callout's own space, 0 at the tip's side: the body from y = e to the top, the arrow
// of height e (and half width e) below it, its tip at arrowX (the middle unless the body was
// moved aside).
void CalloutLayer::updatePath() {
    const double W = bounds().width(), H = bounds().height();
    const double r = cornerRadius();
    const double e = H - H / kArrowFactor;
    const double tipX = arrowX();
    ui::Path p;
    p.moveTo({r, H});
    p.lineTo({W - r, H});
    p.addArcToPoint({W, H}, {W, H - r}, r);
    p.lineTo({W, e + r});
    p.addArcToPoint({W, e}, {W - r, e}, r);
    p.lineTo({tipX + e, e});
    p.lineTo({tipX, 0});
    p.lineTo({tipX - e, e});
    p.lineTo({r, e});
    p.addArcToPoint({0, e}, {0, e + r}, r);
    p.lineTo({0, H - r});
    p.addArcToPoint({0, H}, {r, H}, r);
    p.close();
    _path = p;
}

void CalloutLayer::drawInContext(ui::GraphicsContext& context) {
    if (_path.isEmpty()) updatePath();
    context.setShouldAntialias(true);
    const ui::Rect b = bounds();

    context.save();
    context.beginPath();
    context.addPath(_path);
    context.clip();
    DrawDoubleLinearGradient(context, _gradientStartColor, _gradientEndColor, b);
    context.restore();

    context.beginPath();
    context.addPath(_path);
    context.setStrokeColor(borderColor());
    context.setLineWidth(1.5);
    context.strokePath();

    // The part shows this layer upside down: turn the text back, so y runs down from the
    // body's top edge.
    context.save();
    context.translate(0, b.height());
    context.scale(1, -1);
    context.setFillColor(ui::Color::rgb255(37, 37, 41));
    context.drawText(_label, ui::Rect{0, _padding + 1, b.width(), _labelSize.height}, _font,
                     ui::LineBreakMode::Clip, ui::TextAlignment::Center, 1);
    context.restore();
}
