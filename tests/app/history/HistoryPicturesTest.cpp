// The History screen with a generated year of training, drawn in every time frame on a phone
// and a tablet, and the share sheet; the pictures go to the build folder for review.
#include "HistoryScreenSupport.h"
#include "app/history/ChartUtils.h"
#include "frameworks/widgets/History/ZVIconActionSheet.h"
#include "frameworks/widgets/Styling/UI.h"
#include "support/PictureFolder.h"
#include "ui/Image.h"
#include "ui/NavigationItem.h"
#include "ui/Renderer.h"

namespace {

using history_test::HistoryScreenTest;

struct Device {
    const char* name;
    device::DeviceProfile profile;
};

class HistoryPicturesTest : public HistoryScreenTest, public ::testing::WithParamInterface<Device> {
protected:
    void SetUp() override {
        HistoryScreenTest::SetUp();
        device::Device::current().setProfile(GetParam().profile);
    }
    std::string file(const std::string& what) const {
        const std::filesystem::path dir = testsupport::pictureFolder("history");
        return (dir / (std::string("screen-") + GetParam().name + "-" + what + ".png")).string();
    }
    // Share of the chart area's pixels in the bar colours (amber or orange); with `belowLegend`
    // only a band just under the legend strip, which no bar reaches (the largest bar stands a
    // margin lower).
    double barShare(const ui::Image& image, bool belowLegend = false) const {
        auto container = screen->chartContainerView();
        ui::Rect r = container->convertRectToView(container->bounds(), nullptr);
        if (belowLegend) r = {r.x(), r.y() + UI::scaledFontSize(26) + 22, r.width(), 8};
        const double s = image.scale();
        int bars = 0, all = 0;
        for (int y = static_cast<int>(r.y() * s); y < static_cast<int>(r.maxY() * s); y += 2)
            for (int x = static_cast<int>(r.x() * s); x < static_cast<int>(r.maxX() * s); x += 2) {
                const ui::Color c = image.pixelAt(x, y);
                ++all;
                if (c.red() > 0.9 && c.blue() < 0.15 && c.green() > 0.35) ++bars;
            }
        return all ? static_cast<double>(bars) / all : 0;
    }
};

TEST_P(HistoryPicturesTest, EveryTimeFrameOfAYear) {
    storeGeneratedYear(2013);
    show();
    // As the tab first shows: the newest month, its bars grown.
    loop().runFor(1.0);
    auto first = driver->screenshot(GetParam().profile.scale);
    ASSERT_TRUE(first);
    first->writePNG(file("first"));
    EXPECT_GT(barShare(*first), 0.01);
    EXPECT_EQ(barShare(*first, true), 0);
    const std::pair<const char*, const char*> frames[] = {{"month", "DECEMBER 2013"},
                                                          {"level", "LEVEL 7"},
                                                          {"year", "2013"},
                                                          {"overall", "JAN 2013 - DEC 2013"}};
    for (auto [key, caption] : frames) {
        EXPECT_TRUE(driver->tap(modeButton(key))) << key;
        // The bars have grown; the legend is still on show.
        loop().runFor(1.0);
        EXPECT_EQ(text("history.caption"), caption);
        auto image = driver->screenshot(GetParam().profile.scale);
        ASSERT_TRUE(image);
        image->writePNG(file(key));
        EXPECT_GT(barShare(*image), 0.02) << key;
        EXPECT_EQ(barShare(*image, true), 0) << key;
    }

    // An earlier month, after the legend has gone.
    EXPECT_TRUE(driver->tap(modeButton("month")));
    loop().runFor(1.0);
    driver->tap(pagingButton("previous"));
    driver->tap(pagingButton("previous"));
    loop().runFor(4.0);
    EXPECT_EQ(text("history.caption"), "OCTOBER 2013");
    // A touch on the third day's bar shows its total.
    auto container = screen->chartContainerView();
    const ui::Rect r = container->convertRectToView(container->bounds(), nullptr);
    EXPECT_TRUE(driver->tapAt({r.x() + r.width() * 2.5 / 31, r.maxY() - 40 * UI::scaledFontSize(1)}));
    loop().runFor(0.5);
    ASSERT_NE(driver->screenshot(file("october"), GetParam().profile.scale), false);

    // The share sheet over the screen and the image that goes with the post.
    screen->shareButtonPressed(screen->navigationItem()->rightBarButtonItem());
    loop().runFor(1.0);
    ASSERT_NE(driver->screenshot(file("share-sheet"), GetParam().profile.scale), false);
    auto shared =
        ChartUtils::chartImageForSize(screen->stats()[static_cast<size_t>(screen->page())], {400, 300});
    ASSERT_TRUE(shared);
    shared->writePNG(file("share-image"));
}

INSTANTIATE_TEST_SUITE_P(Devices, HistoryPicturesTest,
                         ::testing::Values(Device{"phone", device::DeviceProfile::phone(2.0)},
                                           Device{"tallphone", device::DeviceProfile::tallPhone(2.0)},
                                           Device{"tablet", device::DeviceProfile::tablet(1.0)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
