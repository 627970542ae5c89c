// The History screen: time frames, pages, the statistics panel, the chart's data and the share
// entry, over a store with the user's workouts.
#include "HistoryScreenSupport.h"
#include "core/NotificationCenter.h"
#include "frameworks/widgets/History/ZVIconActionSheet.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/KeyValue.h"
#include "ui/Layout.h"
#include "ui/NavigationItem.h"
#include "ui/PopoverController.h"
#include "ui/SegmentedControl.h"

namespace {

using history_test::HistoryScreenTest;

// Two workouts on one December day and one in October show how the opening page is chosen and how
// a day's workouts are combined. Called without a level, logWorkout stores free training; the 30
// repetitions belong to day 1 of level 1.
TEST_F(HistoryScreenTest, OpensOnTheNewestMonth) {
    logWorkout(at(2013, 10, 3), 40);
    logWorkout(at(2013, 12, 5), 30, 1, 1);
    logWorkout(at(2013, 12, 5, 18), 20);
    // Workouts are logged before show(), since the screen reads the store as it appears and would
    // otherwise need a reload.
    show();

    EXPECT_EQ(screen->chartMode(), 1);
    EXPECT_TRUE(modeButton("month")->isSelected());
    for (auto name : {"level", "year", "overall"})
        EXPECT_FALSE(modeButton(name)->isSelected()) << name;
    // November has no workout but still gets its page: the periods run without gaps from the first
    // workout's month to the newest one's.
    ASSERT_EQ(screen->stats().size(), 3u); // October to December
    EXPECT_EQ(screen->page(), 2);
    EXPECT_EQ(chart()->pageIndex(), 2);
    EXPECT_EQ(text("history.caption"), "DECEMBER 2013");
    EXPECT_EQ(text("history.repetitions"), "50");
    // Days with training are counted, not workouts, so two workouts on 5 December make 1 day and
    // the average is 50 / 1.
    EXPECT_EQ(text("history.days"), "1");
    EXPECT_EQ(text("history.average"), "50");
    EXPECT_EQ(text("history.duration"), "12:00"); // two workouts of 300 s, each with 60 s of pause
    EXPECT_EQ(pageViews, 1);

    // The month's scale is shared by every month; the newest month's bar is plan below free.
    EXPECT_EQ(screen->globalMaximumNumberOfExercises(), 50);
    // Column 4 of page 2 is 5 December. Its two parts add up to 50, which beats October's single
    // 40 and so sets the global maximum above.
    EXPECT_EQ(screen->segmentsForColumnOnPage(4, 2), (std::vector<double>{30, 20}));
    EXPECT_EQ(screen->segmentsForColumnOnPage(2, 0), (std::vector<double>{0, 40}));
    EXPECT_TRUE(screen->scaleToGlobalMinMax());
    EXPECT_EQ(screen->globalMax(), 50.0f);
    EXPECT_EQ(screen->segmentLabels(), (std::vector<std::string>{"Training Plan", "Free Training"}));

    // The standard share item sits on the right of the navigation bar.
    auto share = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(share);
    EXPECT_EQ(share->systemItem(), ui::BarButtonSystemItem::Action);
    EXPECT_TRUE(share->isEnabled());
}

TEST_F(HistoryScreenTest, TimeFrameKeysSwitchTheChart) {
    logWorkout(at(2011, 1, 10), 40);
    // The newest workout lies in July although the fixture's clock stands at 20 December 2013. The
    // expected captions and counts below therefore end in July: 31 months, or 3 years with the
    // empty 2012 included.
    logWorkout(at(2013, 7, 2), 25, 2, 3);
    // Level periods follow the user's plan level, not the workouts: level 2 gives two pages, with
    // level 2 shown.
    user.setTrainingsPlanLevel(2);
    show();

    struct Case {
        const char* key;
        int mode;
        size_t periods;
        const char* caption;
        // Left empty where the labels are not compared in the loop; the month and overall labels
        // are checked after it.
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"level", 0, 2, "LEVEL 2", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        {"year",
         2,
         3,
         "2013",
         {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
        // 31 months from January 2011 to July 2013: the first and every tenth labelled.
        {"overall", 3, 1, "JAN 2011 - JUL 2013", {}},
        {"month", 1, 31, "JULY 2013", {}},
    };
    // The month comes last on purpose: the label checks after the loop read the page that is still
    // on show.
    for (const Case& c : cases) {
        EXPECT_TRUE(driver->tap(modeButton(c.key))) << c.key;
        EXPECT_EQ(screen->chartMode(), c.mode) << c.key;
        for (auto name : {"level", "month", "year", "overall"})
            EXPECT_EQ(modeButton(name)->isSelected(), std::string(name) == c.key) << c.key << " " << name;
        EXPECT_EQ(screen->stats().size(), c.periods) << c.key;
        // A change of time frame lands on the newest period, whatever page was shown before.
        EXPECT_EQ(screen->page(), static_cast<int>(c.periods) - 1) << c.key;
        EXPECT_EQ(chart()->pageIndex(), static_cast<int>(c.periods) - 1) << c.key;
        EXPECT_EQ(text("history.caption"), c.caption) << c.key;
        if (!c.labels.empty()) {
            EXPECT_EQ(axisLabels(), c.labels) << c.key;
        }
    }
    // July 2013 has 31 days: 1 and every seventh day.
    auto month = axisLabels();
    ASSERT_EQ(month.size(), 31u);
    for (int k = 1; k <= 31; ++k)
        EXPECT_EQ(month[static_cast<size_t>(k - 1)], k == 1 || k % 7 == 0 ? std::to_string(k) : "") << k;

    EXPECT_TRUE(driver->tap(modeButton("overall")));
    auto overall = axisLabels();
    // The 31 columns here are months, and equal the 31 days of July only by chance. The thinning
    // differs: 1, 10, 20 and 30 are labelled here, against 1, 7, 14, 21 and 28 for the days.
    ASSERT_EQ(overall.size(), 31u);
    for (int k = 1; k <= 31; ++k)
        EXPECT_EQ(overall[static_cast<size_t>(k - 1)], k == 1 || k % 10 == 0 ? std::to_string(k) : "") << k;

    // An appearance keeps the time frame and reloads: a new workout is on show at once.
    logWorkout(at(2013, 7, 20), 15);
    // Calls the appearance hook directly, with no change of tab. The new workout falls in July, so
    // the period keeps its 31 months and the total becomes 40 + 25 + 15 = 80.
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->chartMode(), 3);
    EXPECT_EQ(text("history.repetitions"), "80");
}

TEST_F(HistoryScreenTest, AShortOverallPeriodLabelsEveryColumn) {
    logWorkout(at(2012, 10, 1), 10);
    logWorkout(at(2013, 12, 1), 10);
    show();
    EXPECT_TRUE(driver->tap(modeButton("overall")));
    auto labels = axisLabels();
    // October 2012 to December 2013 is 15 months, few enough for each column to keep its label,
    // unlike the 31 columns of the longer period.
    ASSERT_EQ(labels.size(), 15u);
    for (int k = 1; k <= 15; ++k)
        EXPECT_EQ(labels[static_cast<size_t>(k - 1)], std::to_string(k));
}

// An empty store must still give a usable screen. Month and overall fall back to one period
// without values, while the level frame has no period at all, because the user has no plan level
// yet.
TEST_F(HistoryScreenTest, AUserWithoutWorkouts) {
    show();
    // Month: the current month alone, every value 0.
    ASSERT_EQ(screen->stats().size(), 1u);
    EXPECT_EQ(text("history.caption"), "DECEMBER 2013");
    for (auto id : {"history.repetitions", "history.average", "history.days", "history.calories"})
        EXPECT_EQ(text(id), "0") << id;
    EXPECT_EQ(text("history.duration"), "0:00");
    std::vector<std::string> labeled;
    for (auto& l : axisLabels())
        if (!l.empty()) labeled.push_back(l);
    EXPECT_EQ(labeled, (std::vector<std::string>{"1", "7", "14", "21", "28"}));
    // With a single page the paging buttons are hidden; with several pages they stay visible and
    // are only disabled at the ends.
    EXPECT_TRUE(pagingButton("previous")->isHidden());
    EXPECT_TRUE(pagingButton("next")->isHidden());

    // Overall: one record of one slot.
    EXPECT_TRUE(driver->tap(modeButton("overall")));
    ASSERT_EQ(screen->stats().size(), 1u);
    EXPECT_EQ(screen->numberOfColumnsForPage(0), 1);

    // Level, before the user has a level: nothing to show and nothing to share.
    EXPECT_TRUE(driver->tap(modeButton("level")));
    EXPECT_TRUE(screen->stats().empty());
    // No page is marked by -1, not 0, so code that indexes stats() with page() has to check for it
    // first.
    EXPECT_EQ(screen->page(), -1);
    EXPECT_EQ(screen->numberOfPages(), 0);
    EXPECT_TRUE(chart()->pages().empty());
    EXPECT_EQ(text("history.caption"), "");
    EXPECT_EQ(text("history.repetitions"), "0");
    EXPECT_EQ(text("history.duration"), "0:00");
    EXPECT_EQ(screen->globalMaximumNumberOfExercises(), 0);
    EXPECT_TRUE(pagingButton("previous")->isHidden());
    EXPECT_TRUE(pagingButton("next")->isHidden());
    // The share item stays enabled without a period, so the handler itself has to stop: pressing
    // it opens no sheet and records no event.
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
    screen->shareButtonPressed(nullptr);
    EXPECT_FALSE(screen->sharePanel());
    EXPECT_TRUE(events.empty());
}

TEST_F(HistoryScreenTest, PagesBackAndForth) {
    logWorkout(at(2013, 10, 3), 40);
    logWorkout(at(2013, 11, 4), 12);
    logWorkout(at(2013, 11, 5), 13);
    logWorkout(at(2013, 12, 5), 30);
    show();
    auto previous = pagingButton("previous");
    auto next = pagingButton("next");
    EXPECT_FALSE(previous->isHidden());
    EXPECT_FALSE(next->isHidden());
    EXPECT_TRUE(previous->isEnabled());
    // The newest page is the last one, so only the way back is open at first.
    EXPECT_FALSE(next->isEnabled());

    EXPECT_TRUE(driver->tap(previous));
    // Gives the scroll animation time to end, so that the chart's page index is compared once it
    // has settled.
    loop().runFor(1);
    EXPECT_EQ(screen->page(), 1);
    EXPECT_EQ(chart()->pageIndex(), 1);
    EXPECT_EQ(text("history.caption"), "NOVEMBER 2013");
    // November has 12 and 13 repetitions on two days, which checks that the panel follows the page
    // and does not sum the store.
    EXPECT_EQ(text("history.repetitions"), "25");
    EXPECT_EQ(text("history.average"), "12"); // 12.5 shows no decimals
    EXPECT_TRUE(next->isEnabled());

    EXPECT_TRUE(driver->tap(previous));
    loop().runFor(1);
    EXPECT_EQ(screen->page(), 0);
    EXPECT_EQ(text("history.caption"), "OCTOBER 2013");
    EXPECT_FALSE(previous->isEnabled());
    // At the first page a further step back does nothing.
    screen->previous(nullptr);
    // The method is called directly because the button is disabled here; the method has to hold
    // the lower bound by itself.
    EXPECT_EQ(screen->page(), 0);
    EXPECT_EQ(chart()->pageIndex(), 0);

    EXPECT_TRUE(driver->tap(next));
    loop().runFor(1);
    EXPECT_EQ(screen->page(), 1);
    EXPECT_EQ(chart()->pageIndex(), 1);

    // Sync news reloads and jumps back to the newest period.
    core::NotificationCenter::defaultCenter().post("WorkoutSyncDidProgressNotification");
    // The screen was on page 1 before the notification, so page 2 shows that the reload moved it.
    EXPECT_EQ(screen->page(), 2);
    EXPECT_EQ(text("history.caption"), "DECEMBER 2013");
    // Steps back again so that the second notification also has a page to move from. December then
    // totals 30 + 10 = 40.
    screen->previous(nullptr);
    logWorkout(at(2013, 12, 6), 10);
    core::NotificationCenter::defaultCenter().post("WorkoutSyncDidFinishNotification");
    EXPECT_EQ(screen->page(), 2);
    EXPECT_EQ(text("history.repetitions"), "40");
    // Paging past the newest period does nothing.
    screen->next(nullptr);
    EXPECT_EQ(screen->page(), 2);
}

TEST_F(HistoryScreenTest, AverageShowsNoDecimals) {
    // 62 repetitions on 5 days: 12.4 a day.
    for (int day = 1; day <= 5; ++day)
        logWorkout(at(2013, 12, day), day == 5 ? 14 : 12);
    show();
    // logWorkout spreads a total over several sets, for example 14 as 3, 3, 4 and 4. The panel has
    // to add them up again to reach 62.
    EXPECT_EQ(text("history.repetitions"), "62");
    EXPECT_EQ(text("history.days"), "5");
    EXPECT_EQ(text("history.average"), "12");
}

TEST_F(HistoryScreenTest, ASegmentedSelectorWithoutSelectionKeepsTheTimeFrame) {
    logWorkout(at(2012, 5, 3), 40);
    logWorkout(at(2013, 12, 5), 30, 1, 1);
    user.setTrainingsPlanLevel(1);
    show();
    // A layout that chooses the time frame with a segmented control instead of keys.
    auto made = ui::Layout::parse("SegmentedControl #selector frame=0,0,320,38\n"
                                  "  insertSegmentWithTitle:atIndex:animated: \"Level\", 0, no\n"
                                  "  insertSegmentWithTitle:atIndex:animated: \"Month\", 1, no\n"
                                  "  insertSegmentWithTitle:atIndex:animated: \"Year\", 2, no\n"
                                  "  insertSegmentWithTitle:atIndex:animated: \"Overall\", 3, no\n"
                                  "outlet owner.modeSwitcher = selector\n",
                                  screen, "selector");
    // The layout's last line connects the control to the screen's modeSwitcher outlet. A layout
    // that fails to parse ends the test here, before the objects it should have made are used.
    ASSERT_TRUE(made.error.empty()) << made.error;
    auto selector = std::dynamic_pointer_cast<ui::SegmentedControl>(made.topLevelObjects.at(0));
    ASSERT_TRUE(selector);

    // The segments stand in the order of the chart modes, so index 2 is the year. Setting the
    // index does not by itself stand in for the user's action; modeDidChange is called for that.
    selector->setSelectedSegmentIndex(2);
    screen->modeDidChange(selector);
    EXPECT_EQ(screen->chartMode(), 2);
    // One page each for 2012 and 2013.
    EXPECT_EQ(screen->stats().size(), 2u);

    // No segment chosen: the year stays, and the data is reloaded.
    logWorkout(at(2013, 12, 6), 10);
    // No selection is a special index and not a chart mode; taken as a mode it would leave the
    // screen without a valid time frame.
    selector->setSelectedSegmentIndex(ui::SegmentedControl::kNoSegment);
    screen->modeDidChange(selector);
    EXPECT_EQ(screen->chartMode(), 2);
    EXPECT_EQ(screen->stats().size(), 2u);
    // The caption is needed beside the total: 2012 also has 40 repetitions, so the number alone
    // would not show that 2013 is the page on show.
    EXPECT_EQ(text("history.caption"), "2013");
    EXPECT_EQ(text("history.repetitions"), "40");

    selector->setSelectedSegmentIndex(0);
    // Without a sender the screen still finds the chosen segment, through the outlet connected by
    // the layout above.
    screen->modeDidChange(nullptr);
    EXPECT_EQ(screen->chartMode(), 0);
    EXPECT_EQ(text("history.caption"), "LEVEL 1");
}

TEST_F(HistoryScreenTest, SampleDataSwitch) {
    show();
    EXPECT_FALSE(db->returnDummyData());
    // Each press flips the database's sample data flag, and the time frame stays on the month. The
    // second press brings the real data back.
    screen->settingsButtonPressed(nullptr);
    EXPECT_TRUE(db->returnDummyData());
    EXPECT_EQ(screen->chartMode(), 1);
    screen->settingsButtonPressed(nullptr);
    EXPECT_FALSE(db->returnDummyData());
}

TEST_F(HistoryScreenTest, PanelLayout) {
    logWorkout(at(2013, 12, 5), 30);
    show();
    // Frames are read below, so pending layout has to be done first.
    window->layoutIfNeeded();
    const double w = screen->view()->bounds().width();
    // The panel's parts are reached by their key names. A wrong name or type gives a null pointer,
    // which the ASSERT in the loop turns into a failure that names the row.
    auto title = [&](const char* key) {
        return std::dynamic_pointer_cast<ui::Label>(ui::valueForKeyPath(*screen, key).asObject());
    };
    auto image = [&](const char* key) {
        return std::dynamic_pointer_cast<ui::ImageView>(ui::valueForKeyPath(*screen, key).asObject());
    };
    // The last value is the expected centre. For a width of 320 the upper row stands at 80 and
    // 240, the lower at about 53.33, 160 and 266.67. Only the quarter positions are rounded; with
    // a tolerance of 0.01 a rounded 53 would fail.
    const std::tuple<const char*, const char*, const char*, double> rows[] = {
        {"rizaresOverallLabel", "rizaresOverallValueLabel", "iconRizares", std::round(w / 4)},
        {"durationOverallLabel", "durationOverallValueLabel", "iconDuration", 3 * std::round(w / 4)},
        {"rizaresAverageLabel", "rizaresAverageValueLabel", "iconAverage", w / 6},
        {"daysLabel", "daysValueLabel", "iconDays", w / 2},
        {"caloriesLabel", "caloriesValueLabel", "iconCalories", 5 * w / 6},
    };
    for (auto& [titleKey, valueKey, iconKey, x] : rows) {
        auto t = title(titleKey);
        auto v = title(valueKey);
        auto icon = image(iconKey);
        ASSERT_TRUE(t && v && icon) << titleKey;
        EXPECT_NEAR(t->center().x, x, 0.01) << titleKey;
        EXPECT_NEAR(v->center().x, x, 0.01) << valueKey;
        // The label's frame has to fit its text exactly, because the icon's place is worked out
        // from the label's width.
        EXPECT_EQ(t->frame().size, t->sizeThatFits({1e6, 1e6})) << titleKey;
        ASSERT_TRUE(icon->image()) << iconKey;
        // Puts the icon's right edge 4 points left of the text, before rounding. With a centre of
        // 80, a text 60 wide and an icon 12 wide, the icon's centre is 80 - 30 - 6 - 4 = 40, so it
        // ends at 46 and the text begins at 50.
        EXPECT_NEAR(icon->center().x,
                    std::round(x - t->frame().width() / 2 - icon->image()->size().width / 2 - 4), 0.01)
            << iconKey;
        EXPECT_NEAR(icon->center().y, t->center().y - 1, 0.01) << iconKey;
        // Every part of the panel stays on the screen.
        EXPECT_GE(icon->frame().x(), 0) << iconKey;
        EXPECT_LE(t->frame().maxX(), w) << titleKey;
    }
    EXPECT_EQ(title("rizaresOverallLabel")->text(), "Sit-Ups Overall");
    EXPECT_EQ(title("rizaresAverageLabel")->text(), "Sit-Ups/Day");
    EXPECT_EQ(title("durationOverallLabel")->text(), "Duration Overall");
    EXPECT_EQ(title("daysLabel")->text(), "Days");
    EXPECT_EQ(title("caloriesLabel")->text(), "Calories Burned");
}

// ---- sharing ----

TEST_F(HistoryScreenTest, ShareEntryHandsThePeriodOnShowOver) {
    logWorkout(at(2013, 11, 4), 12, 2, 5);
    logWorkout(at(2013, 12, 5), 30);
    user.setTrainingsPlanLevel(2);
    show();
    // Leaves the newest page first; otherwise sharing the page on show could not be told from
    // sharing the latest period.
    screen->previous(nullptr); // November
    auto shown = screen->stats()[0];

    screen->shareButtonPressed(screen->navigationItem()->rightBarButtonItem());
    auto sheet = screen->sharePanel();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->blocks().size(), 3u);
    const char* images[] = {"sharing_history_facebook", "sharing_history_twitter", "sharing_history_mail"};
    for (size_t i = 0; i < 3; ++i) {
        // The entries carry an image and no title. Their order matters to the rest of the test,
        // which picks the networks by index.
        EXPECT_EQ(sheet->blocks()[i].title, "");
        ASSERT_TRUE(sheet->blocks()[i].image) << images[i];
        EXPECT_EQ(sheet->blocks()[i].image->name(), images[i]);
        EXPECT_TRUE(sheet->blocks()[i].block);
    }
    EXPECT_EQ(screen->analyticsWhat(), "MonthlyStats");
    // Opening the sheet records nothing; events begin when an entry is chosen.
    EXPECT_TRUE(events.empty());

    (*sheet->blocks()[0].block)();
    ASSERT_EQ(sharing->posts.size(), 1u);
    EXPECT_EQ(sharing->posts[0].network, "facebook");
    // Compares pointers: the sharing object must receive the very record on show, not an equal
    // one.
    EXPECT_EQ(sharing->posts[0].stats, shown);
    EXPECT_EQ(sharing->posts[0].presenter.lock(), screen);
    // The spelling "Openend" is part of the event name and has to match exactly.
    EXPECT_EQ(events, (std::vector<std::string>{"Share.MonthlyStats.Facebook.Openend"}));
    EXPECT_TRUE(sdk::RewardsService::shared().loggedActions().empty());
    // The fake keeps the completion instead of calling it, so the test can see the state in
    // between: the Done event and the rewards action come only after the post has completed.
    sharing->posts[0].completion();
    EXPECT_EQ(events.back(), "Share.MonthlyStats.Facebook.Done");
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(), (std::vector<std::string>{"share_history"}));

