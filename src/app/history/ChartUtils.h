#pragma once
#include "ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Image;
}

class PeriodStatistics;

// Chart modes: the statistics types of the history periods.
inline constexpr int kChartModeLevel = 0;
inline constexpr int kChartModeMonth = 1;
inline constexpr int kChartModeYear = 2;
inline constexpr int kChartModeOverall = 3;

// The history chart's link to its periods: the chart mode of a statistics type, the caption
// of a period and the chart image that goes with a shared period.
struct ChartUtils {
    // 0 ... 3 as they are; any other value gives 0.
    static int chartModeForPeriodStatsType(int statsType);
    // The caption in upper case by the current locale ("LEVEL 3", "MARCH 2013", "2013",
    // "JAN 2013 - MAR 2013"); none without a record or for another mode.
    static std::optional<std::string> formatDateRangeMode(const PeriodStatistics* stats, int mode);
    // The period's chart with its caption, drawn off screen at the size (points, scale 1).
    static std::shared_ptr<ui::Image> chartImageForSize(const std::shared_ptr<PeriodStatistics>& stats,
                                                        ui::Size size);
};
