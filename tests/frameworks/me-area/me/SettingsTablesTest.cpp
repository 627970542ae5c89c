// The Me library's settings tables and cards: rows from placeholders (grouped, titled,
// chosen), the Me screen's default rows, the social and user tables, the card cell.
#include "MeScreensFixture.h"

#include "frameworks/me-area/me/CardCollectionViewCell.h"
#include "frameworks/me-area/me/ZVMSettingsViewController.h"
#include "frameworks/me-area/me/ZVMSocialSettingsViewController.h"
#include "frameworks/me-area/me/ZVMTableViewCellPlaceholder.h"

#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TableViewCell.h"

namespace {

// show() puts a controller on a live window, so the table tests can look up laid-out cells and tap
// them. The card test needs no window and skips it.
class SettingsTablesTest : public MeScreensTest {
protected:
    void show(const std::shared_ptr<ui::ViewController>& root) {
        // The navigation controller is presented over an empty root instead of being the root
        // itself, because the Done check at the end of the first test needs a presented screen
        // that can go away.
        window = ui::Window::create();
        window->setRootViewController(ui::ViewController::create());
        window->makeKeyAndVisible();
        navigation = ui::NavigationController::create(root);
        window->rootViewController()->presentViewController(navigation, false);
        driver = std::make_unique<ui::AutomationDriver>(window);
        // Runs the loop so that the presentation settles before a test asks the table for cells or
        // taps one.
        loop().runFor(1);
    }
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(SettingsTablesTest, rowsComeFromPlaceholdersByGroup) {
    auto settings = ZVMSettingsViewController::loadFromNib();
    // The default rows go in before show(), so the table already has them when it first comes up.
    ZVMeViewController::addDefaultSettingsToSettingsViewController(settings);
    show(settings);
    auto table = settings->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(settings->title(), "Settings");
    // Group 1 stays empty between the user rows and the button rows.
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->numberOfRowsInSection(1), 0);
    EXPECT_EQ(table->numberOfRowsInSection(2), 5);
    EXPECT_EQ(settings->tableViewTitleForHeaderInSection(*table, 0), "User Settings");
    EXPECT_EQ(settings->tableViewTitleForHeaderInSection(*table, 1), "App Settings");
    // A group without a title answers nullopt, while the empty group 1 still has its title: the
    // title belongs to the group, not to its rows.
    EXPECT_EQ(settings->tableViewTitleForHeaderInSection(*table, 2), std::nullopt);
    auto userData = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(userData);
    EXPECT_EQ(userData->textLabel()->text(), "User Data");
    EXPECT_EQ(userData->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    // Index paths are {section, row} counted from zero, so {2, 4} is the last of the five button
    // rows.
    auto about = table->cellForRowAtIndexPath({2, 4});
    ASSERT_TRUE(about);
    EXPECT_EQ(about->textLabel()->text(), "About");
    EXPECT_EQ(about->textLabel()->textAlignment(), ui::TextAlignment::Center);

    // "Social Network Accounts" opens the social table of the phone storyboard.
    ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath({0, 1})));
    loop().runFor(1);
    auto social = std::dynamic_pointer_cast<ZVMSocialSettingsViewController>(navigation->topViewController());
    ASSERT_TRUE(social);
    ASSERT_EQ(social->tableView()->numberOfSections(), 2);
    auto facebook = social->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(facebook);
    EXPECT_EQ(facebook->textLabel()->text(), "Automatic Posting");
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::Switch>(facebook->accessoryView()));
    EXPECT_EQ(social->tableViewTitleForHeaderInSection(*social->tableView(), 1), "Twitter");
    // The social table has sections 0 and 1, so 2 is past the end; it answers an empty string
    // there, unlike the nullopt of the settings table above.
    EXPECT_EQ(social->tableViewTitleForHeaderInSection(*social->tableView(), 2), "");
    // Brings the settings table back on top, since the next tap goes to one of its rows.
    navigation->popViewControllerAnimated(false);

    // A row without a block is deselected; one with a block runs it.
    int chosen = 0;
    auto row = ZVMTableViewCellPlaceholder::buttonCellPlaceholderWithIdentifier("button_cell");
    row->setTitleText("Logout");
    // Stores row + 1, so that choosing row 0 gives 1 and differs from the initial 0 of a block
    // that never ran.
    row->setDidSelectBlock([&](ui::TableView&, const ui::IndexPath& ip) { chosen = ip.row + 1; });
    // Group 3 is one past the last, so the table already on screen must grow from three sections
    // to four without a reload call here.
    settings->addCellPlaceholderAtIndexGroup(row, 3);
    EXPECT_EQ(table->numberOfSections(), 4);
    // The new row sits below the others; it is scrolled into view, and the loop run after it lets
    // the layout settle, before the tap needs its cell.
    table->scrollRectToVisible(table->rectForRowAtIndexPath({3, 0}), false);
    loop().runFor(0.5);
    ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath({3, 0})));
    EXPECT_EQ(chosen, 1);

    // Done closes the screen.
    settings->onDoneButtonPressed(nullptr);
    // The dismissal gets time to finish; the root then presents nothing.
    loop().runFor(1);
    EXPECT_FALSE(window->rootViewController()->presentedViewController());
}

