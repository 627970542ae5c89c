#pragma once
#include "ui/Font.h"
#include "ui/Layer.h"

#include <memory>

class BarChartDataSource;

// The strip that names the chart's segments: a swatch in the segment's colours and the
// segment's label per entry, side by side (or stacked when vertical).
class LegendLayer : public ui::Layer {
    UI_OBJECT(LegendLayer, ui::Layer)

public:
    static std::shared_ptr<LegendLayer> create();
    LegendLayer();

    std::shared_ptr<BarChartDataSource> dataSource() const { return _dataSource.lock(); }
    void setDataSource(std::weak_ptr<BarChartDataSource> dataSource) { _dataSource = std::move(dataSource); }
    const ui::Font& labelFont() const { return _labelFont; }
    void setLabelFont(const ui::Font& font);
    bool vertical() const { return _vertical; }
    void setVertical(bool vertical);

    void drawInContext(ui::GraphicsContext& context) override;

private:
    std::weak_ptr<BarChartDataSource> _dataSource;
    ui::Font _labelFont;
    bool _vertical = false;
};
