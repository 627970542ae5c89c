#pragma once
#include "ui/Geometry.h"

namespace ui {
class Layer;
}

// Splits a chart page into its x-axis strip at the bottom, the area of negative bars above it
// and the area of positive bars on top (in the page's upward coordinates).
class PartsLayoutManager {
public:
    // The share of the bar area given to negative values (0 when there are none).
    float negativeHeightVsTotalHeight() const { return _negativeHeightVsTotalHeight; }
    void setNegativeHeightVsTotalHeight(float share) { _negativeHeightVsTotalHeight = share; }

    // Lays out the parts layer of a page (its superlayer).
    void layoutSublayersOfLayer(ui::Layer& partsLayer);
    ui::Size preferredSizeOfLayer(const ui::Layer& layer) const;

private:
    float _negativeHeightVsTotalHeight = 0;
};