TEST_F(SettingsTablesTest, theUserTableHasFiveEmptyRows) {
    auto user = ZVMStoryboard::instantiate<ZVMUserSettingsViewController>(
        ZVMUserSettingsViewController::kStoryboardIdentifier);
    ASSERT_TRUE(user);
    show(user);
    EXPECT_EQ(user->tableView()->numberOfRowsInSection(0), 5);
    // The last of the five rows, so the identifier and style are checked at the far end of the
    // table.
    auto cell = user->tableView()->cellForRowAtIndexPath({0, 4});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "user_settings");
    EXPECT_EQ(cell->style(), ui::TableViewCellStyle::Value1);
}

TEST_F(SettingsTablesTest, aCardPlacesItsBadgeTextAtTheHeroViewsCornerAndDimsWhileHighlighted) {
    auto card = ui::Layout::firstObjectOfClass<CardCollectionViewCell>("CardCollectionViewCell");
    ASSERT_TRUE(card);
    card->setTitle("Records");
    EXPECT_EQ(card->titleLabel()->text(), "Records");
    card->setBadgeTitle("12");
    // Both frames are copied here, because sizeToFit() below changes the label's own frame and the
    // width check needs the earlier one.
    ui::Rect badge = card->badgeTitleLabel()->frame();
    ui::Rect hero = card->heroView()->frame();
    // Equal right edges and equal tops put the badge in the hero view's top right corner.
    EXPECT_EQ(badge.maxX(), hero.maxX());
    EXPECT_EQ(badge.y(), hero.y());
    card->badgeTitleLabel()->sizeToFit();
    // The badge is 8 wider than its fitted text: a text that fits in 14 gives a badge of 22.
    EXPECT_EQ(badge.width(), card->badgeTitleLabel()->frame().width() + 8);

    auto hero2 = ui::View::create();
    card->addHeroView(hero2);
    // An added hero view fills the container in the container's own coordinates, hence bounds and
    // not frame.
    EXPECT_EQ(hero2->frame(), card->heroView()->bounds());

    // Highlighting twice must not stack two dimming views; a second one would still be found by
    // its tag after the single setHighlighted(false) below.
    card->setHighlighted(true);
    card->setHighlighted(true);
    ASSERT_TRUE(card->viewWithTag(CardCollectionViewCell::kHighlightTag));
    card->setHighlighted(false);
    EXPECT_FALSE(card->viewWithTag(CardCollectionViewCell::kHighlightTag)) << "one dimming view, gone again";
    EXPECT_TRUE(card->isHighlighted()) << "the cell itself always counts as highlighted";
}

} // namespace
