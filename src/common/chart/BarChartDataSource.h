#pragma once
#include "ui/Color.h"

#include <optional>
#include <string>
#include <vector>

// Where the stacked-bar chart takes all its data. Pages and columns count from 0; axis labels
// are asked for by column number (index + 1).
class BarChartDataSource {
public:
    virtual ~BarChartDataSource() = default;

    virtual int numberOfPages() = 0;
    virtual int numberOfColumnsForPage(int page) = 0;
    // The segment values of one bar, bottom segment first.
    virtual std::vector<double> segmentsForColumnOnPage(int column, int page) = 0;
    // The label under a column (column number = index + 1); none for no label.
    virtual std::optional<std::string> xAxisLabelForColumnOnPage(int columnNumber, int page) = 0;
    // Two colours per segment: segment s runs from colour 2s at its bottom to 2s + 1 at its top.
    virtual std::vector<ui::Color> segmentGradientColors() = 0;
    // One legend entry per segment.
    virtual std::vector<std::string> segmentLabels() = 0;
    // Whether every page scales to the global extremes as well as to its own.
    virtual bool scaleToGlobalMinMax() = 0;
    virtual float globalMin() = 0;
    virtual float globalMax() = 0;
};
