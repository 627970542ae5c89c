/*
 * Builds whole screens from the widgets, renders them to PNG files and checks chosen pixels of the
 * phone images. Each test lays out its views in a window, lets time run so that animations and
 * queued work settle, writes the file and, for a phone, loads it again to sample it. The sample
 * points are written out by hand from the frames given to the views, so moving a view means moving
 * its samples too. Files go to the folder returned by outputDir.
 */
#include "WidgetsTestSupport.h"
#include "frameworks/widgets/History/ZVIconActionSheet.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/ViewControllers/ViewControllerTimeframeSelector.h"
#include "frameworks/widgets/Views/Buttons/GreenButton.h"
#include "frameworks/widgets/Views/Buttons/LargeOrangeButton.h"
#include "frameworks/widgets/Views/Buttons/ModeButton.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"
#include "frameworks/widgets/Views/Buttons/SmallDownloadButton.h"
#include "frameworks/widgets/Views/Buttons/SmallOrangeButton.h"
#include "frameworks/widgets/Views/LoadingView.h"
#include "frameworks/widgets/Views/ZVHairlineView.h"
#include "ui/Label.h"
#include "ui/Renderer.h"
#include "ui/SegmentedControl.h"
#include "ui/Window.h"

namespace {

using widgets_test::WidgetsTest;

// Every widget on one tall-phone screen, rendered to build/ui/Widgets.png for a person to
// look at; the test checks the colours that make each widget recognisable.
class WidgetScreenTest : public WidgetsTest {
protected:
    // The base setup selects an ordinary phone, so the tall profile has to come after it. The font
    // is set up once the device is known, and the window takes the 320 by 568 points of that
    // device.
    void SetUp() override {
        WidgetsTest::SetUp();
        useDevice(device::DeviceProfile::tallPhone(2));
        UI::setupDefaultUIFont();
        window = ui::Window::create({0, 0, 320, 568});
        window->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
        window->makeKeyAndVisible();
    }
    // Returns the view with its own type, so a caller can create, add and configure a widget in
    // one go.
    template <class T> std::shared_ptr<T> add(std::shared_ptr<T> view) {
        window->addSubview(view);
        return view;
    }
    void hairline(double y) {
        // The frame is a full point high. At y = 60 and scale 2 it covers pixel rows 120 and 121,
        // and the check at the end finds the line on row 121.
        auto line = add(ZVHairlineView::create({0, y, 320, 1}));
        line->setBackgroundColor(ui::Color::rgb255(80, 80, 80));
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(WidgetScreenTest, RendersEveryWidget) {
    auto title = add(ui::Label::create({10, 24, 300, 30}));
    title->setText("WIDGETS");
    // DefaultUIFontName was filled in by SetUp; scaledFontSize adapts the nominal 28 to language
    // and device.
    title->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(28)));
    title->setTextColor(ui::Color::rgb255(255, 212, 0));
    title->setTextAlignment(ui::TextAlignment::Center);
    hairline(60);

    auto orange = add(OrangeButton::create({20, 72, 130, 80}));
    orange->setIcon(ui::Image::named("icon_cup_button"));
    orange->setCaption("RECORD");
    auto large = add(LargeOrangeButton::create({170, 72, 130, 44}));
    large->setCaption("Start training");
    auto small = add(SmallOrangeButton::create({170, 124, 60, 28}));
    small->setCaption("Invite");
    auto green = add(GreenButton::create({240, 124, 60, 28}));
    green->setCaption("Connect");
    add(SmallDownloadButton::create({20, 164, 100, 24}));
    auto pressed = add(SmallOrangeButton::create({130, 164, 80, 24}));
    pressed->setCaption("Pressed");
    // Highlighting stands in for a touch, so that the pressed look can be rendered beside the
    // normal one.
    pressed->setHighlighted(true);
    hairline(200);

    auto segmented = add(ui::SegmentedControl::create({"", "", "", ""}, {10, 212, 300, 29}));
    // Four segments share 300 points, 75 each, starting at x = 10. Segment 1 therefore spans x 85
    // to 160, which is where the sample at x = 100 falls.
    segmented->setSelectedSegmentIndex(1);
    // The helper fills either a segmented control or a list of buttons. This call passes the
    // control with an empty list; the one further down passes null with four buttons.
    ViewControllerTimeframeSelector::setupTimeframeSelectorOrButtonsWithTitles(
        segmented, {}, {"WEEK", "MONTH", "YEAR", "ALL"});
    std::vector<std::shared_ptr<ModeButton>> modes;
    for (int i = 0; i < 4; ++i)
        modes.push_back(add(ModeButton::create({10 + 75.0 * i, 262, 74, 38})));
    ViewControllerTimeframeSelector::setupTimeframeSelectorOrButtonsWithTitles(
        nullptr, modes, {"LEVEL", "MONTH", "YEAR", "ALL"});
    modes[2]->setSelected(true);
    auto vertical = add(ZVHairlineView::create({159, 306, 1, 20}));
    vertical->setBackgroundColor(ui::Color::rgb255(255, 212, 0));
    hairline(332);

    // The last block fills the rest of the window: 336 + 232 = 568.
    auto loading = add(LoadingView::create({0, 336, 320, 232}));
    loading->setBackgroundColor(ui::Color::rgb255(213, 216, 220));
    loading->setState(LoadingView::kStateNoData);
    runFor(0.3);

