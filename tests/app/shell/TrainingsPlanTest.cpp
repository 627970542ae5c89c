// The training-plan table: levels and days, the texts, dates and colours of the user's level,
// the ribbon on the next training day, and a tap that makes a day the next training.
#include "PlanScreensFixture.h"

#include "app/shell/ReminderSettingsViewController.h"
#include "app/shell/SettingsCellWithIcon.h"
#include "app/shell/TrainingSettingsViewController.h"
#include "app/shell/TrainingsPlanCell.h"
#include "app/shell/TrainingsPlanSectionHeaderView.h"
#include "app/shell/TrainingsPlanTableViewController.h"
#include "app/shell/TrainingsPlanViewController.h"
#include "core/DateFormat.h"
#include "ui/BarButtonItem.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"

#include <algorithm>
#include <cmath>

namespace {

// Text colour of a day still ahead in the user's level, and of every day checked in the other
// levels.
const ui::Color kNormal = ui::Color::rgb255(80, 80, 80);
// Text colour of a day the user has completed, which means a row in the user's level above the
// next training day.
const ui::Color kDone = ui::Color::rgb255(120, 120, 120);

// Each test launches the app, stores a plan and a user's place in it, and opens the table. Places
// count from different bases: level 1 is section 0, while the number of completed days is itself
// the row of the next day, so level 1 with 2 days done points at row {0, 2}, "Day 3". The table
// reads the user when it appears, so a place changed later shows only after another viewWillAppear
// or a tap on a row.
class TrainingsPlanTest : public PlanScreensTest {
protected:
    // The app must be launched and the plan stored before this call. The members it fills serve
    // the other helpers, which use the table and its controller without checking them.
    void showPlan(const device::DeviceProfile& profile = device::DeviceProfile::phone()) {
        screen = TrainingsPlanViewController::loadFromNib();
        show(screen);
        controller = screen->trainingsPlanTableController();
        table = screen->tableView();
        ASSERT_TRUE(controller);
        ASSERT_TRUE(table);
        (void)profile;
    }

    // The row as the table's controller configures it (visible or not).
    std::shared_ptr<TrainingsPlanCell> row(int section, int r) {
        // This asks the controller directly, so the cell need not be the one on the screen. Tests
        // that look at what is really displayed take theirs from the table instead.
        return std::dynamic_pointer_cast<TrainingsPlanCell>(
            controller->tableViewCellForRowAtIndexPath(*table, ui::IndexPath(section, r)));
    }
    // Walks the sections and rows in order, so the result can be compared directly with a list in
    // table order. An empty result means that no day is the next training.
    std::vector<ui::IndexPath> markedRows() {
        std::vector<ui::IndexPath> marked;
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                if (row(s, r)->isCurrentTrainingsDay()) marked.emplace_back(s, r);
        return marked;
    }
    // The ribbon moving over the table, if any.
    std::shared_ptr<ui::ImageView> movingRibbon() {
        // Looks at the table's direct subviews only. The ribbon a cell shows in its own marker
        // view is therefore not taken for the moving one.
        for (const auto& v : table->subviews())
            if (auto image = std::dynamic_pointer_cast<ui::ImageView>(v);
                image && image->image() == ui::Image::named("ribbon_black"))
                return image;
        return nullptr;
    }
    // Where the table would stand with the row in the middle of its view.
    double offsetCentring(const ui::IndexPath& ip) {
        // With a view 400 high, a row whose middle is at 500 gives the offset 300. A row whose
        // middle is at 100 gives -100, which the clamp raises to the smallest offset the table
        // allows, as rows near either end cannot reach the middle.
        double y = table->rectForRowAtIndexPath(ip).midY() - table->bounds().height() / 2;
        return std::clamp(y, table->minimumContentOffset().y, table->maximumContentOffset().y);
    }
    bool tapRow(int section, int r) {
        // The row is brought into view first, because the tap needs a cell that is on the screen.
        // Without such a cell the result is false.
        table->scrollToRowAtIndexPath(ui::IndexPath(section, r), ui::TableViewScrollPosition::None, false);
        runFor(0.1);
        auto cell = table->cellForRowAtIndexPath(ui::IndexPath(section, r));
        return cell && driver->tap(cell);
    }

