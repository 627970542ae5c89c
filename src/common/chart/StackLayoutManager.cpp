/*
 * Places the changed bars of one part in two steps: first flat on the bottom edge, then at the
 * height that their total has on the page's scale. Bars without the changed flag are left alone,
 * so repeated layout passes don't restart their growth.
 */
#include "common/chart/StackLayoutManager.h"

#include "common/chart/PageLayer.h"
#include "common/chart/StackLayer.h"
#include "ui/Animation.h"

#include <cmath>
#include <memory>
#include <vector>

void StackLayoutManager::layoutSublayersOfLayer(ui::Layer& part) {
    const int n = _numberOfColumns;
    if (n <= 0) return;
    ui::Layer* parts = part.superlayer();
    auto* page = parts ? dynamic_cast<PageLayer*>(parts->superlayer()) : nullptr;
    if (!page) return;

    const ui::Size size = part.frame().size;
    const double W = size.width, H = size.height;
    const double w = W / n;
    const double barWidth = std::round(0.45 * w);

    std::vector<std::shared_ptr<StackLayer>> bars;
    for (auto& s : part.sublayers())
        if (auto bar = std::dynamic_pointer_cast<StackLayer>(s); bar && bar->changed()) bars.push_back(bar);
    if (bars.empty()) return;

    // First the changed bars stand on the bottom edge with no height...
    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    for (auto& bar : bars) {
        // With W = 320 and n = 7, w is about 45.7 and barWidth 21; column 0 is centred at 23 - 0.5
        // = 22.5, so its edges fall on 12 and 33.
        bar->setPosition({std::round(w * (bar->column() + 0.5)) - 0.5, 0});
        bar->setBounds({0, 0, barWidth, 0});
    }
    ui::Transaction::commit();

    // ...then grow to their heights.
    const bool positive = !parts->sublayers().empty() && parts->sublayers().front().get() == &part;
    // The first sublayer of the parts layer is the positive part. For the other one min is
    // negated, which makes the extent positive.
    const double extent = positive ? page->max() : -page->min();
    const double duration = _stackAnimationDuration;
    for (auto& bar : bars) {
        bar->setChanged(false);
        double h = 0;
        if (extent != 0 && page->range() > 0)
            h = std::round((H - _margin) * std::fabs(bar->total()) / extent);
        // A bar without height still gets 2 points, so an empty column shows a stub. Otherwise,
        // with H = 200, margin 20, extent 60 and total 30, h is 90.
        if (h == 0) h = 2;
        const ui::Rect from = bar->bounds();
        const ui::Rect to{from.x(), from.y(), barWidth, h};
        // The model value changes silently; the explicit animation alone shows the growth.
        ui::Transaction::begin();
        ui::Transaction::setDisableActions(true);
        bar->setBounds(to);
        bar->setOriginalBounds(to);
        ui::Transaction::commit();
        if (duration > 0) {
            auto grow = ui::BasicAnimation::create("bounds");
            grow->fromValue = ui::Variant(from);
            grow->toValue = ui::Variant(to);
            grow->duration = duration;
            grow->timing = ui::TimingFunction::EaseOut;
            bar->addAnimation(grow, "bounds");
        }
    }
}

ui::Size StackLayoutManager::preferredSizeOfLayer(const ui::Layer& layer) const {
    return layer.frame().size;
}
