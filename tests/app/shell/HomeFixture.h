#pragma once
// The launched application with its Workout home screen, driven through the window.
#include "AppDelegateFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/shell/LevelButtonViewController.h"
#include "app/shell/LevelViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/MessageViewController.h"
#include "app/shell/NextTrainingViewController.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "core/Locale.h"
#include "core/NotificationCenter.h"
#include "device/Device.h"
#include "device/MotionSource.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"
#include "store/Context.h"
#include "support/PictureFolder.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class HomeTest : public AppDelegateTest {
protected:
    void SetUp() override {
        AppDelegateTest::SetUp();
        device::Device::current().setProfile(profile());
        launchHome();
    }
    void TearDown() override {
        driver.reset();
        home.reset();
        AppDelegateTest::TearDown();
        device::Device::current().setProfile(device::DeviceProfile::phone());
    }
    // Launches on the Workout home screen.
    void launchHome() {
        launch();
        home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
        ASSERT_TRUE(home);
        driver = std::make_unique<ui::AutomationDriver>(delegate->window());
    }
    virtual device::DeviceProfile profile() const { return device::DeviceProfile::phone(); }

    // Another launch of the application over the same data folder; the earlier run's window
    // goes with it.
    void relaunch() {
        driver.reset();
        home.reset();
        delegate->window()->setHidden(true);
        newApplication();
        launchHome();
    }

    static UserEntity user() { return FrameworkManager::sharedFrameworkManager()->currentUserEntity(); }
    RizareDatabase& database() { return *delegate->database(); }

    std::shared_ptr<LevelViewController> chooser() const {
        return std::dynamic_pointer_cast<LevelViewController>(presented());
    }
    // What is presented over the window (the chooser, a workout).
    std::shared_ptr<ui::ViewController> presented() const {
        return delegate->tabBarController()->presentedViewController();
    }
    // Taps START TRAINING and lets the screens settle.
    void tapStartTraining() {
        ASSERT_TRUE(driver->tap(home->startTrainingButton()));
        runFor(1);
    }
    // Slides Stop & Save of the workout on the screen, as the person's swipe ends it.
    void slideStopAndSave() {
        auto screen = home->workoutController();
        ASSERT_TRUE(screen);
        core::NotificationCenter::defaultCenter().post(UnlockSliderDidUnlockNotification,
                                                       screen->unlockSliderView().get());
    }
    // Chooses a level in the shown chooser by tapping its button.
    void chooseLevel(int level) {
        auto shown = chooser();
        ASSERT_TRUE(shown);
        ASSERT_GE(shown->levelButtons().size(), static_cast<size_t>(level));
        ASSERT_TRUE(driver->tap(shown->levelButtons()[static_cast<size_t>(level - 1)]->button()));
        runFor(1);
    }
    // Puts the user at a day of a level in the store, as earlier trainings would have.
    void placeUser(int level, int lastCompletedDay) {
        auto u = user();
        u.setTrainingsPlanLevel(level);
        u.setLastCompletedTrainingsPlanDay(lastCompletedDay);
        ASSERT_TRUE(database().save());
        home->updateTrainingStats(false);
        runFor(1);
    }
    std::string nextTrainingText(std::shared_ptr<ui::Label> (NextTrainingViewController::*label)() const) {
        return ((*home->nextTrainingController()).*label)()->text();
    }
    bool messageShown() const {
        return !home->messageController()->view()->isHidden() &&
               home->nextTrainingController()->view()->isHidden();
    }

    static std::filesystem::path outputDir() { return testsupport::pictureFolder("ui/home"); }
    void screenshot(const std::string& name) {
        EXPECT_TRUE(driver->screenshot((outputDir() / (name + ".png")).string(), 2.0));
    }

    std::shared_ptr<MainViewController> home;
    std::unique_ptr<ui::AutomationDriver> driver;
};

// The home ready for one workout after another, as the sensors play them: the tutorial seen,
// level 1 before its first day, and each workout coming back to the home screen with no other
// screen in between. The motion feeds, the invitation nag and the orientation are given back.
class WorkoutsHomeTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        auto u = user();
        u.setTutorialShown(true);
        placeUser(1, 0);
        FrameworkManager::sharedFrameworkManager()->settings()->setEnableCrossPromoScreen(false);
    }
    void TearDown() override {
        device::MotionSource::useNone();
        core::UserDefaults::standard().removeObjectForKey("FacebookInviteNag");
        HomeTest::TearDown();
        device::Device::current().setInterfaceOrientation(device::kOrientationPortrait);
    }
};

// The home screen launched in the language and locale of the test's parameter (any struct with
// `language` and `locale`); both go back to the machine's afterwards.
template <typename Param>
class HomeTestInLanguage : public HomeTest, public ::testing::WithParamInterface<Param> {
protected:
    void SetUp() override {
        core::Locale::setCurrentIdentifier(std::string(this->GetParam().locale));
        core::Locale::setPreferredLanguages(std::vector<std::string>{this->GetParam().language});
        HomeTest::SetUp();
    }
    void TearDown() override {
        HomeTest::TearDown();
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Locale::setPreferredLanguages(std::nullopt);
    }
};
