/*
 * Draws the legend in one pass over the data source's labels, with a pen position that advances
 * right or down after each entry. Colours and labels are fetched anew on every draw, and the
 * swatch size and spacing derive from the label font's line height, so a larger font rescales them
 * too. Setting the font or the direction asks for a redraw.
 */
#include "common/chart/LegendLayer.h"

#include "common/chart/BarChartDataSource.h"
#include "device/Device.h"
#include "frameworks/widgets/Utilities/Drawing.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/Text.h"

#include <cmath>

UI_DEFINE_CLASS(LegendLayer, "LegendLayer")

void LegendLayer::registerMembers(ui::ClassBuilder<LegendLayer>& c) {
    c.property("vertical", &LegendLayer::vertical, &LegendLayer::setVertical);
}

std::shared_ptr<LegendLayer> LegendLayer::create() {
    return std::make_shared<LegendLayer>();
}

LegendLayer::LegendLayer() {
    setNeedsDisplayOnBoundsChange(true);
    setContentsScale(device::Device::current().scale());
}

void LegendLayer::setLabelFont(const ui::Font& font) {
    _labelFont = font;
    setNeedsDisplay();
}

void LegendLayer::setVertical(bool vertical) {
    _vertical = vertical;
    setNeedsDisplay();
}

// Not flipped: y runs down from the legend's top.
void LegendLayer::drawInContext(ui::GraphicsContext& context) {
    // The data source is held weakly; once it is gone the legend draws nothing.
    auto dataSource = _dataSource.lock();
    if (!dataSource) return;
    const auto colors = dataSource->segmentGradientColors();
    const auto labels = dataSource->segmentLabels();
    const double lineHeight = _labelFont.lineHeight();
    const double g = std::round(0.8 * lineHeight);
    context.setShouldAntialias(true);

    double x = 10, y = 5;
    for (size_t i = 0; i < labels.size(); ++i) {
        const ui::Rect swatch{x, y, g, g};
        // Label i needs colours 2i and 2i + 1; without them the swatch stays out.
        if (2 * i + 1 < colors.size()) {
            // The clip rounds the gradient's corners; restoring drops it, or the label and later
            // swatches would be cut away.
            context.save();
            context.beginPath();
            context.addRoundedRect(swatch, 3);
            context.clip();
            // Top to bottom: the segment's top colour down to its bottom colour, as in a bar.
            DrawLinearGradient(context, colors[2 * i + 1], colors[2 * i], swatch);
            context.restore();
        }
        context.setFillColor(ui::Color::whiteColor());
        // Centres the text line on the swatch: with a line height of 20, g is 16 and the text
        // starts 24 right of x and 2 above y.
        context.drawText(labels[i], ui::Point{x + 1.5 * g, y + g / 2 - lineHeight / 2}, _labelFont);
        if (_vertical)
            y += 1.5 * g;
        else
            x += g + ui::TextMetrics::measure(labels[i], _labelFont).width + 1.25 * g;
    }
}
