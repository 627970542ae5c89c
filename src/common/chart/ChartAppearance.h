#pragma once
#include "core/DateFormat.h"
#include "ui/Color.h"

#include <vector>

// The history chart's segment colours and its date formats. Each is made on first use and
// kept; the formatters are kept per locale and time zone, so a change of either gives new
// ones rather than texts in the old locale.
struct ChartAppearance {
    // Amber, amber, orange, orange: the training plan flat amber, free training flat orange.
    static const std::vector<ui::Color>& segmentGradientColors();
    // "y"
    static core::DateFormatter yearFormatter();
    // "MMM y"
    static core::DateFormatter monthYearFormatter();
    // "MMMM y"
    static core::DateFormatter longMonthFormatter();
    // "MMM": the short month names that label the months of the year chart.
    static core::DateFormatter shortMonthFormatter();
};
