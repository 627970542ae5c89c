// Pictures of the training-plan, training-settings and reminder screens on a phone and a
// tablet (build/ui/*.png), for a person to look at; the checks keep the rows in the column
// the tablet centres them in.
#include "PlanScreensFixture.h"

#include "app/shell/ReminderSettingsViewController.h"
#include "app/shell/SettingsCellWithIcon.h"
#include "app/shell/TrainingSettingsViewController.h"
#include "app/shell/TrainingsPlanCell.h"
#include "app/shell/TrainingsPlanTableViewController.h"
#include "app/shell/TrainingsPlanViewController.h"
#include "ui/DatePicker.h"
#include "ui/ImageView.h"
#include "ui/TableView.h"

namespace {

// Renders the plan, training-settings and reminder screens once for each device and saves a
// picture of each. The device's name ends both the picture's file name and the test's name, and
// its profile decides which measurements are expected. One test walks through the screens in turn,
// so the plan, the user's place and the reminder settings made at its start serve all of them.
struct Device {
    const char* name;
    device::DeviceProfile profile;
};

class ScreenPicturesTest : public PlanScreensTest, public testing::WithParamInterface<Device> {};

TEST_P(ScreenPicturesTest, rendersEachScreen) {
    const Device& d = GetParam();
    bool tablet = d.profile.idiom == device::UserInterfaceIdiom::Pad;
    launchOn(d.profile);
    addPlan();
    // Two days done puts the user at the third day, which is row 2 because rows count from 0.
    placeUser(1, 2, today(18));
    // The reminder is on so that the last screen opens with its picker raised.
    settings()->setEnableTrainingReminder(true);
    settings()->setTrainingReminderTime(today(7, 30));
    settings()->saveToUserDefaults();

    auto plan = TrainingsPlanViewController::loadFromNib();
    show(plan);
    picture(std::string("TrainingsPlan-") + d.name);
    auto cell = plan->tableView()->cellForRowAtIndexPath({0, 2});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().x(), tablet ? 118 : 0);
    EXPECT_EQ(cell->frame().width(), tablet ? 532 : 320);
    EXPECT_EQ(cell->frame().height(), tablet ? 71 : 44);

    // The moving ribbon keeps to the right edge of the rows.
    auto fourth = plan->tableView()->cellForRowAtIndexPath({0, 3});
    ASSERT_TRUE(fourth);
    ASSERT_TRUE(driver->tap(fourth));
    std::shared_ptr<ui::View> ribbon;
    // The ribbon is found by its picture among the table's direct subviews, as the test has no
    // accessor for it.
    for (const auto& v : plan->tableView()->subviews())
        if (auto image = std::dynamic_pointer_cast<ui::ImageView>(v);
            image && image->image() == ui::Image::named("ribbon_black"))
            ribbon = image;
    ASSERT_TRUE(ribbon);
    // The right edge of the rows is x plus width: 118 + 532 = 650 on the tablet, 0 + 320 on the
    // phone.
    EXPECT_EQ(ribbon->frame().maxX(), tablet ? 650 : 320);
    EXPECT_EQ(ribbon->frame().midY(), plan->tableView()->rectForRowAtIndexPath({0, 3}).midY());
    runFor(0.5);
    // Tapping row 3, the fourth day, marks the three days before it as done.
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 3);

    // An empty screen becomes the root so that the training settings can be presented over it in a
    // navigation controller of their own.
    auto home = ui::ViewController::create();
    show(home);
    auto training = TrainingSettingsViewController::loadFromNib();
    home->presentViewController(ui::NavigationController::create(training), false);
    runFor(1);
    picture(std::string("TrainingSettings-") + d.name);
    auto reminderRow = std::dynamic_pointer_cast<SettingsCellWithIcon>(
        training->reminderSectionTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(reminderRow);
    EXPECT_EQ(reminderRow->frame().width(), tablet ? 532 : 320);

    auto reminder = ReminderSettingsViewController::loadFromNib();
    // Pushed on the presented controller's stack, not on the one at the window's root.
    training->navigationController()->pushViewController(reminder, false);
    runFor(1);
    picture(std::string("ReminderSettings-") + d.name);
    EXPECT_EQ(reminder->timePicker()->frame().maxY(), reminder->view()->bounds().height());
}

INSTANTIATE_TEST_SUITE_P(Devices, ScreenPicturesTest,
                         testing::Values(Device{"phone", device::DeviceProfile::phone()},
                                         Device{"tablet", device::DeviceProfile::tablet()}),
                         [](const testing::TestParamInfo<Device>& info) {
                             // Gives names such as rendersEachScreen/tablet.
                             return std::string(info.param.name);
                         });

} // namespace
