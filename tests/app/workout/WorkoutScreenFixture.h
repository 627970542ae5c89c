#pragma once
// A headless phone (or tablet) with the application's package, a fresh store with the
// anonymous user current, the shared motion module fed by synthetic sit-up traces, and the
// phrases and sounds of the run recorded. The workout screen is presented the way the Workout
// home presents it: as the root of a navigation controller, over a plain home screen.
#include "app/database/DatabaseFixture.h"
#include "app/framework/FrameworkManager.h"
#include "app/motion/ZVRizareModule.h"
#include "app/settings/RizareSettings.h"
#include "app/workout/WorkoutViewController.h"
#include "core/Bundle.h"
#include "core/NotificationCenter.h"
#include "core/Value.h"
#include "device/AudioOutput.h"
#include "device/Device.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/module-framework/VoiceFeedbackNotifications.h"
#include "frameworks/widgets/Styling/UI.h"
#include "net/Reachability.h"
#include "ui/Appearance.h"
#include "ui/AutomationDriver.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Renderer.h"
#include "ui/Screen.h"
#include "ui/StatusBar.h"
#include "ui/View.h"
#include "ui/ViewDump.h"
#include "ui/Window.h"

#include "core/DispatchQueue.h"
#include "support/PictureFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace workout_test {

class WorkoutScreenTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The internet is reachable unless a test cuts it, whatever this machine's network.
        net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
        // The store was made; from here on the package is the built one (images, sounds).
        core::Bundle::setMainBundlePath("");
        _profile = device::Device::current().profile();
        useDevice(device::DeviceProfile::phone(2));
        ui::View::setAnimationsEnabled(true);
        // The bars as the application dresses them at launch.
        ui::Appearance::of<ui::NavigationBar>().setBarTintColor(ui::Color(0.145, 0.145, 0.161, 1.0));
        ui::Appearance::of<ui::NavigationBar>().setTintColor(ui::Color(1.0, 212 / 255.0, 0.0, 1.0));
        ui::TextAttributes title;
        title.textColor = ui::Color::whiteColor();
        title.font = ui::Font::named(DefaultUIFontName, 28);
        ui::Appearance::of<ui::NavigationBar>().setTitleTextAttributes(title);

        static bool created = false;
        if (!created) {
            created = true;
            // The switch fetch made one second after creation goes to the unconfigured shared
            // engine; its refusal is delivered off the main loop.
            ZVNetworkEngine::defaultEngine()->setCallback_queue(
                core::DispatchQueue::createSerial("test.workout.switches"));
            FrameworkManager::sharedFrameworkManager();
            loop().runFor(1.0);
        }
        manager = FrameworkManager::sharedFrameworkManager();
        manager->setDatabaseProvider([this] { return db; });
        manager->setup();
        manager->settings()->setVfbEnabled(true);

        device::AudioOutput::clearPlayedClips();
        _phrases = core::NotificationCenter::defaultCenter().addObserver(
            kNotifyVoiceFeedbackTextWithObject, nullptr, [this](const core::Notification& n) {
                auto it = n.userInfo.find(core::kUserObjectKey);
                if (it != n.userInfo.end() && it->second.asString())
                    phrases.push_back(*it->second.asString());
            });
        lieStill();
    }

    void TearDown() override {
        if (window) {
            if (home && home->presentedViewController()) home->dismissViewControllerAnimated(false);
            window->setHidden(true);
        }
        screen.reset();
        home.reset();
        window.reset();
        ZVRizareModule::sharedZVRizareModule()->endGeneratingMotionDetectionNotifications(3);
        ZVRizareModule::sharedZVRizareModule()->suppressMotionDetection(false);
        device::MotionSource::useNone();
        ui::Window::setSupportedOrientationsHandler(nullptr);
        // Sounds, phrases and animations end on the test's clock.
        loop().runFor(60);
        _phrases.reset();
        manager->setDatabaseProvider(nullptr);
        device::Device::current().setProfile(_profile);
        ui::Image::clearCache();
        ui::Appearance::reset();
        ui::StatusBar::reset();
        DatabaseTest::TearDown();
    }

    static void runFor(double seconds) { loop().runFor(seconds); }
    static void useDevice(const device::DeviceProfile& profile) {
        device::Device::current().setProfile(profile);
        ui::Image::setPreferredScale(profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        UI::setupDefaultUIFont();
    }

    // The personal record the store holds for the current user.
    void storeRecord(int best) { logAt(manager->currentUserEntity(), at(2025, 12, 1), {}, {{best, best}}); }

    // A plan day of one level with its (target, pause) sets.
    TrainingsDayEntity planDay(std::vector<std::pair<int, int>> sets) {
        DaySpec day;
        day.sets = std::move(sets);
        auto plan = addLevel(1, {day});
        return plan.days().front();
    }

    // Presents the screen as the Workout home does, in the window of the current device.
    void present(std::shared_ptr<WorkoutViewController> workoutScreen) {
        screen = std::move(workoutScreen);
        // Every window starts upright, whatever the one before turned to.
        ui::Screen::setInterfaceOrientation(1);
        device::Device::current().setInterfaceOrientation(1);
        ui::StatusBar::reset();
        ui::Size size = ui::Screen::portraitSize();
        window = ui::Window::create({0, 0, size.width, size.height});
        home = ui::ViewController::create();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        // As the application answers while a workout screen that prefers landscape is shown.
        std::weak_ptr<WorkoutViewController> weak = screen;
        ui::Window::setSupportedOrientationsHandler([weak](const ui::Window&) -> unsigned {
            auto s = weak.lock();
            int preferred = s ? s->preferredInterfaceOrientationForPresentation() : 1;
            return preferred == 3 || preferred == 4 ? 24u : 6u;
        });
        screen->setDidDismissBlock([this] { ++dismissals; });
        auto navigation = ui::NavigationController::create(screen);
        navigation->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
        home->presentViewController(navigation, true);
        loop().runFor(0.5);
    }

    // The phone lies still on the chest.
    static void lieStill() {
        device::SitUpParameters p;
        p.count = 0;
        p.leadIn = 600;
        device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(p)));
    }
    // Sit-ups from now: a second of lying still, then one every 2.5 s; the phone lies still
    // afterwards.
    static double sitUps(int count) {
        device::SitUpParameters p;
        p.count = count;
        p.leadIn = 1.0;
        p.period = 2.0;
        p.rest = 0.5;
        auto trace = std::make_shared<const device::Trace>(device::makeSitUpTrace(p));
        device::MotionSource::useTrace(trace);
        return trace->duration();
    }

    // Turns the loop in small steps until the condition holds (false after the timeout).
    static bool runUntil(const std::function<bool()>& condition, double timeout) {
        for (double t = 0; t < timeout; t += 0.05) {
            if (condition()) return true;
            loop().runFor(0.05);
        }
        return condition();
    }

    std::vector<std::string> playedSounds() const {
        std::vector<std::string> names;
        for (const auto& clip : device::AudioOutput::playedClips())
            names.push_back(std::filesystem::path(clip.path).filename().string());
        return names;
    }
    int timesPlayed(const std::string& name) const {
        int n = 0;
        for (const auto& s : playedSounds())
            n += s == name;
        return n;
    }

    // PNGs of the screens go to the build folder for a person to look at.
    static std::filesystem::path outputDir() { return testsupport::pictureFolder("ui/workout"); }
    void writePNG(const std::string& name) {
        ASSERT_TRUE(ui::Renderer::writePNG(*window, 2.0, (outputDir() / (name + ".png")).string()));
    }

    // Golden text dumps live beside these tests; RIZARE_UPDATE_GOLDENS=1 rewrites them.
    static void expectGolden(const std::string& name, const std::string& actual) {
        const char* src = std::getenv("RIZARE_SOURCE_DIR");
        ASSERT_TRUE(src);
        std::string path = std::string(src) + "/tests/app/workout/golden/" + name;
        const char* update = std::getenv("RIZARE_UPDATE_GOLDENS");
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path, std::ios::trunc) << actual;
            return;
        }
        std::ifstream in(path);
        ASSERT_TRUE(in) << "missing golden " << path << " (run tools/update-goldens.sh -L workout)";
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(expected.str(), actual) << "golden " << name << " differs";
    }

    std::shared_ptr<FrameworkManager> manager;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> home;
    std::shared_ptr<WorkoutViewController> screen;
    std::vector<std::string> phrases;
    int dismissals = 0;

private:
    core::Observation _phrases;
    device::DeviceProfile _profile;
};

} // namespace workout_test
