#pragma once
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Layer.h"
#include "ui/Path.h"

#include <memory>
#include <string>

// The small amber speech bubble over a touched bar, with the bar's total. Its anchor is the
// arrow's tip at the bottom centre; it lives in the bar's part, whose y axis points up, so the
// tip points down at the bar and the body sits above it. Over a bar near the part's edge the
// body moves sideways into the part while the tip stays on the bar. The bubble's corner radius and
// outline colour are the layer's own cornerRadius and borderColor (the layer draws no border).
class CalloutLayer : public ui::Layer {
    UI_OBJECT(CalloutLayer, ui::Layer)

public:
    // A callout with its arrow tip at the point, added to the layer and marked for drawing;
    // its body lies within the layer's width where the layer is wide enough.
    static std::shared_ptr<CalloutLayer>
    calloutLayerWithLabelArrowBaseAtPointInLayer(const std::string& label, ui::Point point, ui::Layer& layer);
    // A callout sized to the text.
    static std::shared_ptr<CalloutLayer> create(const std::string& label);
    CalloutLayer();

    const std::string& label() const { return _label; }
    const ui::Font& font() const { return _font; }
    ui::Size labelSize() const { return _labelSize; }
    double padding() const { return _padding; }
    const ui::Color& fillColor() const { return _fillColor; }
    const ui::Color& gradientStartColor() const { return _gradientStartColor; }
    const ui::Color& gradientEndColor() const { return _gradientEndColor; }
    const ui::Path& path() const { return _path; }
    // The tip's x in the callout's own space: the middle, unless the body was moved aside.
    double arrowX() const;
    // Moves the body by dx (within what keeps the tip under the body), the tip staying put.
    void shiftBody(double dx);

    // Rebuilds the outline from the bounds.
    void updatePath();
    void drawInContext(ui::GraphicsContext& context) override;

private:
    std::string _label;
    ui::Font _font;
    ui::Size _labelSize;
    double _padding = 0;
    ui::Color _fillColor;
    ui::Color _gradientStartColor;
    ui::Color _gradientEndColor;
    ui::Path _path;
    // How far the body lies right of the tip's middle position.
    double _bodyShift = 0;
};
