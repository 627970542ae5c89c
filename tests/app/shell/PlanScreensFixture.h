#pragma once
// The training-plan and reminder screens in a launched application: a fixed day in Berlin,
// American English, the current user's place in the plan set by the test, and the screen
// shown at the root of a navigation controller in the application's window.
#include "AppDelegateFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/database/TrainingsDayEntity.h"
#include "app/database/TrainingsPlanEntity.h"
#include "app/database/TrainingsSetEntity.h"
#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "common/DateUtils.h"
#include "core/Calendar.h"
#include "core/Locale.h"
#include "device/Device.h"
#include "frameworks/widgets/Styling/UI.h"
#include "store/Context.h"
#include "support/PictureFolder.h"
#include "ui/AutomationDriver.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class PlanScreensTest : public AppDelegateTest {
protected:
    void SetUp() override {
        AppDelegateTest::SetUp();
        core::Calendar::setDefaultTimeZoneId("Europe/Berlin");
        core::Locale::setCurrentIdentifier("en_US");
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        _profile = device::Device::current().profile();
        // Tuesday, 10 March 2026, 09:00 in Berlin.
        clock->set(
            DateUtils::dateWithYearMonthDayHourMinuteSecond(2026, 3, 10, 9, 0, 0).timeIntervalSince1970());
    }
    void TearDown() override {
        driver.reset();
        AppDelegateTest::TearDown();
        device::Device::current().setProfile(_profile);
        ui::Image::setPreferredScale(_profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        UI::setupDefaultUIFont();
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Calendar::setDefaultTimeZoneId(std::nullopt);
    }

    // Launches on the device (the window takes its screen size).
    void launchOn(const device::DeviceProfile& profile) {
        device::Device::current().setProfile(profile);
        ui::Image::setPreferredScale(profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        UI::setupDefaultUIFont();
        launch();
        db = delegate->database();
        driver = std::make_unique<ui::AutomationDriver>(delegate->window());
    }

    // A plan of the test's own, apart from the levels the package brings.
    static constexpr char kPlanName[] = "TestPlan";

    // One plan day: its rest days and its set targets.
    struct DaySpec {
        int rest = 1;
        std::vector<int> sets = {10, 12, 8};
    };
    void addLevel(int level, const std::vector<DaySpec>& days) {
        auto c = delegate->managedObjectContext();
        TrainingsPlanEntity plan(c->insert(TrainingsPlanEntity::kEntityName));
        plan.setName(std::string(kPlanName));
        plan.setLevel(level);
        int number = 0;
        for (const auto& spec : days) {
            TrainingsDayEntity day(c->insert(TrainingsDayEntity::kEntityName));
            day.setDay(++number);
            day.setPauseDaysAfter(spec.rest);
            int total = 0;
            for (int target : spec.sets) {
                TrainingsSetEntity set(c->insert(TrainingsSetEntity::kEntityName));
                set.setRepetitions(target);
                day.addSet(set);
                total += target;
            }
            day.setTotal(total);
            plan.addDay(day);
        }
        ASSERT_TRUE(db->save());
    }
    // Level 1: six days with rest days 1, 2, 1, 3, 1, 1 (day 2 has a set without a target);
    // level 2: five days; level 3: four days.
    void addPlan() {
        addLevel(1, {{1, {10, 12, 8}}, {2, {10, 12, 0, 8}}, {1, {12, 14, 10}}, {3}, {1}, {1}});
        addLevel(2, std::vector<DaySpec>(5, DaySpec{1, {15, 15}}));
        addLevel(3, std::vector<DaySpec>(4, DaySpec{2, {20, 20}}));
    }

    UserEntity user() { return FrameworkManager::sharedFrameworkManager()->currentUserEntity(); }
    std::shared_ptr<RizareSettings> settings() {
        return FrameworkManager::sharedFrameworkManager()->settings();
    }

    // The user's level, days done and next training in the test's plan, saved.
    void placeUser(int level, int done, std::optional<core::Date> next) {
        UserEntity u = user();
        u.setTrainingsPlan(std::string(kPlanName));
        u.setTrainingsPlanLevel(level);
        u.setLastCompletedTrainingsPlanDay(done);
        u.setNextTraining(next);
        ASSERT_TRUE(db->save());
    }

    // The screen as the root of a navigation controller in the window, appeared.
    void show(const std::shared_ptr<ui::ViewController>& screen) {
        nav = ui::NavigationController::create(screen);
        delegate->switchToViewController(nav);
        runFor(1);
    }

    static core::Date today(int hour, int minute = 0) {
        return DateUtils::dateWithYearMonthDayHourMinuteSecond(2026, 3, 10, hour, minute, 0);
    }

    // Writes a picture a person looks at (build/ui/<name>.png).
    void picture(const std::string& name) {
        const std::filesystem::path dir = testsupport::pictureFolder("ui");
        EXPECT_TRUE(driver->screenshot((dir / (name + ".png")).string(), 1.0));
    }

    std::shared_ptr<RizareDatabase> db;
    std::unique_ptr<ui::AutomationDriver> driver;
    std::shared_ptr<ui::NavigationController> nav;

private:
    device::DeviceProfile _profile;
};