    (*sheet->blocks()[1].block)();
    ASSERT_EQ(sharing->posts.size(), 2u);
    EXPECT_EQ(sharing->posts[1].network, "twitter");
    EXPECT_EQ(sharing->posts[1].stats, shown);
    EXPECT_EQ(events.back(), "Share.MonthlyStats.Twitter.Openend");
    sharing->posts[1].completion();
    EXPECT_EQ(events.back(), "Share.MonthlyStats.Twitter.Done");
    // The rewards action is logged again for the second network, not just once per sheet.
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions().size(), 2u);

    // Mail: the event and the rewards action at once, the mail for the user and the plan of
    // the user's level.
    (*sheet->blocks()[2].block)();
    EXPECT_EQ(events.back(), "Share.MonthlyStats.Mail.Openend");
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions().size(), 3u);
    ASSERT_EQ(sharing->composed.size(), 1u);
    // The fake notes -1 for a missing user or plan, so the pair also proves that both were found.
    // Level 2 is the one set on the user above.
    EXPECT_EQ(sharing->composed[0], (std::pair<int, int>{user.userId(), 2}));
    ASSERT_EQ(sharing->mails.size(), 1u);
    EXPECT_EQ(sharing->mails[0].subject, "My history");
    // The fake builds the body from the record's total; 12 is November's, where December's would
    // be 30.
    EXPECT_EQ(sharing->mails[0].body, "<p>12</p>");
}

