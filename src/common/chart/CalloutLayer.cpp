#include "common/chart/CalloutLayer.h"

#include "device/Device.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Utilities/Drawing.h"
#include "ui/Animation.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/Text.h"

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
    layer.addSublayer(c);
    c->setNeedsDisplay();
    ui::Transaction::commit();
    return c;
}

// In the callout's own space, 0 at the tip's side: the body from y = e to the top, the arrow
// of height e (and half width e) below it.
void CalloutLayer::updatePath() {
    const double W = bounds().width(), H = bounds().height();
    const double r = cornerRadius();
    const double e = H - H / kArrowFactor;
    ui::Path p;
    p.moveTo({r, H});
    p.lineTo({W - r, H});
    p.addArcToPoint({W, H}, {W, H - r}, r);
    p.lineTo({W, e + r});
    p.addArcToPoint({W, e}, {W - r, e}, r);
    p.lineTo({W / 2 + e, e});
    p.lineTo({W / 2, 0});
    p.lineTo({W / 2 - e, e});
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