    // These are owning references. A test that expects the screen to be destroyed has to reset all
    // three itself.
    std::shared_ptr<TrainingsPlanViewController> screen;
    std::shared_ptr<TrainingsPlanTableViewController> controller;
    std::shared_ptr<ui::TableView> table;
};

TEST_F(TrainingsPlanTest, userLevelShowsDoneDaysDimmedAndLaterDaysWithTheirDates) {
    launchOn(device::DeviceProfile::phone());
    addPlan();
    // Two days of level 1 are done, so row 2 is next, due today at 18:00.
    placeUser(1, 2, today(18));
    showPlan();

    EXPECT_EQ(screen->navigationItem()->title(), "Training plan");
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 6);
    EXPECT_EQ(table->numberOfRowsInSection(1), 5);
    EXPECT_EQ(table->numberOfRowsInSection(2), 4);
    EXPECT_EQ(controller->titleLabel()->text(), "Choose your training day");

    auto header = std::dynamic_pointer_cast<TrainingsPlanSectionHeaderView>(
        controller->tableViewViewForHeaderInSection(*table, 1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->leftLabel()->text(), "Level 2");
    EXPECT_EQ(header->rightLabel()->text(), "5 Days");
    ASSERT_TRUE(header->starImage()->image());
    EXPECT_EQ(header->starImage()->image(), ui::Image::named("level_2"));
    EXPECT_EQ(header->leftLabel()->textColor(), ui::Color::rgb255(250, 250, 250));
    EXPECT_EQ(controller->tableViewHeightForHeaderInSection(*table, 0), 34);

    // (section, row): day text, sets, colour. Day 3 is next and due today; day 4 follows day 3
    // and its rest day; day 5 also counts day 4 and its three rest days. Other levels show no
    // dates and nothing dimmed.
    struct Expect {
        // Day 4 on 3/12, plus one day, plus its three rest days gives 3/16 for day 5. Day 6
        // follows two days later, on 3/18, which leaves one rest day after day 5.
        int section, row;
        const char* day;
        const char* sets;
        ui::Color color;
    } cases[] = {
        {0, 0, "Day 1", "10 - 12 - 8", kDone},
        {0, 1, "Day 2", "10 - 12 - 8", kDone},
        {0, 2, "Day 3 (Today)", "12 - 14 - 10", kNormal},
        {0, 3, "Day 4 (3/12)", "10 - 12 - 8", kNormal},
        {0, 4, "Day 5 (3/16)", "10 - 12 - 8", kNormal},
        {0, 5, "Day 6 (3/18)", "10 - 12 - 8", kNormal},
        {1, 0, "Day 1", "15 - 15", kNormal},
        {2, 3, "Day 4", "20 - 20", kNormal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "," << c.row);
        auto cell = row(c.section, c.row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->dayLabel()->text(), c.day);
        EXPECT_EQ(cell->setLabel()->text(), c.sets);
        EXPECT_EQ(cell->dayLabel()->textColor(), c.color);
        EXPECT_EQ(cell->setLabel()->textColor(), c.color);
    }
    EXPECT_EQ(markedRows(), std::vector<ui::IndexPath>{ui::IndexPath(0, 2)});
    // Taken from the table this time, since the ribbon and the highlight are checked on the
    // displayed cell.
    auto visible = std::dynamic_pointer_cast<TrainingsPlanCell>(table->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(visible);
    ASSERT_TRUE(ui::Image::named("ribbon_black"));
    EXPECT_EQ(visible->dayMarkerView()->image(), ui::Image::named("ribbon_black"));
    EXPECT_FALSE(std::dynamic_pointer_cast<TrainingsPlanCell>(table->cellForRowAtIndexPath({0, 1}))
                     ->dayMarkerView()
                     ->image());

    // A touched row shows both labels in white.
    visible->setHighlighted(true, false);
    EXPECT_TRUE(visible->dayLabel()->isHighlighted());
    EXPECT_TRUE(visible->setLabel()->isHighlighted());
    EXPECT_EQ(visible->setLabel()->highlightedTextColor(), ui::Color::whiteColor());
    visible->setHighlighted(false, false);
    EXPECT_FALSE(visible->dayLabel()->isHighlighted());
}

TEST_F(TrainingsPlanTest, aDaysSetsShowWholeBesideItsDayWhereThereIsRoom) {
    launchOn(device::DeviceProfile::phone());
    // Two days with five two-digit sets make the longest texts here, and the last day a short one.
    addLevel(1, {{1, {34, 42, 34, 30, 46}}, {1, {43, 53, 43, 38, 58}}, {1, {1, 2}}});
    placeUser(1, 0, today(18));
    showPlan();
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        auto cell = row(0, r);
        ASSERT_TRUE(cell);
        // A cell fresh from the controller may not have been laid out yet, and the frames below
        // are read from it.
        cell->layoutIfNeeded();
        auto day = cell->dayLabel();
        auto sets = cell->setLabel();
        // Measured to the end of the text rather than of the label: the labels' frames may overlap
        // as long as the words do not.
        const double dayTextEnd = day->frame().x() + day->sizeThatFits(day->frame().size).width;
        EXPECT_LE(sets->sizeThatFits(sets->frame().size).width, sets->frame().width()) << sets->text();
        EXPECT_GE(sets->frame().x(), dayTextEnd) << day->text() << " | " << sets->text();
        // Checked for each row, with or without the ribbon, because any day can become the next
        // one and receive it.
        EXPECT_LE(sets->frame().maxX(), cell->dayMarkerView()->frame().x());
    }
}

TEST_F(TrainingsPlanTest, appearingScrollsTheNextDayToTheMiddle) {
    launchOn(device::DeviceProfile::phone());
    addPlan();
    // Level 2 with two days done makes {1, 2} the next day, far enough down that the table has to
    // scroll.
    placeUser(2, 2, today(18));
    showPlan();
    // Centred in the view as it was when it appeared (the bars settle afterwards).
    EXPECT_GT(table->contentOffset().y, 0);
    EXPECT_NEAR(table->rectForRowAtIndexPath({1, 2}).midY() - table->contentOffset().y,
                table->bounds().height() / 2, 10);

    // A new appearance reads the user afresh: every day of level 2 done scrolls to its last.
    table->setContentOffset({0, 0});
    // All five days are done and no date is set, so row 5 does not exist. The table falls back to
    // row 4, the last one, and marks nothing.
    placeUser(2, 5, std::nullopt);
    screen->viewWillAppear(false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, offsetCentring({1, 4}));
    EXPECT_EQ(markedRows(), std::vector<ui::IndexPath>{});
    EXPECT_EQ(row(1, 4)->dayLabel()->textColor(), kDone);
}

// A user's place that has no row in the table leaves the table where it is.
TEST_F(TrainingsPlanTest, aPlaceWithoutARowScrollsNowhere) {
    launchOn(device::DeviceProfile::phone());
    addPlan();
    addLevel(4, {});
    // In turn: no level chosen, a level without days, a level the plan does not have, more days
    // done than the five of level 2, and a negative count.
    struct Case {
        int level, done;
    } cases[] = {{0, 0}, {4, 0}, {9, 0}, {2, 6}, {3, -1}};
    showPlan();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " done " << c.done);
        placeUser(c.level, c.done, today(18));
        // Starting away from the top makes any scroll visible, including one back to 0.
        table->setContentOffset({0, 150});
        screen->viewWillAppear(false);
        EXPECT_EQ(table->contentOffset().y, 150);
        EXPECT_EQ(markedRows(), std::vector<ui::IndexPath>{});
    }
    EXPECT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(3), 0);
}

