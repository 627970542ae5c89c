#pragma once
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Layer.h"
#include "ui/Path.h"

#include <memory>
#include <string>

// The small amber speech bubble over a touched bar, with the bar's total. Its anchor is the
// arrow's tip at the bottom centre; it lives in the bar's part, whose y axis points up, so the
// tip points down at the bar and the body sits above it. The bubble's corner radius and
// outline colour are the layer's own cornerRadius and borderColor (the layer draws no border).
class CalloutLayer : public ui::Layer {
    UI_OBJECT(CalloutLayer, ui::Layer)

public:
    // A callout with its arrow tip at the point, added to the layer and marked for drawing.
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
};