TEST_F(HistoryScreenTest, SharingInEachTimeFrameNamesIt) {
    logWorkout(at(2013, 12, 5), 30, 1, 1);
    user.setTrainingsPlanLevel(1);
    show();
    const std::pair<const char*, const char*> cases[] = {{"level", "CurrentLevelStats"},
                                                         {"month", "MonthlyStats"},
                                                         {"year", "YearlyStats"},
                                                         {"overall", "OverallStats"}};
    for (auto [key, name] : cases) {
        driver->tap(modeButton(key));
        // A null sender is enough to open the sheet on the phone profile used here.
        screen->shareButtonPressed(nullptr);
        ASSERT_TRUE(screen->sharePanel()) << key;
        EXPECT_EQ(screen->analyticsWhat(), name);
        (*screen->sharePanel()->blocks()[1].block)();
        EXPECT_EQ(events.back(), std::string("Share.") + name + ".Twitter.Openend");
        // Closes the sheet and lets its animation end, so that the next time frame is chosen with
        // the screen clear again.
        screen->sharePanel()->dismiss();
        loop().runFor(1);
    }
}

TEST_F(HistoryScreenTest, ASentMailIsCountedOnceTheComposerIsGone) {
    logWorkout(at(2013, 12, 5), 30);
    show();
    screen->shareButtonPressed(nullptr);
    // Result 2 is the one that counts as sent; 0 has to close the composer just the same but leave
    // no event.
    for (int result : {0, 2}) {
        auto composer = ui::ViewController::create();
        ASSERT_TRUE(screen->presentViewController(composer, false));
        events.clear();
        screen->mailComposeControllerDidFinishWithResultError(composer, result, nullptr);
        // The event must not be recorded in the callback itself. It follows once the dismissal has
        // finished, which the next line gives time for.
        EXPECT_TRUE(events.empty());
        loop().runFor(1);
        EXPECT_FALSE(screen->presentedViewController());
        const std::vector<std::string> expected =
            result == 2 ? std::vector<std::string>{"Share.MonthlyStats.Mail.Done"}
                        : std::vector<std::string>{};
        EXPECT_EQ(events, expected) << result;
    }
}

