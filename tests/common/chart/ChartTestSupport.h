/*
 * Shared ground for the chart tests: a data source backed by plain tables, a fixture that fixes
 * time and screen scale, and colour checks for rendered pixels. A test fills the table, hands it
 * to a chart or layer, and afterwards reads from it which pages and labels were requested. The
 * fixture swaps the process-wide clock and device profile before each test and puts them back
 * afterwards, so a derived fixture that overrides SetUp or TearDown has to call these as well.
 */
#pragma once
#include "common/chart/BarChartDataSource.h"
#include "common/chart/ChartAppearance.h"
#include "core/Clock.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "support/PictureFolder.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chart_test {

// Pages of columns of segment values, labels 1 ... n; records which pages were asked for
// their bars.
class TableDataSource : public BarChartDataSource {
public:
    using Page = std::vector<std::vector<double>>;
    explicit TableDataSource(std::vector<Page> pages = {})
        : pages(std::move(pages)) {}

    int numberOfPages() override { return static_cast<int>(pages.size()); }
    int numberOfColumnsForPage(int page) override { return static_cast<int>(pages.at(page).size()); }
    std::vector<double> segmentsForColumnOnPage(int column, int page) override {
        // Column 0 stands for the whole page, so a page of three columns is recorded once per
        // load. A page without columns leaves no entry.
        if (column == 0) pagesLoaded.push_back(page);
        return pages.at(page).at(column);
    }
    std::optional<std::string> xAxisLabelForColumnOnPage(int columnNumber, int page) override {
        labelRequests.push_back(columnNumber);
        // Without a label function the column number itself is the label. A function may return
        // nullopt for a column that has none.
        return label ? label(columnNumber, page) : std::to_string(columnNumber);
    }
    std::vector<ui::Color> segmentGradientColors() override { return colors; }
    std::vector<std::string> segmentLabels() override { return labels; }
    bool scaleToGlobalMinMax() override { return global; }
    float globalMin() override { return min; }
    float globalMax() override { return max; }

    std::vector<Page> pages;
    std::function<std::optional<std::string>(int, int)> label;
    std::vector<ui::Color> colors = ChartAppearance::segmentGradientColors();
    std::vector<std::string> labels{"Training Plan", "Free Training"};
    bool global = false;
    float min = 0, max = 0;
    std::vector<int> pagesLoaded;
    std::vector<int> labelRequests;
};

// Manual clock and a phone at scale 2 for every chart test.
class ChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        core::setClock(clock);
        ui::View::setAnimationsEnabled(true);
        _profile = device::Device::current().profile();
        device::Device::current().setProfile(device::DeviceProfile::phone(2.0));
    }
    void TearDown() override {
        // Lets delayed work such as a legend fade come due while the test's clock and profile are
        // still installed.
        core::RunLoop::main().runFor(30);
        device::Device::current().setProfile(_profile);
        core::setClock(_previous);
    }
    static void runFor(double seconds) { core::RunLoop::main().runFor(seconds); }

    // A folder under the build tree for pictures a person may look at.
    static std::filesystem::path outputDir() { return testsupport::pictureFolder("chart"); }

    std::shared_ptr<core::ManualClock> clock;

private:
    std::shared_ptr<core::Clock> _previous;
    device::DeviceProfile _profile;
};

// Alpha is not compared, so a faint pixel can match too; tests that care check alpha themselves.
// The default tolerance is about 7 steps of an 8-bit channel.
inline bool near(const ui::Color& c, double r, double g, double b, double tol = 0.03) {
    return std::abs(c.red() - r) <= tol && std::abs(c.green() - g) <= tol && std::abs(c.blue() - b) <= tol;
}

inline bool isAmber(const ui::Color& c) {
    return near(c, 1.0, 0.8, 0.0);
}
inline bool isOrange(const ui::Color& c) {
    return near(c, 243 / 255.0, 108 / 255.0, 0.0);
}

} // namespace chart_test
