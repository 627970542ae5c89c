/*
 * Renders short text and an empty layer into images and checks which pixel columns carry ink.
 * inkSpan reduces an image to its leftmost and rightmost drawn columns. The tests compare that
 * pair with positions worked out from the measured text width, or with the result for a blank
 * image.
 */
#include "UiTestSupport.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Renderer.h"
#include "ui/TextLayer.h"

using namespace ui;

namespace {

class ClippedTextTest : public ui_test::UiTest {};

// Horizontal extent of the drawn pixels.
std::pair<int, int> inkSpan(const Image& img) {
    // Both start values lie outside the image, so a blank image yields {width, -1}; the border
    // test relies on that -1.
    int lo = img.pixelWidth(), hi = -1;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x)
            if (img.pixelAt(x, y).alpha() > 0.3) lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
}

TEST_F(ClippedTextTest, OneClippedLineKeepsItsAlignment) {
    const std::pair<TextAlignment, double> cases[] = {
        {TextAlignment::Left, 0}, {TextAlignment::Center, 0.5}, {TextAlignment::Right, 1}};
    for (auto [alignment, share] : cases) {
        ImageContext ic({100, 20}, false, 1.0);
        ic.context().setFillColor(Color::blackColor());
        Font font = Font::systemFont(12);
        ic.context().drawText("Jan", Rect{0, 0, 100, 20}, font, LineBreakMode::Clip, alignment, 1);
        auto [lo, hi] = inkSpan(*ic.image());
        const double width = TextMetrics::measure("Jan", font).width;
        // share is the part of the free room left of the text: a width of 20 when centred gives 80
        // * 0.5 = 40, with ink up to about 60.
        EXPECT_NEAR(lo, (100 - width) * share, 2.5) << int(alignment);
        EXPECT_NEAR(hi, (100 - width) * share + width, 2.5) << int(alignment);
    }

    // A text layer centres its string the same way.
    auto layer = TextLayer::create();
    layer->setBounds({0, 0, 100, 20});
    layer->setFont(Font::systemFont(12));
    layer->setString("Jan");
    layer->setAlignmentMode(TextAlignment::Center);
    auto [lo, hi] = inkSpan(*Renderer::renderLayer(*layer, 1.0));
    EXPECT_NEAR((lo + hi) / 2.0, 50, 2.5);
}

TEST_F(ClippedTextTest, LayerWithoutAreaShowsNoBorder) {
    auto root = Layer::create();
    root->setBounds({0, 0, 40, 40});
    auto flat = Layer::create();
    // The height is 0, so the border is the one thing this layer could draw.
    flat->setFrame({0, 20, 40, 0});
    flat->setBorderWidth(1);
    root->addSublayer(flat);
    auto img = Renderer::renderLayer(*root, 1.0);
    EXPECT_EQ(inkSpan(*img).second, -1);
}

} // namespace
