/*
 * Renders the legend into an image and checks where its swatches and labels land by scanning
 * pixels. Expected positions are computed from the font's own metrics, so they hold whatever size
 * the system font has.
 */
#include "common/chart/LegendLayer.h"
#include "ChartTestSupport.h"
#include "ui/Image.h"
#include "ui/Renderer.h"
#include "ui/Text.h"

#include <cmath>

using chart_test::isAmber;
using chart_test::isOrange;

namespace {

class LegendLayerTest : public chart_test::ChartTest {};

TEST_F(LegendLayerTest, EntriesFollowEachOtherAfterTheirLabels) {
    auto data = std::make_shared<chart_test::TableDataSource>();
    data->labels = {"Training Plan", "Free Training"};
    auto legend = LegendLayer::create();
    const ui::Font font = ui::Font::systemFont(9);
    legend->setLabelFont(font);
    legend->setDataSource(data);
    legend->setBounds({0, 0, 320, 22});
    auto image = ui::Renderer::renderLayer(*legend, 1.0);

    // The swatch is a square of side g with its top at 5, and the scan runs through its middle: g
    // = 9 gives row 9.
    const double g = std::round(0.8 * font.lineHeight());
    const int row = static_cast<int>(5 + g / 2);
    int firstAmber = -1, firstOrange = -1;
    for (int x = 0; x < image->pixelWidth(); ++x) {
        const ui::Color c = image->pixelAt(x, row);
        // Skips the background and soft edges, so only solid swatch pixels count as a first hit.
        if (c.alpha() < 0.9) continue;
        if (firstAmber < 0 && isAmber(c)) firstAmber = x;
        if (firstOrange < 0 && isOrange(c)) firstOrange = x;
    }
    EXPECT_EQ(firstAmber, 10);
    // Left margin, swatch, label, then a gap of 1.25 swatches: with g = 9 and a label 60 wide, 10
    // + 9 + 60 + 11.25 = 90.25.
    const double second = 10 + g + ui::TextMetrics::measure("Training Plan", font).width + 1.25 * g;
    EXPECT_NEAR(firstOrange, second, 1.0);
    // The label sits right of its swatch, in white.
    bool white = false;
    for (int x = static_cast<int>(10 + 1.5 * g); x < static_cast<int>(second - 1.25 * g); ++x)
        for (int y = 0; y < 22 && !white; ++y)
            white =
                chart_test::near(image->pixelAt(x, y), 1, 1, 1, 0.1) && image->pixelAt(x, y).alpha() > 0.8;
    EXPECT_TRUE(white);
}

TEST_F(LegendLayerTest, WithoutDataSourceDrawsNothing) {
    auto legend = LegendLayer::create();
    legend->setBounds({0, 0, 100, 22});
    auto image = ui::Renderer::renderLayer(*legend, 1.0);
    EXPECT_LT(image->pixelAt(15, 10).alpha(), 0.01);
}

} // namespace
