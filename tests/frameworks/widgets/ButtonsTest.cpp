/*
 * Buttons are created at fixed sizes and checked for the colours, images, fonts and frames they
 * end up with, on the phone profile and partly on the tablet one. Background colours are read back
 * as pixels from the image set for a control state. Later tests build the same buttons from layout
 * text, and run the timeframe selector setup once on a segmented control and once on a row of mode
 * buttons. Where a test switches devices, it does so before creating the button it checks.
 */
#include "WidgetsTestSupport.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/ViewControllers/ViewControllerTimeframeSelector.h"
#include "frameworks/widgets/Views/Buttons/GreenButton.h"
#include "frameworks/widgets/Views/Buttons/LargeOrangeButton.h"
#include "frameworks/widgets/Views/Buttons/ModeButton.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"
#include "frameworks/widgets/Views/Buttons/SmallDownloadButton.h"
#include "frameworks/widgets/Views/Buttons/SmallOrangeButton.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/SegmentedControl.h"

namespace {

using widgets_test::WidgetsTest;

class ButtonsTest : public WidgetsTest {
protected:
    // The colour a state's background image shows.
    static ui::Color backgroundOf(const ui::Button& button, unsigned state) {
        // One corner pixel is enough for the flat buttons, whose background is a single colour. A
        // state without an image gives a default colour, so the comparison fails normally instead
        // of dereferencing null.
        auto image = button.backgroundImageForState(state);
        return image ? image->pixelAt(0, 0) : ui::Color();
    }
    // Takes components from 0 to 255 and compares them as fractions with full opacity. The
    // tolerance of 0.003 is below one step of 1/255, about 0.0039, so a colour that is off by one
    // step is told apart.
    static bool sameColor(const ui::Color& c, double r, double g, double b) {
        return ui_test::near(c, r / 255, g / 255, b / 255, 1, 0.003);
    }
};

TEST_F(ButtonsTest, FlatButtonsPerState) {
    auto mode = ModeButton::create({0, 0, 80, 38});
    EXPECT_TRUE(mode->backgroundColor().isClear());
    EXPECT_TRUE(sameColor(backgroundOf(*mode, ui::ControlState::Normal), 196, 203, 210));
    EXPECT_TRUE(sameColor(backgroundOf(*mode, ui::ControlState::Highlighted), 196, 203, 210));
    EXPECT_TRUE(sameColor(backgroundOf(*mode, ui::ControlState::Selected), 255, 212, 0));
    // Selected and highlighted are set together, and the lookup uses the button's own state(). The
    // selected yellow has to win over the grey of the highlighted image.
    mode->setSelected(true);
    mode->setHighlighted(true);
    EXPECT_TRUE(sameColor(backgroundOf(*mode, mode->state()), 255, 212, 0));
    EXPECT_EQ(mode->label()->textColor(), ui::Color::rgb255(37, 37, 41));
    EXPECT_EQ(mode->label()->frame(), ui::Rect(0, 0, 80, 38));

    auto small = SmallOrangeButton::create({0, 0, 100, 30});
    EXPECT_TRUE(sameColor(backgroundOf(*small, ui::ControlState::Normal), 255, 212, 0));
    EXPECT_TRUE(sameColor(backgroundOf(*small, ui::ControlState::Highlighted), 255, 204, 0));
    EXPECT_EQ(small->captionLabel()->textColor(), ui::Color::rgb255(37, 37, 41));
    EXPECT_EQ(small->iconView()->frame(), ui::Rect(0, 0, 100, 30));

    auto green = GreenButton::create({0, 0, 100, 30});
    EXPECT_TRUE(sameColor(backgroundOf(*green, ui::ControlState::Normal), 128, 194, 0));
    EXPECT_TRUE(sameColor(backgroundOf(*green, ui::ControlState::Highlighted), 98, 164, 0));
    EXPECT_EQ(green->captionLabel()->textColor(), ui::Color::rgb255(250, 250, 250));
    green->setCaption("Connect");
    EXPECT_EQ(green->caption(), "Connect");
    // The caption is its own label, not the system title.
    EXPECT_EQ(green->currentTitle(), "");
    // The caption is centred vertically by the line height of its font, so the expected position
    // is derived from the font instead of being written as a number.
    double line = green->captionLabel()->font().lineHeight();
    EXPECT_DOUBLE_EQ(green->captionLabel()->frame().y(), (30 - line) / 2);
}

TEST_F(ButtonsTest, AccentKeysStretchTheirImages) {
    auto orange = OrangeButton::create({0, 0, 140, 80});
    auto normal = orange->backgroundImageForState(ui::ControlState::Normal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->name(), "button_normal");
    // Insets of 5 on the four sides keep the corners of the image unstretched when it is drawn at
    // 140 by 80.
    EXPECT_EQ(normal->capInsets(), ui::EdgeInsets(5, 5, 5, 5));
    EXPECT_EQ(orange->backgroundImageForState(ui::ControlState::Highlighted)->name(), "button_pressed");
    EXPECT_EQ(orange->captionLabel()->font().pointSize(), 22);
    EXPECT_EQ(orange->captionLabel()->font().name(), DefaultUIFontName);
    EXPECT_DOUBLE_EQ(orange->captionLabel()->minimumScaleFactor(), 0.4);

    // Switched before the next button is created, so that it is built under the tablet profile.
    useDevice(device::DeviceProfile::tablet());
    auto tablet = OrangeButton::create({0, 0, 140, 80});
    // The tablet's image takes the negative bottom inset as "stretch from the edge".
    EXPECT_EQ(tablet->backgroundImageForState(ui::ControlState::Normal)->capInsets(),
              ui::EdgeInsets(0, 6, 0, 6));
    // 1.3 times the phone's 22 points.
    EXPECT_DOUBLE_EQ(tablet->captionLabel()->font().pointSize(), 28.6);

    auto large = LargeOrangeButton::create({0, 0, 280, 50});
    EXPECT_TRUE(large->captionLabel()->font().isBold());
    // The expected size is computed while the tablet profile is still active, so both sides of the
    // comparison belong to the same device.
    EXPECT_EQ(large->captionLabel()->font().pointSize(), UI::scaledFontSize(18));
}

TEST_F(ButtonsTest, OrangeButtonIconAndLayoutPass) {
    // The odd height of 81 gives a half of 40.5, which makes the rounding in the layout pass
    // visible.
    auto orange = OrangeButton::create({0, 0, 140, 81});
    auto icon = ui::Image::named("icon_cup_button");
    ASSERT_TRUE(icon);
    orange->setIcon(icon);
    orange->setCaption("Record");
    // Before any layout pass the icon keeps its 28 points, centred at (140 - 28) / 2 = 56, with
    // its bottom edge on the middle line at 40.5.
    EXPECT_EQ(orange->iconView()->frame(), ui::Rect(56, 40.5 - 28, 28, 28));
    // One pass runs if layout is pending and another by the direct call, so the frames below also
    // have to hold when layout is repeated.
    orange->layoutIfNeeded();
    orange->layoutSubviews();
    // The caption takes the lower half with margins of 4, so its width is 140 - 8 = 132. Its top
    // is rounded from 40.5 up to 41, while its height stays 40.5. The icon view moves to the top
    // margin and grows to 40.5 + 4 = 44.5.
    EXPECT_EQ(orange->captionLabel()->frame(), ui::Rect(4, 41, 132, 40.5));
    EXPECT_EQ(orange->iconView()->frame(), ui::Rect(56, 4, 28, 44.5));
    EXPECT_EQ(orange->icon(), icon);
}

TEST_F(ButtonsTest, DownloadButtonGeometry) {
    auto download = SmallDownloadButton::create({0, 0, 100, 24});
    auto arrow = download->arrowView();
    // Asserted first, because the whole expected geometry is derived from the size of this image.
    ASSERT_TRUE(arrow->image());
    ui::Size a = arrow->image()->size();
    // The space above and below the arrow also serves as the left and right margin. With an arrow
    // 10 wide and 12 high, m is 6, the caption starts at 16 and is 100 - 10 - 12 = 78 wide, so it
    // ends at 94, again 6 from the edge.
    double m = (24 - a.height) / 2;
    EXPECT_EQ(arrow->frame(), ui::Rect(m, m, a.width, a.height));
    EXPECT_EQ(download->captionLabel()->frame().x(), m + a.width);
    EXPECT_EQ(download->captionLabel()->frame().width(), 100 - a.width - 2 * m);
    EXPECT_EQ(download->captionLabel()->text(), "Download");
    EXPECT_EQ(download->backgroundImageForState(ui::ControlState::Normal)->capInsets(),
              ui::EdgeInsets(4, 4, 4, 4));
}

TEST_F(ButtonsTest, ButtonsFromALayout) {
    // Indentation nests the buttons in the view, and the names after # become the keys of
    // objectsById. The casts below check that the parser created the concrete button classes.
    auto result = ui::Layout::parse("View frame=0,0,320,100\n"
                                    "  ModeButton #week frame=0,0,80,38\n"
                                    "    caption = \"WEEK\"\n"
                                    "  OrangeButton #start frame=100,0,140,80\n"
                                    "    caption = \"START\"\n",
                                    nullptr, "test");
    // Stops the test with the parser's message before the lookups by id, which would throw if the
    // object were absent.
    ASSERT_TRUE(result) << result.error;
    auto week = std::dynamic_pointer_cast<ModeButton>(result.objectsById.at("week"));
    ASSERT_TRUE(week);
    EXPECT_EQ(week->caption(), "WEEK");
    EXPECT_EQ(week->label()->frame(), ui::Rect(0, 0, 80, 38));
    auto start = std::dynamic_pointer_cast<OrangeButton>(result.objectsById.at("start"));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->caption(), "START");
}

