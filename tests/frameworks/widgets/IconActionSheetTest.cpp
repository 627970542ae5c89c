/*
 * An icon sheet is filled, presented and closed in a real window, with timed runs letting the
 * animations reach their end. On the phone it slides up over a dimmed window and has a Cancel
 * button; on the tablet it appears in a popover without either. Choosing an icon goes through the
 * collection view's selection method, whether a simulated tap or a direct call starts it, and the
 * callbacks record what was chosen. The last test checks the cell's own geometry and needs no
 * window.
 */
#include "WidgetsTestSupport.h"
#include "frameworks/widgets/History/ActionCell.h"
#include "frameworks/widgets/History/ZVIconActionSheet.h"
#include "ui/AutomationDriver.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/PopoverController.h"
#include "ui/Window.h"

namespace {

using widgets_test::WidgetsTest;

class IconActionSheetTest : public WidgetsTest {
protected:
    // The device is switched first because the window takes its size from the profile, and the
    // sheet is laid out for both.
    void makeWindow(const device::DeviceProfile& profile) {
        useDevice(profile);
        window = ui::Window::create({0, 0, profile.screen.width, profile.screen.height});
        window->setBackgroundColor(ui::Color::rgb255(213, 216, 220));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The window is hidden and released before the base fixture undoes its own setup, so it
        // doesn't outlive the environment it was created in.
        if (window) window->setHidden(true);
        window.reset();
        WidgetsTest::TearDown();
    }
    // A sheet with the history screen's three icons; choosing one records its name.
    std::shared_ptr<ZVIconActionSheet> shareSheet(std::optional<std::string> title = std::string()) {
        auto sheet = ZVIconActionSheet::sheetWithTitle(title);
        for (const char* name :
             {"sharing_history_facebook", "sharing_history_twitter", "sharing_history_mail"}) {
            // The name is copied into the callback by value, but the fixture is captured as a
            // plain pointer, so a callback must not run after the test has ended. The index -1
            // appends, which keeps the icons in the order of the list.
            std::string n = name;
            sheet->addIconWithTitleImageBlockAtIndex(
                "", ui::Image::named(n), [this, n] { chosen.push_back(n); }, -1);
        }
        return sheet;
    }
    std::shared_ptr<ui::Window> window;
    // Names in the order their callbacks ran; it stays empty when nothing was chosen.
    std::vector<std::string> chosen;
};

TEST_F(IconActionSheetTest, EntriesInGridOrder) {
    makeWindow(device::DeviceProfile::phone());
    auto sheet = ZVIconActionSheet::sheetWithTitle(std::nullopt);
    auto image = ui::Image::named("sharing_history_mail");
    // The index -1 appends, 0 inserts at the front, and 7 lies past the two entries present by
    // then, so it also goes to the end. The list grows from b to a, b and then to a, b, c. An
    // entry with a null callback is kept.
    sheet->addIconWithTitleImageBlockAtIndex("b", image, nullptr, -1);
    sheet->addIconWithTitleImageBlockAtIndex(
        "a", image, [] {}, 0);
    sheet->addIconWithTitleImageBlockAtIndex(
        "c", image, [] {}, 7);
    ASSERT_EQ(sheet->blocks().size(), 3u);
    EXPECT_EQ(sheet->blocks()[0].title, "a");
    EXPECT_EQ(sheet->blocks()[1].title, "b");
    EXPECT_FALSE(sheet->blocks()[1].block);
    EXPECT_EQ(sheet->blocks()[2].title, "c");
    EXPECT_EQ(sheet->frame(), ui::Rect(0, 0, 320, 480));
}

TEST_F(IconActionSheetTest, PhoneLayout) {
    makeWindow(device::DeviceProfile::phone());
    auto sheet = shareSheet(std::nullopt);
    // Without a title and before presentation, the height is just the top margin. Presenting adds
    // the icon row and the Cancel button, 15 + 109 + 55 = 179.
    EXPECT_DOUBLE_EQ(sheet->height(), 15);
    sheet->presentFrom(nullptr);
    // 320 points hold floor(320 / 75) = 4 columns: one row of 109 points.
    EXPECT_EQ(sheet->collectionView()->frame(), ui::Rect(8, 15, 304, 109));
    EXPECT_DOUBLE_EQ(sheet->height(), 15 + 109 + 55);
    auto driver = ui::AutomationDriver(window);
    auto cancel = std::dynamic_pointer_cast<ui::Button>(driver.findByAccessibilityLabel("Cancel"));
    ASSERT_TRUE(cancel);
    // Cancel begins where the icon row ends, at 15 + 109 = 124, and spans the full width.
    EXPECT_EQ(cancel->frame(), ui::Rect(0, 124, 320, 55));
    ASSERT_TRUE(sheet->dimView());
    EXPECT_EQ(sheet->dimView()->superview(), window);
    // Slides up from below the window while the background dims.
    EXPECT_EQ(sheet->presentationFrame().y(), 480);
    // Long enough for the slide to finish; the sheet then rests on the lower window edge with its
    // top at 301.
    runFor(0.4);
    EXPECT_EQ(sheet->frame(), ui::Rect(0, 480 - 179, 320, 179));
    EXPECT_DOUBLE_EQ(sheet->dimView()->presentationAlpha(), 0.3);
    // The panel lies under everything; the separator is one pixel above the Cancel button.
    auto panel = std::dynamic_pointer_cast<ui::ImageView>(sheet->subviews().front());
    ASSERT_TRUE(panel);
    // The panel is as large as the whole window, so it is much taller than the 179 points of the
    // sheet it lies in.
    EXPECT_EQ(panel->frame().size, ui::Size(320, 480));
    // The last subview is drawn on top, so the line isn't covered by the button or the icons. Half
    // a point is one pixel at scale 2, hence 124 - 0.5.
    auto separator = sheet->subviews().back();
    EXPECT_EQ(separator->frame(), ui::Rect(0, 123.5, 320, 0.5));
}

TEST_F(IconActionSheetTest, TitlesAndManyIcons) {
    makeWindow(device::DeviceProfile::phone());
    // An empty title is not the same as no title: it still takes up room, so the height is at
    // least 20 instead of 15.
    auto empty = shareSheet(std::string());
    auto titled = shareSheet(std::string("Share your progress"));
    EXPECT_GE(empty->height(), 20);
    EXPECT_GT(titled->height(), empty->height());
    // Before presentation the title label is the only subview; the icons and the Cancel button are
    // not there yet.
    ASSERT_EQ(titled->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<ui::Label>(titled->subviews().front());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame().y(), 15);
    EXPECT_EQ(label->textColor(), ui::Color::whiteColor());

    auto many = ZVIconActionSheet::sheetWithTitle(std::nullopt);
    // Twenty icons in four columns need five rows, but the visible part is capped at three rows of
    // 109 points. The content has to be taller than that, so the rest is reached by scrolling.
    for (int i = 0; i < 20; ++i)
        many->addIconWithTitleImageBlockAtIndex(
            "", ui::Image::named("sharing_history_mail"), [] {}, -1);
    many->showInViewAnimated(window, false);
    EXPECT_EQ(many->collectionView()->frame().height(), 3 * 109);
    // The content size is read after a forced layout, so it reflects the items.
    many->collectionView()->layoutIfNeeded();
    EXPECT_GT(many->collectionView()->contentSize().height, 3 * 109);
}

TEST_F(IconActionSheetTest, ChoosingAnIconClosesTheSheetFirst) {
    makeWindow(device::DeviceProfile::phone());
    auto sheet = shareSheet();
    sheet->presentFrom(nullptr);
    // Lets the sheet arrive at its final place, so that the tap lands on a visible cell.
    runFor(0.5);
    ui::AutomationDriver driver(window);
    ASSERT_EQ(sheet->collectionView()->visibleCells().size(), 3u);
    auto twitter = sheet->collectionView()->cellForItemAtIndexPath({0, 1});
    ASSERT_TRUE(twitter);
    EXPECT_TRUE(driver.tap(twitter));
    // The callback has already run here, before any time passes, while the sheet and the dimming
    // view leave the window only after the closing animation.
    EXPECT_EQ(chosen, (std::vector<std::string>{"sharing_history_twitter"}));
    runFor(0.5);
    EXPECT_FALSE(sheet->superview());
    EXPECT_FALSE(sheet->dimView()->superview());

    // The sheet is on its way out when the callback runs.
    bool closingWhenCalled = false;
    // The callback below refers to this variable by reference. Capturing the pointer by value
    // would make the sheet own itself through its stored block, and it would never be freed.
    auto again = shareSheet();
    again->addIconWithTitleImageBlockAtIndex(
        "check", ui::Image::named("sharing_history_mail"),
        [&] { closingWhenCalled = again->frame().y() >= 480; }, -1);
    again->presentFrom(nullptr);
    runFor(0.5);
    // Item 3 is the entry added after the three shared icons. Its callback sees a frame at or
    // below 480, the window's lower edge, because the target frame is set before the block is
    // called.
    again->collectionViewDidSelectItemAtIndexPath(*again->collectionView(), {0, 3});
    EXPECT_TRUE(closingWhenCalled);
    runFor(0.5);
}

TEST_F(IconActionSheetTest, CancelClosesWithoutACallbackAndIconsWithoutOneStay) {
    makeWindow(device::DeviceProfile::phone());
    auto sheet = shareSheet();
    sheet->addIconWithTitleImageBlockAtIndex("idle", ui::Image::named("sharing_history_mail"), nullptr, -1);
    sheet->presentFrom(nullptr);
    runFor(0.5);
    // Item 3 has a null callback, so selecting it must neither call anything nor close the sheet.
    sheet->collectionViewDidSelectItemAtIndexPath(*sheet->collectionView(), {0, 3});
    EXPECT_EQ(sheet->superview(), window);
    ui::AutomationDriver driver(window);
    EXPECT_TRUE(driver.tap(driver.findByAccessibilityLabel("Cancel")));
    runFor(0.5);
    EXPECT_FALSE(sheet->superview());
    EXPECT_TRUE(chosen.empty());
}

TEST_F(IconActionSheetTest, TabletPopover) {
    makeWindow(device::DeviceProfile::tablet());
    auto anchor = ui::View::create({700, 20, 44, 44});
    window->addSubview(anchor);
    auto sheet = shareSheet();
    sheet->presentFrom(anchor);
    ASSERT_TRUE(sheet->popoverController());
    EXPECT_TRUE(sheet->popoverController()->isPopoverVisible());
    // On the tablet the sheet has a fixed size, which the popover takes over as its content size.
    EXPECT_EQ(sheet->frame(), ui::Rect(0, 0, 360, 160));
    EXPECT_EQ(sheet->popoverController()->popoverContentSize(), ui::Size(360, 160));
    EXPECT_FALSE(sheet->dimView());
    // No Cancel button and no background panel are added here.
    for (const auto& v : sheet->subviews())
        EXPECT_FALSE(std::dynamic_pointer_cast<ui::Button>(v) || std::dynamic_pointer_cast<ui::ImageView>(v));
    // floor(360 / 85) = 4 columns of 96-point items: one row of 121 points.
    EXPECT_EQ(sheet->collectionView()->frame(), ui::Rect(8, 20, 344, 121)); // below the empty title
    runFor(0.3);
    // Held weakly, so the test itself doesn't keep the popover alive. For the same reason the
    // check after the choice accepts a popover that is already gone as well as one no longer
    // visible.
    std::weak_ptr<ui::PopoverController> popover = sheet->popoverController();
    sheet->collectionViewDidSelectItemAtIndexPath(*sheet->collectionView(), {0, 2});
    EXPECT_TRUE(popover.expired() || !popover.lock()->isPopoverVisible());
    EXPECT_EQ(chosen, (std::vector<std::string>{"sharing_history_mail"}));
    // Closed, the popover and the sheet go once nobody holds the sheet.
    std::weak_ptr<ZVIconActionSheet> weakSheet = sheet;
    sheet.reset();
    // Time for the closing animation to end and drop the references it may still hold; after that
    // both weak pointers have to be empty.
    runFor(1);
    EXPECT_TRUE(popover.expired());
    EXPECT_TRUE(weakSheet.expired());
}

TEST_F(IconActionSheetTest, ActionCellSizes) {
    useDevice(device::DeviceProfile::phone());
    auto phone = std::make_shared<ActionCell>();
    // The size comes from the profile active at this point, so the tablet cell is made only after
    // the switch. The label fills the lowest 18 points in both cases: 66 + 18 = 84 on the phone
    // and 78 + 18 = 96 on the tablet.
    phone->init();
    EXPECT_EQ(phone->frame().size, ui::Size(70, 84));
    EXPECT_EQ(phone->image()->frame(), ui::Rect(6, 6, 57, 57));
    EXPECT_EQ(phone->label()->frame(), ui::Rect(0, 66, 70, 18));
    useDevice(device::DeviceProfile::tablet());
    auto tablet = std::make_shared<ActionCell>();
    tablet->init();
    EXPECT_EQ(tablet->frame().size, ui::Size(80, 96));
    EXPECT_EQ(tablet->image()->frame(), ui::Rect(4, 4, 72, 72));
    EXPECT_EQ(tablet->label()->frame(), ui::Rect(0, 78, 80, 18));
    EXPECT_TRUE(tablet->label()->font().isBold());
}

} // namespace
