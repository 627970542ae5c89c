// The settings with every row, the reminder page, the session summary and the outcomes of a
// workout (the home screen's messages, the reminder question), on every device in every
// language: every text fits as the fixture checks it.
#include "TextFitFixture.h"

#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/MainViewController.h"
#include "app/shell/MessageViewController.h"
#include "app/shell/ReminderSettingsViewController.h"
#include "app/shell/SettingsViewController.h"
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/SessionSummaryViewController.h"
#include "common/ZVLocalization.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"
#include "store/Context.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

namespace {

class TextFitSettingsTest : public textfit::TextFitTest {
protected:
    void TearDown() override {
        auto settings = FrameworkManager::sharedFrameworkManager()->settings();
        settings->setEnableTrainingReminder(false);
        settings->setTrainingReminderTime(std::nullopt);
        textfit::TextFitTest::TearDown();
    }
    std::shared_ptr<ui::NavigationController> settingsStack() const {
        return std::dynamic_pointer_cast<ui::NavigationController>(presented());
    }
    // The table from its top to its bottom, each part of it as it shows; a picture of its end.
    void expectTableFits(ui::TableView& table, const std::string& where) {
        for (double offset = 0;; offset += table.bounds().height() / 2) {
            const double bottom = std::max(0.0, table.contentSize().height - table.bounds().height());
            table.setContentOffset({0, std::min(offset, bottom)});
            runFor(0.3);
            expectFits(*delegate->window(), where);
            if (offset >= bottom) {
                picture(where + "-end");
                break;
            }
        }
        table.setContentOffset({0, 0});
        runFor(0.3);
    }
    // The alert on the screen: its window, with every text on it.
    void expectAlertFits(const std::string& where) {
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert) << where;
        auto button = alert->buttonAtIndex(0);
        ASSERT_TRUE(button && button->window()) << where;
        expectFits(*button->window(), where, false);
    }
    std::shared_ptr<RizareWorkout> workoutOf(const std::vector<int>& counts) {
        auto workout = RizareWorkout::create(3);
        for (int count : counts) {
            auto set = RizareSet::freeTrainingSetForWorkout(workout);
            workout->addSet(set);
            for (int i = 0; i < count; ++i)
                set->countRepetition();
        }
        return workout;
    }
};

TEST_P(TextFitSettingsTest, theSettingsAndTheReminderPage) {
    // A logged-in user with a long name, the reminder on: every row shows its longest text.
    auto account = UserEntity(delegate->managedObjectContext()->insert(UserEntity::kEntityName));
    account.setUserId(7);
    account.setFirstname(std::string("J\u00fcrgen"));
    account.setLastname(std::string("M\u00fcller-L\u00fcdenscheidt"));
    FrameworkManager::sharedFrameworkManager()->setCurrentUserEntity(account);
    auto settings = FrameworkManager::sharedFrameworkManager()->settings();
    settings->setEnableTrainingReminder(true);
    settings->setTrainingReminderTime(core::Date::now());
    home->settingsButtonPressed(nullptr);
    runFor(1);
    auto stack = settingsStack();
    ASSERT_TRUE(stack);
    auto screen = std::dynamic_pointer_cast<SettingsViewController>(stack->topViewController());
    ASSERT_TRUE(screen);
    picture("settings");
    expectTableFits(*screen->tableView(), "settings");

    screen->showReminderSettings();
    runFor(1);
    auto reminder = std::dynamic_pointer_cast<ReminderSettingsViewController>(stack->topViewController());
    ASSERT_TRUE(reminder);
    expectFits(*delegate->window(), "reminder page");
    picture("reminder");
    // And with the reminder off, the picker below the screen.
    settings->setEnableTrainingReminder(false);
    reminder->viewWillAppear(false);
    runFor(1);
    expectFits(*delegate->window(), "reminder page, off");
}

TEST_P(TextFitSettingsTest, theSummaryWithAndWithoutARecord) {
    for (bool record : {true, false}) {
        const std::string where = record ? "summary, new record" : "summary";
        if (!record) {
            // A stored record that the workout does not beat.
            auto stored = workoutOf({40});
            ASSERT_TRUE(database().logWorkoutForUserAndTrainingsDay(stored, user(), TrainingsDayEntity()));
        }
        auto summary = SessionSummaryViewController::loadFromNib();
        summary->setSession(workoutOf({21, 17, 12}));
        delegate->tabBarController()->presentViewController(summary, false);
        runFor(3);
        expectFits(*delegate->window(), where);
        picture(record ? "summary-record" : "summary");
        delegate->tabBarController()->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

TEST_P(TextFitSettingsTest, theOutcomesOfAWorkout) {
    // The messages of the home screen after a workout: a missed day, a new record, and the
    // praise with each motivation the voice may have spoken.
    struct Message {
        std::string title, text;
    };
    std::vector<Message> messages = {{localized("YOU DIDN'T QUITE MAKE IT!", "message box title"),
                                      localized("Press 'Start Training' to retry. You can do it!",
                                                "message displayed on missed training target")},
                                     {localized("CONGRATULATIONS!", "congratulations!"),
                                      localized("You\u2018ve set a new record!", "new record acchieved")}};
    for (const char* motivation :
         {"We get your body in shape!", "Tough times don\u2019t last. Tough people do.",
          "That which does not kill me makes me stronger",
          "The greatest oak was once a little nut who held its ground",
          "Quitters never win and winners never quit", "Pain is temporary, pride is forever."})
        messages.push_back({localized("WELL DONE!", "well done!"), localized(motivation, "")});
    for (const auto& message : messages) {
        home->showMessageWithTitleCompletion(message.text, message.title, nullptr);
        runFor(1);
        expectFits(*home->messageController()->view(), "message " + message.title + " | " + message.text);
        if (&message == &messages.front()) picture("outcome-message");
        runFor(3);
    }
    // Under the messages, the buttons' captions stand nearly as large as they are set: a long
    // one takes a second line rather than shrinking far below its neighbour's.
    for (const auto& button : {home->startTrainingButton(), home->startWorkoutButton()}) {
        ASSERT_TRUE(button);
        const auto& caption = *button->captionLabel();
        EXPECT_GE(caption.actualFontSize(), caption.font().pointSize() * 0.75) << caption.text();
    }

    // The reminder question after the first day of a level, and what follows "No".
    home->askForTrainingReminder();
    runFor(1);
    expectAlertFits("reminder question");
    picture("outcome-reminder-question");
    auto question = ui::AlertView::visibleAlert();
    ASSERT_TRUE(question);
    ASSERT_TRUE(driver->tap(question->buttonAtIndex(question->cancelButtonIndex())));
    runFor(1);
    expectAlertFits("reminder information");
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFitSettingsTest, ::testing::ValuesIn(textfit::cases()),
                         textfit::caseName);

} // namespace
