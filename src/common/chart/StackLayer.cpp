/*
 * Draws one bar as stacked gradient bands and manages the callout with its total. New segments set
 * a changed flag, which the stack layout reads to decide which bars to place and then clears.
 * Drawing uses the presentation bounds, so bands stretch along with the growth animation. A touch
 * builds the callout in the bar's superlayer, and the touched flag keeps further moves on the same
 * bar from building it again.
 */
#include "common/chart/StackLayer.h"

#include "common/chart/CalloutLayer.h"
#include "core/Format.h"
#include "device/Device.h"
#include "frameworks/widgets/Utilities/ColorUtils.h"
#include "frameworks/widgets/Utilities/Drawing.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"

#include <cmath>

UI_DEFINE_CLASS(StackLayer, "StackLayer")

void StackLayer::registerMembers(ui::ClassBuilder<StackLayer>& c) {
    c.readonly("column", &StackLayer::column)
        .readonly("dimmed", &StackLayer::dimmed)
        .readonly("total", &StackLayer::total)
        .readonly("isTouched", &StackLayer::isTouched);
}

namespace {
// The stub of an empty column; one colour for every bar.
const ui::Color& TransparentWhite() {
    static const ui::Color color = ui::Color::white(1.0, 0.4);
    return color;
}
} // namespace

std::shared_ptr<StackLayer> StackLayer::create() {
    return std::make_shared<StackLayer>();
}

StackLayer::StackLayer() {
    setAnchorPoint({0.5, 0});
    setNeedsDisplayOnBoundsChange(true);
    setContentsScale(device::Device::current().scale());
}

StackLayer::~StackLayer() {
    // The callout is placed in the part that holds the bar, not in the bar, so it would stay on
    // show after the bar is gone.
    if (_callout) _callout->removeFromSuperlayer();
}

void StackLayer::setSegments(std::vector<double> segments) {
    _segments = std::move(segments);
    _changed = true;
    setNeedsDisplay();
}

void StackLayer::setSegmentGradientColors(std::vector<ui::Color> colors) {
    _segmentGradientColors = std::move(colors);
    setNeedsDisplay();
}

void StackLayer::setDimmed(bool dimmed) {
    // Compared before the assignment, since a redraw is needed only when the bands switch between
    // colour and grey.
    if (_dimmed != dimmed) setNeedsDisplay();
    _dimmed = dimmed;
    setOpacity(dimmed ? 0.3 : 1.0);
}

double StackLayer::total() const {
    double sum = 0;
    for (double v : _segments)
        sum += v;
    return sum;
}

void StackLayer::touched() {
    if (_isTouched) return;
    _isTouched = true;
    if (_callout) _callout->removeFromSuperlayer();
    _callout = nullptr;
    ui::Layer* part = superlayer();
    if (!part) return;
    // The anchor is the bottom centre, so position plus height is the middle of the top edge; the
    // arrow stands 2 points above it. The model bounds give the final height even while the bar
    // still grows.
    ui::Point tip{position().x, position().y + bounds().height() + 2};
    // The cast drops the fraction: a total of 7.9 reads 7.
    _callout = CalloutLayer::calloutLayerWithLabelArrowBaseAtPointInLayer(
        core::format("%d", static_cast<int>(total())), tip, *part);
}

void StackLayer::deselect() {
    if (!_callout) return;
    _callout->removeFromSuperlayer();
    _callout = nullptr;
}

// Drawn in the bar's own space, which the page shows upside down: y grows from the bar's
// bottom. While the bar grows the drawing follows the height on show.
void StackLayer::drawInContext(ui::GraphicsContext& context) {
    const ui::Rect b = presentation().bounds;
    const double W = b.width(), H = b.height();
    context.setShouldAntialias(true);
    const double t = total();
    // Returning here also keeps the division by t below away from zero.
    if (t == 0) {
        context.setFillColor(TransparentWhite());
        context.beginPath();
        context.addRoundedRect(b, 1);
        context.fillPath();
        return;
    }
    if (_segments.empty()) return;

    double y = b.y();
    const size_t count = _segments.size();
    for (size_t s = 0; s < count; ++s) {
        const double v = _segments[s];
        if (v == 0) continue; // keeps its colour pair: segment s always uses colours 2s and 2s + 1
        // In a bar of negative values v and t share their sign, so the height stays positive: -3
        // of -12 with H = 80 gives 20. Bands are rounded one by one and may miss H slightly: three
        // equal segments in 100 give 33 each, 99 together.
        const double hs = std::round(v * H / t);
        // A data source that gives too few colours leaves the band out rather than reading
        // past the list.
        if (2 * s + 1 >= _segmentGradientColors.size()) {
            y += hs;
            continue;
        }
        ui::Color c0 = _segmentGradientColors[2 * s];
        ui::Color c1 = _segmentGradientColors[2 * s + 1];
        if (_dimmed) {
            c0 = ColorUtils::grayScale(c0);
            c1 = ColorUtils::grayScale(c1);
        }
        context.save();
        context.beginPath();
        context.addRoundedRect(b, 1);
        context.clip();
        const ui::Rect band{b.x(), y, W, hs};
        DrawLinearGradient(context, c0, c1, band);
        context.beginPath();
        const bool first = s == 0, last = s == count - 1;
        AddRoundRect(context, band.insetBy(0.25, 0.25), 2, last, last, first, first);
        context.setStrokeColor(c0);
        context.setLineWidth(0.5);
        context.strokePath();
        context.restore();
        y += hs;
    }
}
