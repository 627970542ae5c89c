#pragma once
#include "ui/Geometry.h"

namespace ui {
class Layer;
}

struct LayerGeometry {
    // The layer's frame origin plus those of its superlayers below `ancestor` (all of them
    // when ancestor is null or not an ancestor): the layer's origin in the ancestor's space.
    static ui::Point positionRelativeTo(const ui::Layer& layer, const ui::Layer* ancestor);
};