    auto png = outputDir() / "Widgets.png";
    ASSERT_TRUE(ui::Renderer::writePNG(*window, 2.0, png.string()));
    // The samples are taken from the file read back from disk, so writing and decoding are covered
    // along with the drawing.
    auto image = ui::Image::fromFile(png.string());
    ASSERT_TRUE(image);
    // Takes points and converts them to pixels of the double-size image: (25, 146) reads pixel
    // (50, 292).
    auto at = [&](double x, double y) { return image->pixelAt(int(x * 2), int(y * 2)); };
    using ui_test::near;
    EXPECT_TRUE(near(at(5, 5), 37 / 255.0, 37 / 255.0, 41 / 255.0));                // the dark panel
    EXPECT_TRUE(near(at(25, 146), 1, 212 / 255.0, 0, 1, 0.08));                     // the key's face
    // The samples on the flat keys lie about two points inside a corner, away from the captions,
    // so a tight tolerance of 0.01 works.
    EXPECT_TRUE(near(at(172, 150), 1, 212 / 255.0, 0, 1, 0.01));                    // flat accent key
    EXPECT_TRUE(near(at(242, 150), 128 / 255.0, 194 / 255.0, 0, 1, 0.01));          // green key
    // Pressed and normal keys differ only in green, 204 against 212. That is about 0.031 on the 0
    // to 1 scale, so the tolerance must stay well below it to tell them apart.
    EXPECT_TRUE(near(at(132, 166), 1, 204 / 255.0, 0, 1, 0.01));                    // pressed accent key
    EXPECT_TRUE(near(at(12, 264), 196 / 255.0, 203 / 255.0, 210 / 255.0, 1, 0.01)); // mode key
    EXPECT_TRUE(near(at(162, 264), 1, 212 / 255.0, 0, 1, 0.01));                    // selected mode key
    EXPECT_TRUE(near(at(100, 214), 1, 212 / 255.0, 0, 1, 0.03));                    // selected segment
    EXPECT_TRUE(near(at(5, 340), 213 / 255.0, 216 / 255.0, 220 / 255.0));           // loading view panel
    // The hairline is one device pixel: the pixel row below it shows the panel again.
    EXPECT_TRUE(near(image->pixelAt(10, 121), 80 / 255.0, 80 / 255.0, 80 / 255.0, 1, 0.02));
    EXPECT_TRUE(near(image->pixelAt(10, 122), 37 / 255.0, 37 / 255.0, 41 / 255.0));
}

// The share sheet of the history screen over a light screen: on a phone sliding up over the
// dimmed screen, on a tablet in a popover at its button.
TEST_F(WidgetScreenTest, RendersTheShareSheet) {
    // Replaces the dark background from SetUp. The sheet itself is dark, so a light screen is
    // needed to tell the sheet from what lies behind it.
    window->setBackgroundColor(ui::Color::rgb255(213, 216, 220));
    auto sheet = ZVIconActionSheet::sheetWithTitle(std::string());
    for (const char* name : {"sharing_history_facebook", "sharing_history_twitter", "sharing_history_mail"})
        sheet->addIconWithTitleImageBlockAtIndex(
            "", ui::Image::named(name), [] {}, -1);
    sheet->presentFrom(nullptr);
    // Gives the sheet time to finish sliding in; samples taken earlier would catch it on its way.
    runFor(0.5);
    auto png = outputDir() / "IconActionSheet.png";
    ASSERT_TRUE(ui::Renderer::writePNG(*window, 2.0, png.string()));
    auto image = ui::Image::fromFile(png.string());
    ASSERT_TRUE(image);
    using ui_test::near;
    // The screen behind the sheet keeps 70 percent of its brightness: 213 becomes about 149.
    double dimmed = 0.7;
    EXPECT_TRUE(near(image->pixelAt(10, 10), dimmed * 213 / 255.0, dimmed * 216 / 255.0, dimmed * 220 / 255.0,
                     1, 0.02));
    // The sheet rests on the bottom edge, so its top is the window height less its own. One sample
    // lies 4 points below that top and the other 4 pixels above the bottom, which shows that the
    // panel reaches all the way down.
    double sheetTop = 568 - sheet->height();
    EXPECT_TRUE(near(image->pixelAt(4, int((sheetTop + 4) * 2)), 37 / 255.0, 37 / 255.0, 41 / 255.0));
    EXPECT_TRUE(near(image->pixelAt(4, 568 * 2 - 4), 37 / 255.0, 37 / 255.0, 41 / 255.0));
    // The phone sheet is dismissed and given time to leave before the device changes to a tablet.
    sheet->dismiss();
    runFor(0.5);

    useDevice(device::DeviceProfile::tablet(1));
    auto tablet = ui::Window::create({0, 0, 768, 1024});
    tablet->setBackgroundColor(ui::Color::rgb255(213, 216, 220));
    // The tablet window becomes the key window in place of the phone window from the fixture,
    // which still exists.
    tablet->makeKeyAndVisible();
    auto button = ui::View::create({700, 30, 44, 30});
    button->setBackgroundColor(ui::Color::rgb255(255, 212, 0));
    tablet->addSubview(button);
    auto popoverSheet = ZVIconActionSheet::sheetWithTitle(std::string());
    for (const char* name : {"sharing_history_facebook", "sharing_history_twitter", "sharing_history_mail"})
        popoverSheet->addIconWithTitleImageBlockAtIndex(
            "", ui::Image::named(name), [] {}, -1);
    // Here a view is passed as the anchor, unlike the null on the phone. It already has to be in
    // the visible window, since the popover is placed at it.
    popoverSheet->presentFrom(button);
    runFor(0.5);
    auto tabletPng = outputDir() / "IconActionSheetTablet.png";
    // For the tablet only the writing of the file is checked; the picture is left for a person to
    // judge. Scale 1 matches the tablet profile chosen above.
    ASSERT_TRUE(ui::Renderer::writePNG(*tablet, 1.0, tabletPng.string()));
    popoverSheet->dismiss();
    tablet->setHidden(true);
}

} // namespace