TEST_F(HistoryScreenTest, WithoutSharingTheIconsStopAtTheirEvent) {
    logWorkout(at(2013, 12, 5), 30);
    // Has to come before show(), which hands this pointer to the screen.
    sharing = nullptr;
    show();
    screen->shareButtonPressed(nullptr);
    for (auto& entry : screen->sharePanel()->blocks())
        (*entry.block)();
    // Choosing an entry records its opening event before the sharing object is needed, so the
    // three events appear even without one, and no Done event follows.
    EXPECT_EQ(events, (std::vector<std::string>{"Share.MonthlyStats.Facebook.Openend",
                                                "Share.MonthlyStats.Twitter.Openend",
                                                "Share.MonthlyStats.Mail.Openend"}));
}

} // namespace

namespace {

TEST_F(HistoryScreenTest, OnATabletAnOpenSheetClosesBeforeTheNextOpens) {
    // The profile is set before show() because the window takes its size from it; TearDown
    // restores the earlier one.
    device::Device::current().setProfile(device::DeviceProfile::tablet(1.0));
    logWorkout(at(2013, 12, 5), 30);
    show();
    auto share = screen->navigationItem()->rightBarButtonItem();
    screen->shareButtonPressed(share);
    loop().runFor(1);
    auto first = screen->sharePanel();
    ASSERT_TRUE(first);
    // Kept so that its visibility can still be asked for after the screen has moved on to another
    // sheet.
    auto popover = first->popoverController();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());

    screen->shareButtonPressed(share);
    loop().runFor(1);
    EXPECT_FALSE(popover->isPopoverVisible());
    // The second press makes a new sheet. Since first still holds the old one, the two pointers
    // cannot be equal through reused memory.
    ASSERT_NE(screen->sharePanel(), first);
    ASSERT_TRUE(screen->sharePanel()->popoverController());
    EXPECT_TRUE(screen->sharePanel()->popoverController()->isPopoverVisible());
    // The second popover is still open and would keep itself alive, while TearDown expects the
    // screen to be released.
    screen->sharePanel()->dismiss();
}

} // namespace
