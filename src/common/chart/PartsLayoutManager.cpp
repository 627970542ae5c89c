/*
 * Divides the page's height between the axis strip, the negative part and the positive part, then
 * marks them for layout so that bars and labels are placed for the new frames.
 */
#include "common/chart/PartsLayoutManager.h"

#include "common/chart/FlippedLayer.h"
#include "common/chart/PageLayer.h"
#include "ui/Animation.h"

void PartsLayoutManager::layoutSublayersOfLayer(ui::Layer& partsLayer) {
    auto* page = dynamic_cast<PageLayer*>(partsLayer.superlayer());
    if (!page) return;
    const ui::Size size = page->frame().size;
    const double W = size.width, H = size.height;
    auto strip = page->xAxisLayer();
    const double a = strip ? strip->frame().height() : 0;
    const double f = _negativeHeightVsTotalHeight;

    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    // With a range of 0 the parts keep their frames (empty on a new page): no bar shows.
    if (page->range() > 0) {
        // With H = 200, a = 20 and f = 0.25, b is 180: the negative part covers y 20 to 65 and the
        // positive part 65 to 200.
        const double b = H - a;
        page->positivePart()->setFrame({0, a + b * f, W, b * (1 - f)});
        page->negativePart()->setFrame({0, a, W, b * f});
    }
    if (strip) {
        strip->setFrame({0, 0, W, a});
        strip->updateMirror();
    }
    page->positivePart()->setNeedsLayout();
    page->negativePart()->setNeedsLayout();
    if (strip) strip->setNeedsLayout();
    ui::Transaction::commit();
}

ui::Size PartsLayoutManager::preferredSizeOfLayer(const ui::Layer& layer) const {
    return layer.frame().size;
}
