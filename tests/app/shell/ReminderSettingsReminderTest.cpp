// The reminder settings: the switch and the time of day, stored at once, with the reminder
// notification scheduled, replaced and removed, and the time picker rising and falling.
#include "PlanScreensFixture.h"

#include "app/shell/ReminderSettingsViewController.h"
#include "app/shell/SettingsCellWithIcon.h"
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/Switch.h"
#include "ui/TableView.h"

namespace {

// Works the reminder screen through its switch and time picker and follows each change to three
// places: the live settings, the stored settings and the scheduled notifications. SetUp launches
// on a phone with the clock at Tuesday, 10 March and the next training on Thursday. A test first
// saves the settings it starts from and only then calls open(), since the screen takes its first
// state from them. The expected reminder combines the next training's day with the picker's hour
// and minute. The picker's position is checked as well, both at rest and on its way.
class ReminderSettingsTest : public PlanScreensTest {
protected:
    void SetUp() override {
        PlanScreensTest::SetUp();
        // The launch comes before placeUser(), which saves through the database that launchOn()
        // fetches.
        launchOn(device::DeviceProfile::phone());
        // The next training is on Thursday, 12 March.
        placeUser(1, 2, DateUtils::dateWithYearMonthDayHourMinuteSecond(2026, 3, 12, 10, 0, 0));
    }

    // Each call builds a new screen and replaces both screen and picker, so a test can open it a
    // second time to see what was kept.
    void open() {
        screen = ReminderSettingsViewController::loadFromNib();
        show(screen);
        picker = screen->timePicker();
        ASSERT_TRUE(picker);
    }
    std::shared_ptr<SettingsCellWithIcon> reminderRow() {
        return std::dynamic_pointer_cast<SettingsCellWithIcon>(
            screen->tableView()->cellForRowAtIndexPath({0, 0}));
    }
    double viewHeight() { return screen->view()->bounds().height(); }
    // The position as drawn at this moment, which lies between the two resting places while the
    // picker is moving.
    double pickerY() { return picker->presentationFrame().y(); }

    // The scheduled training reminders: their fire dates.
    static std::vector<core::Date> reminders() {
        std::vector<core::Date> dates;
        // Notifications without the training key or without a fire date are left out, so the lists
        // compared in the tests hold training reminders alone.
        for (const auto& n : device::Application::shared().scheduledLocalNotifications())
            if (n.userInfo.count(kNextTrainingReminderKey) && n.fireDate) dates.push_back(*n.fireDate);
        return dates;
    }
    static core::Date onThursday(int hour, int minute) {
        return DateUtils::dateWithYearMonthDayHourMinuteSecond(2026, 3, 12, hour, minute, 0);
    }
    // What the next start reads from the store.
    static std::shared_ptr<RizareSettings> stored() { return RizareSettings::create(); }