TEST_F(TrainingsPlanTest, withoutALevelATapChoosesTheDayAtOnce) {
    launchOn(device::DeviceProfile::phone());
    addPlan();
    placeUser(0, 0, today(18));
    showPlan();
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(markedRows().empty());
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(row(0, r)->dayLabel()->text(), "Day " + std::to_string(r + 1));

    // Moves the time away from the stored 18:00, so that a next training near 9:30 can only come
    // from the tap.
    clock->set(today(9, 30).timeIntervalSince1970());
    ASSERT_TRUE(tapRow(1, 3));
    // No day was marked before, so there is no place for a ribbon to start from and the choice is
    // stored without an animation.
    EXPECT_FALSE(movingRibbon());
    EXPECT_FALSE(controller->isAnimatingMarker());
    UserEntity u = user();
    EXPECT_EQ(u.trainingsPlanLevel(), 2);
    // Choosing row 3, "Day 4", counts the three days above it as done.
    EXPECT_EQ(u.lastCompletedTrainingsPlanDay(), 3);
    ASSERT_TRUE(u.nextTraining());
    EXPECT_NEAR(u.nextTraining()->timeIntervalSinceDate(today(9, 30)), 0, 5);
    // No pending changes means the choice has been saved, not merely set on the object.
    EXPECT_FALSE(delegate->managedObjectContext()->hasChanges());
    EXPECT_EQ(markedRows(), std::vector<ui::IndexPath>{ui::IndexPath(1, 3)});
    EXPECT_EQ(row(1, 3)->dayLabel()->text(), "Day 4 (Today)");
    EXPECT_EQ(row(1, 2)->dayLabel()->textColor(), kDone);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(TrainingsPlanTest, theRibbonMovesToTheChosenDayThenTheDayIsStored) {
    launchOn(device::DeviceProfile::phone());
    addPlan();
    // Five days done puts the ribbon on the sixth row, so the tap on row 1 sends it upwards.
    placeUser(1, 5, today(18));
    showPlan();
    ui::Rect from = table->rectForRowAtIndexPath({0, 5});
    ui::Rect to = table->rectForRowAtIndexPath({0, 1});

    ASSERT_TRUE(tapRow(0, 1));
    // At once only the next training moves to now; the old day loses its ribbon.
    ASSERT_TRUE(user().nextTraining());
    EXPECT_NEAR(user().nextTraining()->timeIntervalSinceDate(core::Date::now()), 0, 0.5);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 5);
    EXPECT_TRUE(controller->isAnimatingMarker());
    EXPECT_TRUE(markedRows().empty());
    auto oldCell = std::dynamic_pointer_cast<TrainingsPlanCell>(table->cellForRowAtIndexPath({0, 5}));
    ASSERT_TRUE(oldCell);
    EXPECT_FALSE(oldCell->dayMarkerView()->image());
    auto ribbon = movingRibbon();
    ASSERT_TRUE(ribbon);
    ASSERT_TRUE(ribbon->image());
    // The presentation frame is where the ribbon is drawn at this moment, still on the old row.
    // Its frame already holds the destination.
    EXPECT_EQ(ribbon->presentationFrame().maxX(), from.maxX());
    EXPECT_EQ(ribbon->presentationFrame().midY(), from.midY());
    EXPECT_EQ(ribbon->frame().maxX(), to.maxX());
    EXPECT_EQ(ribbon->frame().midY(), to.midY());

    // Halfway through, the ribbon is between the two rows and the completed days are still the old
    // 5. They change when the animation ends.
    runFor(0.15);
    double midway = ribbon->presentationFrame().midY();
    EXPECT_LT(midway, from.midY());
    EXPECT_GT(midway, to.midY());
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 5);

    runFor(0.15);
    EXPECT_FALSE(movingRibbon());
    EXPECT_FALSE(controller->isAnimatingMarker());
    UserEntity u = user();
    EXPECT_EQ(u.trainingsPlanLevel(), 1);
    EXPECT_EQ(u.lastCompletedTrainingsPlanDay(), 1);
    EXPECT_FALSE(delegate->managedObjectContext()->hasChanges());
    EXPECT_EQ(markedRows(), std::vector<ui::IndexPath>{ui::IndexPath(0, 1)});
    EXPECT_EQ(row(0, 0)->dayLabel()->textColor(), kDone);
    EXPECT_EQ(row(0, 1)->dayLabel()->text(), "Day 2 (Today)");
    EXPECT_EQ(row(0, 2)->dayLabel()->text(), "Day 3 (3/13)");
}

