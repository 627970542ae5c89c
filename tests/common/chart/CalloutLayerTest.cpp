/*
 * Checks the size, outline and colours of a callout bubble whose arrow points up. The top
 * 0.15/1.15 of its height belongs to the arrow and the rest to the body, so the tests work out the
 * arrow's height as h - h / 1.15. The tip lies on the anchor point, the middle of the top edge.
 */
#include "common/chart/CalloutLayer.h"
#include "ChartTestSupport.h"
#include "ui/Image.h"
#include "ui/Renderer.h"
#include "ui/Text.h"

namespace {

class CalloutLayerTest : public chart_test::ChartTest {};

TEST_F(CalloutLayerTest, SizedToItsTextWithRoomForTheArrow) {
    struct Case {
        device::DeviceProfile profile;
        double padding;
        double fontSize;
    };
    for (const Case& c : {Case{device::DeviceProfile::phone(2.0), 2, 11},
                          Case{device::DeviceProfile::tablet(1.0), 3, 16.5}}) {
        // Set before create(), since the callout takes its padding and font size from the current
        // device.
        device::Device::current().setProfile(c.profile);
        auto callout = CalloutLayer::create("0");
        EXPECT_EQ(callout->padding(), c.padding);
        EXPECT_EQ(callout->font().pointSize(), c.fontSize);
        EXPECT_TRUE(callout->font().isBold());
        const ui::Size text = ui::TextMetrics::sizeWithFont("0", callout->font());
        EXPECT_EQ(callout->labelSize(), text);
        EXPECT_DOUBLE_EQ(callout->bounds().width(), text.width + 4 * c.padding);
        EXPECT_DOUBLE_EQ(callout->bounds().height(), (text.height + 2 * c.padding) * 1.15);
        EXPECT_EQ(callout->anchorPoint(), ui::Point(0.5, 0));
    }
}

TEST_F(CalloutLayerTest, ArrowIsAsHighAsItIsHalfWide) {
    auto parent = ui::Layer::create();
    auto callout = CalloutLayer::calloutLayerWithLabelArrowBaseAtPointInLayer("123", {100, 50}, *parent);
    EXPECT_EQ(callout->superlayer(), parent.get());
    EXPECT_EQ(callout->position(), ui::Point(100, 50));
    EXPECT_FALSE(callout->hasAnimations());
    // A height of 23 splits evenly: 23 / 1.15 = 20 for the body and 3 for the arrow. The outline
    // is then rebuilt for the new bounds.
    callout->setBounds({0, 0, 40, 23});
    callout->updatePath();
    const double e = 23 - 23 / 1.15; // 3 points
    std::vector<ui::Point> corners;
    for (auto& el : callout->path().elements())
        if (el.kind == ui::Path::Element::Kind::Line) corners.push_back(el.p);
    // Compares with a tolerance because the arrow's height comes from a division and is not
    // exactly 3.
    auto has = [&](ui::Point p) {
        for (auto q : corners)
            if (std::abs(q.x - p.x) < 1e-9 && std::abs(q.y - p.y) < 1e-9) return true;
        return false;
    };
    // With the centre at x = 20, the arrow's feet are at (23, 3) and (17, 3).
    EXPECT_TRUE(has({20 + e, e}));
    EXPECT_TRUE(has({20, 0})); // the tip, on the anchor
    EXPECT_TRUE(has({20 - e, e}));
    EXPECT_NEAR(e, 3, 1e-9);
    EXPECT_NEAR(callout->path().bounds().height(), 23, 1e-9);
}

TEST_F(CalloutLayerTest, PaintsAnAmberBubble) {
    auto callout = CalloutLayer::create("88");
    auto image = ui::Renderer::renderLayer(*callout, 2.0);
    const ui::Size size = callout->bounds().size;
    // Drawn in its own space, the tip at the top: the body just below the arrow, left of the
    // centred text, and nothing beside the arrow.
    const double e = size.height - size.height / 1.15;
    // The image has two pixels per point, so x = 4 is 2 points from the left edge and y is 2
    // points below the arrow.
    const ui::Color body = image->pixelAt(4, static_cast<int>(2 * (e + 2)));
    EXPECT_TRUE(chart_test::isAmber(body));
    EXPECT_LT(image->pixelAt(2, 1).alpha(), 0.05);
}

} // namespace
