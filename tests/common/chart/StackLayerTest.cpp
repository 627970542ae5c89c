/*
 * Draws single bars offscreen and samples pixels to check how segments divide the height, which
 * colours they get, and how dimmed and empty bars look. The bars are 20 by 80 at scale 1, so a
 * pixel row equals a point and the expected band edges can be worked out by hand.
 */
#include "common/chart/StackLayer.h"
#include "ChartTestSupport.h"
#include "ui/Image.h"
#include "ui/Renderer.h"

using chart_test::isAmber;
using chart_test::isOrange;

namespace {

class StackLayerTest : public chart_test::ChartTest {
protected:
    // Renders the bar on its own, in its own space: rows from the bar's bottom downwards.
    std::shared_ptr<ui::Image> draw(std::vector<double> segments, bool dimmed = false) {
        auto bar = StackLayer::create();
        bar->setSegmentGradientColors(ChartAppearance::segmentGradientColors());
        bar->setSegments(std::move(segments));
        bar->setDimmed(dimmed);
        bar->setBounds({0, 0, 20, 80});
        return ui::Renderer::renderLayer(*bar, 1.0);
    }
};

TEST_F(StackLayerTest, SegmentsShareTheHeightByTheirValues) {
    // 30 plan and 10 free over 80 points: 60 and 20.
    auto image = draw({30, 10});
    // The bands meet at row 60. Samples stay clear of that edge, where colours may blend.
    for (int y : {2, 30, 58})
        EXPECT_TRUE(isAmber(image->pixelAt(10, y))) << y;
    for (int y : {61, 70, 77})
        EXPECT_TRUE(isOrange(image->pixelAt(10, y))) << y;
}

TEST_F(StackLayerTest, AZeroSegmentKeepsItsColourPair) {
    // Plan 0, free 10: the whole bar in the free-training colour.
    auto image = draw({0, 10});
    for (int y : {2, 40, 77})
        EXPECT_TRUE(isOrange(image->pixelAt(10, y))) << y;
}

TEST_F(StackLayerTest, DimmedBarsAreGreyAndFaint) {
    auto image = draw({30, 10}, true);
    const ui::Color lower = image->pixelAt(10, 30);
    // Red counts in full at 1.0 and green at 0.8, while blue is 0 and adds nothing: about 0.77 in
    // each channel.
    const double grey = 0.2989 + 0.587 * 0.8; // the amber's luminance
    EXPECT_NEAR(lower.red(), grey, 0.03);
    EXPECT_NEAR(lower.green(), grey, 0.03);
    EXPECT_NEAR(lower.blue(), grey, 0.03);
    EXPECT_NEAR(lower.alpha(), 0.3, 0.02);
}

TEST_F(StackLayerTest, EmptyColumnIsATranslucentWhiteStub) {
    auto image = draw({0, 0});
    const ui::Color c = image->pixelAt(10, 40);
    EXPECT_TRUE(chart_test::near(c, 1, 1, 1));
    EXPECT_NEAR(c.alpha(), 0.4, 0.02);
    // A new bar that was never given segments also totals 0.
    EXPECT_DOUBLE_EQ(StackLayer::create()->total(), 0);
}

TEST_F(StackLayerTest, TooFewColoursLeaveTheBandOut) {
    auto bar = StackLayer::create();
    // Each segment takes two colours, so this single pair covers only the first of the two
    // segments.
    bar->setSegmentGradientColors({ui::Color(1, 0.8, 0), ui::Color(1, 0.8, 0)});
    bar->setSegments({10, 10});
    bar->setBounds({0, 0, 20, 80});
    auto image = ui::Renderer::renderLayer(*bar, 1.0);
    EXPECT_TRUE(isAmber(image->pixelAt(10, 20)));
    // Equal values split the 80 points at 40, so row 60 lies in the second band, which has no
    // colours and stays transparent.
    EXPECT_LT(image->pixelAt(10, 60).alpha(), 0.05);
}

} // namespace
