#pragma once
#include "common/chart/BarChartDataSource.h"

#include <memory>

class PeriodStatistics;

// One history period as a one-page chart: a bar per slot, the training-plan count below the
// free-training count, columns labelled 1 ... n (the share image).
class PeriodStatsDataSource : public BarChartDataSource {
public:
    explicit PeriodStatsDataSource(std::shared_ptr<PeriodStatistics> stats = nullptr);

    const std::shared_ptr<PeriodStatistics>& stats() const { return _stats; }
    void setStats(std::shared_ptr<PeriodStatistics> stats) { _stats = std::move(stats); }

    int numberOfPages() override { return 1; }
    int numberOfColumnsForPage(int page) override;
    std::vector<double> segmentsForColumnOnPage(int column, int page) override;
    std::optional<std::string> xAxisLabelForColumnOnPage(int columnNumber, int page) override;
    std::vector<ui::Color> segmentGradientColors() override;
    std::vector<std::string> segmentLabels() override;
    bool scaleToGlobalMinMax() override { return false; }
    float globalMin() override { return 0; }
    float globalMax() override { return 0; }

    // The legend texts of the two segments, shared with the History screen.
    static std::vector<std::string> localizedSegmentLabels();

private:
    std::shared_ptr<PeriodStatistics> _stats;
};
