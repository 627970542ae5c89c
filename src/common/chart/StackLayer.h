#pragma once
#include "ui/Color.h"
#include "ui/Layer.h"

#include <memory>
#include <vector>

class CalloutLayer;
class PageLayer;

// One bar of a chart page: its segments stacked bottom first, each a band with a vertical
// gradient and a thin outline, rounded at the bar's ends. It stands on its anchor at the
// bottom centre; touching it shows a callout with its total.
class StackLayer : public ui::Layer {
    UI_OBJECT(StackLayer, ui::Layer)

public:
    static std::shared_ptr<StackLayer> create();
    StackLayer();
    ~StackLayer() override;

    // The page that holds the bar (the page owns it).
    PageLayer* pageLayer() const { return _pageLayer; }
    void setPageLayer(PageLayer* page) { _pageLayer = page; }
    int column() const { return _column; }
    void setColumn(int column) { _column = column; }
    const std::vector<double>& segments() const { return _segments; }
    // New values: the next layout places the bar again.
    void setSegments(std::vector<double> segments);
    const std::vector<ui::Color>& segmentGradientColors() const { return _segmentGradientColors; }
    void setSegmentGradientColors(std::vector<ui::Color> colors);
    bool dimmed() const { return _dimmed; }
    // Grey drawing at opacity 0.3.
    void setDimmed(bool dimmed);
    ui::Rect originalBounds() const { return _originalBounds; }
    void setOriginalBounds(const ui::Rect& r) { _originalBounds = r; }
    bool changed() const { return _changed; }
    void setChanged(bool changed) { _changed = changed; }
    bool isTouched() const { return _isTouched; }
    const std::shared_ptr<CalloutLayer>& callout() const { return _callout; }

    double total() const;

    // Selects the bar: shows its callout (once while the touch stays on it).
    void touched();
    void touchReleased() { _isTouched = false; }
    // Removes the callout.
    void deselect();

    void drawInContext(ui::GraphicsContext& context) override;

private:
    PageLayer* _pageLayer = nullptr;
    int _column = 0;
    std::vector<double> _segments;
    std::vector<ui::Color> _segmentGradientColors;
    bool _dimmed = false;
    ui::Rect _originalBounds;
    bool _changed = false;
    bool _isTouched = false;
    std::shared_ptr<CalloutLayer> _callout;
};
