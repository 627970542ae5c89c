#pragma once
#include "ui/Geometry.h"

namespace ui {
class Layer;
}

// Places and sizes the bars of one part of a chart page (the positive or the negative part):
// one column per bar, the bar centred in its column on the part's bottom edge, as high as its
// total on the page's scale. Bars whose segments changed grow from nothing when animated.
class StackLayoutManager {
public:
    int numberOfColumns() const { return _numberOfColumns; }
    void setNumberOfColumns(int n) { _numberOfColumns = n; }
    double stackAnimationDuration() const { return _stackAnimationDuration; }
    void setStackAnimationDuration(double seconds) { _stackAnimationDuration = seconds; }
    // Room kept free above the highest bar (for the legend and a callout).
    float margin() const { return _margin; }
    void setMargin(float m) { _margin = m; }

    void layoutSublayersOfLayer(ui::Layer& part);
    ui::Size preferredSizeOfLayer(const ui::Layer& layer) const;

private:
    int _numberOfColumns = 0;
    double _stackAnimationDuration = 0;
    float _margin = 0;
};