TEST_F(ButtonsTest, TimeframeSelectorOnASegmentedControl) {
    auto control = ui::SegmentedControl::create({"a", "b", "c", "d"}, {10, 20, 300, 29});
    // With a control given and no buttons, the control is set up: the four placeholder titles are
    // replaced and the height grows from 29 to 38, while position and width stay.
    ViewControllerTimeframeSelector::setupTimeframeSelectorOrButtonsWithTitles(
        control, {}, {"WEEK", "MONTH", "YEAR", "ALL"});
    EXPECT_EQ(control->frame(), ui::Rect(10, 20, 300, 38));
    EXPECT_EQ(control->titleForSegmentAtIndex(0), "WEEK");
    EXPECT_EQ(control->titleForSegmentAtIndex(3), "ALL");
    EXPECT_EQ(control->layer()->borderWidth(), 1);
    // Black at 7 percent opacity.
    EXPECT_TRUE(ui_test::near(control->layer()->borderColor(), 0, 0, 0, 0.07, 1e-9));
    auto selected = control->backgroundImageForState(ui::ControlState::Selected, 0);
    ASSERT_TRUE(selected);
    EXPECT_TRUE(sameColor(selected->pixelAt(0, 0), 255, 212, 0));
    auto attributes = control->titleTextAttributesForState(ui::ControlState::Selected);
    // The font is checked for presence before it is dereferenced in the next comparison.
    ASSERT_TRUE(attributes.font);
    EXPECT_EQ(attributes.font->name(), AlternativeUIFontName);
    EXPECT_EQ(attributes.textColor, ui::Color::rgb255(58, 59, 61));
    EXPECT_TRUE(control->dividerImage(ui::ControlState::Normal, ui::ControlState::Selected, 0));
}

TEST_F(ButtonsTest, TimeframeSelectorOnModeButtons) {
    std::vector<std::shared_ptr<ModeButton>> buttons;
    for (int i = 0; i < 4; ++i)
        buttons.push_back(ModeButton::create({80.0 * i, 0, 80, 38}));
    std::vector<std::string> titles = {"WEEK", "MONTH", "YEAR", "ALL"};
    // With a null control, the work falls on the buttons, and titles are matched to them by index.
    // The expected font is read from titleLabel, the system title's label, while the text is read
    // through caption.
    ViewControllerTimeframeSelector::setupTimeframeSelectorOrButtonsWithTitles(nullptr, buttons, titles);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->caption(), titles[i]);
        EXPECT_EQ(buttons[i]->titleLabel()->font().name(), DefaultUIFontName);
        EXPECT_EQ(buttons[i]->titleLabel()->font().pointSize(), UI::scaledFontSize(15));
    }
}

} // namespace