TEST_F(TrainingsPlanTest, aScreenClosedWhileTheRibbonMovesStillStoresTheChoice) {
    launchOn(device::DeviceProfile::phone());
    addPlan();
    placeUser(1, 5, today(18));
    showPlan();
    ASSERT_TRUE(tapRow(0, 1));
    // A weak reference shows whether the controller is really released, without keeping it alive.
    std::weak_ptr<TrainingsPlanTableViewController> gone = controller;
    delegate->switchToViewController(ui::ViewController::create());
    // The test's own references have to go too, or the controller could not expire.
    nav.reset();
    screen.reset();
    controller.reset();
    table.reset();
    runFor(0.5);
    // The pending animation neither keeps the controller alive for good nor loses the choice,
    // which is stored all the same.
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(user().trainingsPlanLevel(), 1);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 1);
    EXPECT_FALSE(delegate->managedObjectContext()->hasChanges());
}

TEST_F(TrainingsPlanTest, trainingSettingsShowTheReminderAboveThePlanAndCloseWithDone) {
    launchOn(device::DeviceProfile::phone());
    addPlan();
    placeUser(2, 1, today(18));
    // The reminder is off but has a time, so the empty value checked below comes from the switch
    // and not from a missing time.
    settings()->setEnableTrainingReminder(false);
    settings()->setTrainingReminderTime(today(7, 30));
    settings()->saveToUserDefaults();

    auto home = ui::ViewController::create();
    show(home);
    // This local hides the fixture's member of the same name, which stays empty here because
    // showPlan is not called.
    auto screen = TrainingSettingsViewController::loadFromNib();
    home->presentViewController(ui::NavigationController::create(screen), true);
    runFor(1);
    EXPECT_EQ(screen->reminderSectionLabel()->text(), "Training day reminder");
    EXPECT_EQ(screen->reminderSectionLabel()->textColor(), ui::Color::rgb255(250, 250, 250));
    EXPECT_EQ(screen->trainingsPlanTableController()->titleLabel()->text(), "Choose your training day");
    EXPECT_EQ(screen->trainingsPlanTableController()->tableView()->numberOfSections(), 3);
    EXPECT_EQ(screen->trainingsPlanTableController()->tableView()->numberOfRowsInSection(1), 5);

    // Looks the cell up anew on every use, so checks after the return from the pushed screen see
    // the cell shown then.
    auto reminderRow = [&] {
        return std::dynamic_pointer_cast<SettingsCellWithIcon>(
            screen->reminderSectionTable()->cellForRowAtIndexPath({0, 0}));
    };
    ASSERT_TRUE(reminderRow());
    EXPECT_EQ(screen->reminderSectionTable()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(reminderRow()->leftLabel()->text(), "Reminder");
    EXPECT_EQ(reminderRow()->rightLabel()->text(), "");
    EXPECT_EQ(reminderRow()->iconView()->image(), ui::Image::named("alarm_clock_icon"));
    EXPECT_EQ(reminderRow()->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(reminderRow()->extendedWidth(), 15);
    // The value may reach under the chevron by the extended width.
    double extended = reminderRow()->contentView()->frame().width();
    // Taking the extension away has to narrow the content by exactly the 15 points it added, once
    // the cell is laid out again.
    reminderRow()->setExtendedWidth(0);
    reminderRow()->layoutIfNeeded();
    EXPECT_EQ(reminderRow()->contentView()->frame().width(), extended - 15);

    // The reminder's screen is pushed from the row; coming back shows the time set there.
    ASSERT_TRUE(driver->tap(reminderRow()));
    runFor(1);
    auto stack = screen->navigationController()->viewControllers();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ReminderSettingsViewController>(stack.back()));
    // The setting is changed directly rather than through the pushed screen. What is tested is
    // that the row picks it up on return.
    settings()->setEnableTrainingReminder(true);
    settings()->saveToUserDefaults();
    screen->navigationController()->popViewControllerAnimated(false);
    runFor(1);
    EXPECT_EQ(
        reminderRow()->rightLabel()->text(),
        core::DateFormatter::withStyles(core::DateStyle::None, core::DateStyle::Short).string(today(7, 30)));
    // Checks the hour and minutes without the formatter, and leaves open what follows them.
    EXPECT_EQ(reminderRow()->rightLabel()->text().substr(0, 4), "7:30");

    auto done = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), "Done");
    done->sendAction();
    runFor(1);
    EXPECT_FALSE(home->presentedViewController());
}

} // namespace
