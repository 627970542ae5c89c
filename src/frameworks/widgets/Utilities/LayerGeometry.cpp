/*
 * Sums frame origins while climbing the superlayers, stopping before the ancestor's own origin is
 * added.
 */
#include "frameworks/widgets/Utilities/LayerGeometry.h"

#include "ui/Layer.h"

ui::Point LayerGeometry::positionRelativeTo(const ui::Layer& layer, const ui::Layer* ancestor) {
    ui::Point p;
    for (const ui::Layer* l = &layer; l && l != ancestor; l = l->superlayer())
        p = p + l->frame().origin;
    return p;
}
