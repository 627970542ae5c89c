#pragma once
#include "ui/Font.h"
#include "ui/Layer.h"

#include <memory>
#include <vector>

class BarChartDataSource;
class FlippedLayer;
class PartsLayoutManager;
class StackLayer;
class StackLayoutManager;

// One page of the stacked-bar chart: one bar per column of the page, the page's value scale,
// the axis labels and the selection of bars by touch. Everything inside uses the chart's
// upward coordinates (0 at the bottom edge of the chart view).
class PageLayer : public ui::Layer {
    UI_OBJECT(PageLayer, ui::Layer)

public:
    // A page with its parts.
    static std::shared_ptr<PageLayer> create();
    void init() override;

    std::shared_ptr<BarChartDataSource> dataSource() const { return _dataSource.lock(); }
    void setDataSource(std::weak_ptr<BarChartDataSource> dataSource) { _dataSource = std::move(dataSource); }
    const std::shared_ptr<ui::Layer>& partsLayer() const { return _partsLayer; }
    const std::shared_ptr<ui::Layer>& positivePart() const { return _positivePart; }
    const std::shared_ptr<ui::Layer>& negativePart() const { return _negativePart; }
    // The axis-label strip while the page shows one, otherwise null.
    std::shared_ptr<FlippedLayer> xAxisLayer() const;
    PartsLayoutManager& partsLayoutManager() const { return *_partsLayoutManager; }
    StackLayoutManager& stackLayoutManager() const { return *_stackLayoutManager; }

    bool animateLayout() const { return _animateLayout; }
    void setAnimateLayout(bool on) { _animateLayout = on; }
    bool dimmed() const { return _dimmed; }
    void setDimmed(bool dimmed) { _dimmed = dimmed; }
    int page() const { return _page; }
    void setPage(int page) { _page = page; }
    bool annotateXAxis() const { return _annotateXAxis; }
    void setAnnotateXAxis(bool on) { _annotateXAxis = on; }
    const ui::Font& xAxisLabelFont() const { return _xAxisLabelFont; }
    void setXAxisLabelFont(const ui::Font& font) { _xAxisLabelFont = font; }
    const std::vector<std::shared_ptr<StackLayer>>& stacks() const { return _stacks; }

    float min() const { return _min; }
    float max() const { return _max; }
    float range() const { return _max - _min; }
    ui::Rect contentArea() const { return bounds(); }

    // Takes the columns from the data source and rescales; the bars are placed by the next
    // layout pass.
    void reloadData();
    void deselect();

    // Points in the chart view's coordinates (y down from the view's top).
    void touchBeganAtPoint(ui::Point point);
    void touchMovedAtPoint(ui::Point point);
    void touchEndedAtPoint(ui::Point point);

    // Up to the next multiple of 10 (0 stays 0).
    static float quantize(float x);

    // Builds the axis labels (the page is the layout hook of its axis strip).
    void layoutSublayersOfLayer(ui::Layer& strip);

private:
    ui::Point chartPoint(ui::Point viewPoint) const;
    ui::Rect rectOfStack(const StackLayer& stack) const;

    std::weak_ptr<BarChartDataSource> _dataSource;
    std::shared_ptr<ui::Layer> _partsLayer;
    std::shared_ptr<ui::Layer> _positivePart;
    std::shared_ptr<ui::Layer> _negativePart;
    std::shared_ptr<FlippedLayer> _xAxisLayer;
    std::shared_ptr<PartsLayoutManager> _partsLayoutManager;
    std::shared_ptr<StackLayoutManager> _stackLayoutManager;
    bool _animateLayout = false;
    bool _dimmed = false;
    std::vector<std::shared_ptr<StackLayer>> _stacks;
    int _page = 0;
    bool _annotateXAxis = false;
    ui::Font _xAxisLabelFont;
    float _min = 0;
    float _max = 0;
};
