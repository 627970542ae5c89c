#pragma once
#include "ui/Font.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace core {
class Timer;
}
namespace ui {
class Image;
}

class BarChartDataSource;
class FlippedLayer;
class LegendLayer;
class PageLayer;

// A horizontally paged stacked-bar chart: one page per period, one bar per column, segments
// stacked bottom first. One page shows at a time; the owner moves between pages with an
// animated scroll. A legend names the segments and fades out a few seconds after each reload;
// touching a bar shows its total in a callout.
//
// Inside the pages y runs up from the view's bottom edge (the scroll layer shows its pages
// upside down); pages are as tall as the view, and the visible window of the pages begins
// legendYOffset below the view's top.
class StackedBarChartView : public ui::View {
    UI_OBJECT(StackedBarChartView, ui::View)

public:
    static std::shared_ptr<StackedBarChartView> create(const ui::Rect& frame = {});
    ~StackedBarChartView() override;
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;

    std::shared_ptr<BarChartDataSource> dataSource() const { return _dataSource.lock(); }
    void setDataSource(std::weak_ptr<BarChartDataSource> dataSource) { _dataSource = std::move(dataSource); }
    const std::shared_ptr<FlippedLayer>& scrollLayer() const { return _scrollLayer; }
    const std::shared_ptr<LegendLayer>& legendLayer() const { return _legendLayer; }
    // The pages in the scroll layer, in page order.
    std::vector<std::shared_ptr<PageLayer>> pages() const;

    double legendYOffset() const { return _legendYOffset; }
    void setLegendYOffset(double offset);
    // The page on show; -1 before the first reload.
    int pageIndex() const { return _pageIndex; }
    // The page settings below reach the pages at the next reloadData.
    bool annotateXAxis() const { return _annotateXAxis; }
    void setAnnotateXAxis(bool on) { _annotateXAxis = on; }
    const ui::Font& xAxisLabelFont() const { return _xAxisLabelFont; }
    void setXAxisLabelFont(const ui::Font& font) { _xAxisLabelFont = font; }
    bool animateLayout() const { return _animateLayout; }
    void setAnimateLayout(bool on) { _animateLayout = on; }
    bool dimmed() const { return _dimmed; }
    void setDimmed(bool dimmed) { _dimmed = dimmed; }
    bool disableInteraction() const { return _disableInteraction; }
    void setDisableInteraction(bool disable) { _disableInteraction = disable; }

    // The image fills the view (the share image passes a one-pixel colour).
    void setBackgroundImage(const std::shared_ptr<ui::Image>& image);

    // Rebuilds the pages from the data source and shows the last one.
    void reloadData();
    // Scrolls to the page with an animation; a page outside the chart is ignored.
    void scrollToPage(int page);
    // Shows the legend and fades it out 3 s later.
    void showLegend();
    void fadeOutLegend();

    void touchesBegan(const ui::TouchList& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchList& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchList& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchList& touches, const ui::Event& event) override;

    void layoutSubviews() override;
    void describe(ui::ViewDescription& d) const override;

private:
    void setupLayers();
    // Frames of the legend and the scroll layer.
    void layoutChartLayers();
    // The page on show when touches may reach it.
    std::shared_ptr<PageLayer> touchablePage() const;

    std::weak_ptr<BarChartDataSource> _dataSource;
    std::shared_ptr<FlippedLayer> _scrollLayer;
    std::shared_ptr<LegendLayer> _legendLayer;
    double _legendYOffset = 0;
    int _pageIndex = -1;
    bool _annotateXAxis = false;
    ui::Font _xAxisLabelFont;
    bool _animateLayout = false;
    bool _dimmed = false;
    bool _disableInteraction = false;
    // The scheduled legend fade; cancelled by the next showing and with the view.
    std::shared_ptr<core::Timer> _legendFade;
};