    std::shared_ptr<ReminderSettingsViewController> screen;
    std::shared_ptr<ui::DatePicker> picker;
};

TEST_F(ReminderSettingsTest, switchingOnStoresThePickersTimeAndSchedulesTheReminder) {
    settings()->setEnableTrainingReminder(false);
    // With no time stored, the 18:00 expected further down has to come from the picker itself.
    settings()->setTrainingReminderTime(std::nullopt);
    settings()->saveToUserDefaults();
    open();

    EXPECT_EQ(screen->navigationItem()->title(), "Training plan");
    EXPECT_EQ(screen->view()->backgroundColor(), ui::Color::rgb(1.0, 0.8, 0.0));
    EXPECT_EQ(screen->titleLabel()->text(), "Training day reminder");
    EXPECT_EQ(screen->titleLabel()->textColor(), ui::Color::rgb255(250, 250, 250));
    EXPECT_EQ(picker->datePickerMode(), ui::DatePickerMode::Time);
    EXPECT_EQ(picker->backgroundColor(), ui::Color::rgb255(213, 216, 220));
    ASSERT_TRUE(reminderRow());
    EXPECT_EQ(reminderRow()->leftLabel()->text(), "Reminder");
    EXPECT_TRUE(reminderRow()->rightLabel()->isHidden());
    EXPECT_EQ(reminderRow()->accessoryView(), screen->enableReminderSwitch());
    EXPECT_FALSE(screen->enableReminderSwitch()->isOn());
    // Off: the picker waits just below the visible area.
    EXPECT_EQ(pickerY(), viewHeight());
    EXPECT_TRUE(reminders().empty());

    ASSERT_TRUE(driver->tap(screen->enableReminderSwitch()));
    EXPECT_TRUE(settings()->enableTrainingReminder());
    ASSERT_TRUE(settings()->trainingReminderTime());
    EXPECT_EQ(DateUtils::hour(settings()->trainingReminderTime()), 18);
    EXPECT_EQ(DateUtils::minute(settings()->trainingReminderTime()), 0);
    // The training is at 10:00 on Thursday, but only its day counts; the hour is the picker's
    // 18:00.
    EXPECT_EQ(reminders(), std::vector<core::Date>{onThursday(18, 0)});
    EXPECT_TRUE(stored()->enableTrainingReminder());

    runFor(0.15);
    // After 0.15 s the picker is strictly between hidden (y equal to the view's height) and raised
    // (that height less its own).
    EXPECT_LT(pickerY(), viewHeight());
    EXPECT_GT(pickerY(), viewHeight() - picker->frame().height());
    runFor(0.2);
    // After 0.35 s in all it has come to rest with its bottom on the view's lower edge.
    EXPECT_EQ(pickerY(), viewHeight() - picker->frame().height());
}

TEST_F(ReminderSettingsTest, aNewTimeReplacesTheReminderAndSwitchingOffRemovesItKeepingTheTime) {
    settings()->setEnableTrainingReminder(true);
    settings()->setTrainingReminderTime(today(18));
    settings()->saveToUserDefaults();
    // Schedules the 18:00 reminder beforehand, so that there is one for the new time to replace.
    delegate->setNextTrainingReminder();
    open();
    EXPECT_TRUE(screen->enableReminderSwitch()->isOn());
    EXPECT_EQ(pickerY(), viewHeight() - picker->frame().height());

    picker->setDate(today(7, 30));
    // The event is sent by hand to stand for a person turning the picker; the screen reacts to it
    // by storing and rescheduling.
    picker->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
    // The whole list is compared, so an 18:00 reminder left beside the new one would fail here.
    EXPECT_EQ(reminders(), std::vector<core::Date>{onThursday(7, 30)});
    EXPECT_EQ(DateUtils::hour(stored()->trainingReminderTime()), 7);
    EXPECT_EQ(DateUtils::minute(stored()->trainingReminderTime()), 30);

    ASSERT_TRUE(driver->tap(screen->enableReminderSwitch()));
    EXPECT_TRUE(reminders().empty());
    EXPECT_FALSE(settings()->enableTrainingReminder());
    EXPECT_FALSE(stored()->enableTrainingReminder());
    // Switching off clears the choice and the notification but leaves 7:30 in the store.
    EXPECT_EQ(DateUtils::minute(stored()->trainingReminderTime()), 30);
    runFor(0.35);
    EXPECT_EQ(pickerY(), viewHeight());

    // Opened again, the picker shows the kept time, out of sight while the reminder is off.
    open();
    EXPECT_FALSE(screen->enableReminderSwitch()->isOn());
    EXPECT_EQ(DateUtils::hour(picker->date()), 7);
    EXPECT_EQ(DateUtils::minute(picker->date()), 30);
    EXPECT_EQ(pickerY(), viewHeight());
}

TEST_F(ReminderSettingsTest, onAtHalfPastSevenOpensWithThePickerAtTheBottomEdge) {
    settings()->setEnableTrainingReminder(true);
    // The date is in January on purpose of the comparison below: only its hour and minute reach
    // the picker.
    settings()->setTrainingReminderTime(
        DateUtils::dateWithYearMonthDayHourMinuteSecond(2026, 1, 5, 7, 30, 0));
    settings()->saveToUserDefaults();
    open();
    EXPECT_TRUE(screen->enableReminderSwitch()->isOn());
    EXPECT_EQ(DateUtils::hour(picker->date()), 7);
    EXPECT_EQ(DateUtils::minute(picker->date()), 30);
    EXPECT_EQ(pickerY(), viewHeight() - picker->frame().height());
    EXPECT_EQ(picker->frame().maxY(), screen->view()->bounds().maxY());

    // Selecting the row changes nothing.
    ASSERT_TRUE(driver->tap(reminderRow()->leftLabel()));
    EXPECT_TRUE(settings()->enableTrainingReminder());
    // The row does not stay selected after the tap.
    EXPECT_EQ(screen->tableView()->indexPathForSelectedRow(), std::nullopt);
}

// Without a next training the reminder cannot be scheduled; switching on still stores the
// choice.
TEST_F(ReminderSettingsTest, withoutANextTrainingNothingIsScheduled) {
    // Replaces the Thursday training from SetUp with none, leaving the reminder without a day to
    // fall on.
    placeUser(1, 6, std::nullopt);
    settings()->setEnableTrainingReminder(false);
    settings()->saveToUserDefaults();
    open();
    ASSERT_TRUE(driver->tap(screen->enableReminderSwitch()));
    EXPECT_TRUE(stored()->enableTrainingReminder());
    EXPECT_TRUE(reminders().empty());
}

} // namespace
