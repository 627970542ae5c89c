// The cross-promotion screen: the promoted applications and their store addresses, what a tap
// on a row records before it opens the store (and what the "Download" button does not), the
// close button's place, and pictures of the screen on a phone and a tablet in the five
// languages, with no text cut.
#include "app/crosspromo/CrossPromoCell.h"
#include "app/crosspromo/CrossPromoSectionHeaderView.h"
#include "app/crosspromo/CrossPromoViewController.h"
#include "common/FitnessApps.h"
#include "common/ZVAdXHandler.h"
#include "platform/core/TempDataRoot.h"
#include "sdk/Analytics.h"
#include "sdk/AttributionTracker.h"
#include "sdk/RewardsService.h"
#include "support/net/FakeHttpServer.h"

#include "core/Clock.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Locale.h"
#include "core/RunLoop.h"
#include "device/Application.h"
#include "device/Device.h"
#include "frameworks/widgets/Styling/UI.h"
#include "support/CutTexts.h"
#include "support/PictureFolder.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// Drives the real screen in a window and checks what it leaves behind in shared services. The
// fixture gives each test a manual clock, a known portal address and reset services, and open()
// presents the screen over a plain root view controller. Tests then tap through the driver or call
// the screen directly, let the main run loop run so transitions can end, and read the results from
// the analytics file, the application's opened addresses, the rewards log and a local HTTP
// collector. Because those services outlive a test, TearDown has to put back what SetUp and open()
// changed.
constexpr char kPortal[] = "https://portal.example";

// What the analytics file holds: the events by name, with their parameters.
std::vector<std::pair<std::string, core::Value>> analyticsEvents() {
    // Events keep the order of the file, so a caller can take back() as the newest one. A missing
    // file gives an empty list rather than a failure, and lines that do not parse or whose type is
    // not "event" are skipped.
    std::vector<std::pair<std::string, core::Value>> events;
    auto text = core::FileSystem::readFile(sdk::Analytics::filePath());
    if (!text) return events;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        auto record = core::Json::parse(line);
        if (record && (*record)["type"].stringOr("") == "event")
            events.push_back({(*record)["name"].stringOr(""), (*record)["parameters"]});
    }
    return events;
}

class CrossPromoScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousClock = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        core::setClock(clock);
        ui::View::setAnimationsEnabled(true);
        // Kept before open() installs a test device, so that TearDown can return to the device the
        // process started with.
        profile = device::Device::current().profile();
        core::Config::shared().setValues({{FitnessApps::kWebPortalBaseUrlKey, kPortal}});
        sdk::Analytics::shared().resetForTesting();
        sdk::RewardsService::shared().reset();
        device::Application::shared().resetForTesting();
    }
    void TearDown() override {
        // An alert lives on a window of its own: none may cover the next test's screen.
        while (auto alert = ui::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(0, false);
        // The driver was built on the window, so it goes first, then the window and the screen.
        // The run loop then runs while the manual clock is still installed, which lets leftover
        // work finish before the services are reset; the previous clock comes back last.
        driver.reset();
        window.reset();
        screen.reset();
        core::RunLoop::main().runFor(5);
        ZVAdXHandler::enableTracking(false);
        sdk::RewardsService::shared().reset();
        device::Application::shared().resetForTesting();
        device::Device::current().setProfile(profile);
        ui::Image::setPreferredScale(profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        core::Locale::setPreferredLanguages(std::nullopt);
        UI::setupDefaultUIFont();
        core::Config::shared().setValues({});
        core::setClock(previousClock);
    }

    // Presents the screen over a plain root in a window of the device's screen size.
    void open(bool showCloseIcon = true,
              const device::DeviceProfile& device = device::DeviceProfile::phone()) {
        // The device, image scale, image cache and default font are all set before the window
        // exists, so the screen is built entirely for this device. The scale is either 1 or 2: a
        // device scale of 3 would also give 2. Clearing the cache keeps images loaded for an
        // earlier device out of this one.
        device::Device::current().setProfile(device);
        ui::Image::setPreferredScale(device.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        UI::setupDefaultUIFont();
        window = ui::Window::create();
        root = ui::ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        screen =
            CrossPromoViewController::loadFromNibShowCloseIconCaller(showCloseIcon, "MainViewController");
        // A failed ASSERT returns from open() alone, and the calling test carries on without a new
        // driver.
        ASSERT_TRUE(root->presentViewController(screen, true));
        // Gives the animated presentation time to end before the driver is made and a test taps or
        // measures anything.
        core::RunLoop::main().runFor(1);
        driver = std::make_unique<ui::AutomationDriver>(window);
    }

    // Null when the table has no cell at that place or the cell is of another type, so check the
    // result before using it. Section 0 holds the flagship, section 1 its siblings.
    std::shared_ptr<CrossPromoCell> cell(int section, int row) {
        return std::dynamic_pointer_cast<CrossPromoCell>(
            screen->crossPromoTable()->cellForRowAtIndexPath({section, row}));
    }

    // Only checks that the PNG could be saved, at scale 1; the picture is not compared with a
    // reference.
    void picture(const std::string& name) {
        const std::filesystem::path dir = testsupport::pictureFolder("ui/crosspromo");
        EXPECT_TRUE(driver->screenshot((dir / (name + ".png")).string(), 1.0));
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    TempDataRoot dataRoot;
    std::shared_ptr<core::ManualClock> clock;
    std::shared_ptr<core::Clock> previousClock;
    device::DeviceProfile profile;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<CrossPromoViewController> screen;
    std::unique_ptr<ui::AutomationDriver> driver;
};

} // namespace

TEST_F(CrossPromoScreenTest, theFlagshipAndTheThreeSiblingsWithTheirStoreAddresses) {
    struct Case {
        const char* name;
        device::DeviceProfile device;
        double rowHeight, headerHeight;
        const char* pushUpsName;
    };
    const Case cases[] = {
        {"phone", device::DeviceProfile::phone(), 57, 50, "Zelvor\nPush-Ups PRO"},
        {"tablet", device::DeviceProfile::tablet(), 76, 120, "Zelvor Push-Ups PRO"},
    };
    // Both devices share one fixture, so each pass must close its screen and clear its events
    // before the next open().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(true, c.device);
        auto table = screen->crossPromoTable();
        ASSERT_TRUE(table);
        ASSERT_EQ(table->numberOfSections(), 2);
        EXPECT_EQ(table->numberOfRowsInSection(0), 1);
        EXPECT_EQ(table->numberOfRowsInSection(1), 3);
        EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({1, 0}).height(), c.rowHeight);
        EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(1).height(), c.headerHeight);

        struct Row {
            int section, row;
            std::string url, image, adX, app;
            bool separator;
        };
        // The same query is expected on both devices, so utm_medium stays "iphone" on the tablet
        // too.
        const std::string query =
            "/pro?utm_source=situps_pro&utm_medium=iphone&utm_campaign=cross_promo_screen";
        // Each row carries separate identifiers that need not match: the push-ups row has
        // "rizares" in its path, "PushUpsPro" for attribution and "pushups_pro" for analytics.
        const Row rows[] = {
            {0, 0, kPortal + std::string("/apps/zelvor") + query, "crosspromo_icon_zelvor", "ZelvorPro",
             "zelvor_pro", false},
            {1, 0, kPortal + std::string("/apps/rizares") + query, "crosspromo_icon_pushups", "PushUpsPro",
             "pushups_pro", true},
            {1, 1, kPortal + std::string("/apps/squats") + query, "crosspromo_icon_squats", "SquatsPro",
             "squats_pro", true},
            {1, 2, kPortal + std::string("/apps/pullups") + query, "crosspromo_icon_pullups", "PullUpsPro",
             "pullups_pro", false},
        };
        for (const Row& r : rows) {
            auto row = cell(r.section, r.row);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->appUrl(), r.url);
            EXPECT_EQ(row->appImageName(), r.image);
            EXPECT_TRUE(row->appIcon()->image());
            EXPECT_EQ(row->adXAppName(), r.adX);
            EXPECT_EQ(row->analyticsParameters(), (core::Dictionary{{"app", r.app}}));
            EXPECT_EQ(row->downloadButton()->titleForState(ui::ControlState::Normal), "Download");
            EXPECT_EQ(row->downloadButton()->titleForState(ui::ControlState::Highlighted), "Download");
            // The last row of each section has no line under it.
            EXPECT_EQ(!row->separator()->isHidden(), r.separator);
        }
        EXPECT_EQ(cell(1, 0)->appNameLabel()->text(), c.pushUpsName);
        auto header = std::dynamic_pointer_cast<CrossPromoSectionHeaderView>(table->headerViewForSection(1));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->titleLabel()->text(), "Collect our fitness apps");
        // Opening the screen is counted once, without parameters.
        auto events = analyticsEvents();
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](auto& e) { return e.first == "CrossPromo.Opened"; }),
                  1);
        screen->closeButtonPressed(nullptr);
        core::RunLoop::main().runFor(1);
        EXPECT_FALSE(root->presentedViewController());
        // Without removing the file, the phone's opening event would still be there in the tablet
        // pass, and the count would be 2 instead of 1.
        sdk::Analytics::shared().resetForTesting();
        core::FileSystem::removeItem(sdk::Analytics::filePath());
    }
}

TEST_F(CrossPromoScreenTest, aTapOnARowRecordsTheClickThenOpensTheStore) {
    fakehttp::FakeHttpServer collector;
    collector.route("POST", "/collect", fakehttp::Reply::json(200, "{}"));
    // The collector's address is in the configuration before tracking is enabled, so events go to
    // the local server.
    core::Config::shared().setValue(sdk::AttributionTracker::kCollectorConfigKey, collector.url("/collect"));
    ZVAdXHandler::enableTracking(true);
    auto attribution = ZVAdXHandler::defaultHandler();
    ASSERT_TRUE(attribution);
    open();

    auto squats = cell(1, 1);
    ASSERT_TRUE(squats);
    // On the row's name, away from its button.
    ASSERT_TRUE(driver->tap(squats->appNameLabel()));
    core::RunLoop::main().runFor(1);
    // Flushed before the collector is read, so that a click still waiting to be sent is not taken
    // for a missing one.
    attribution->tracker()->flush();

    EXPECT_EQ(device::Application::shared().openedURLs(), std::vector<std::string>{squats->appUrl()});
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(), std::vector<std::string>{"download_crosspromo"});
    auto events = analyticsEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().first, "CrossPromo.Clicked");
    EXPECT_EQ(events.back().second, core::Value(core::Dictionary{{"app", "squats_pro"}}));
    auto requests = collector.requests();
    // One request in all, and it is the click: opening the screen was recorded in analytics but
    // sent nothing to the collector.
    ASSERT_EQ(requests.size(), 1u);
    auto body = core::Json::parse(requests[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["event"].stringOr(""), "CrossPromo.Clicked");
    EXPECT_EQ((*body)["data"].stringOr(""), "SquatsPro");
    EXPECT_FALSE(screen->crossPromoTable()->indexPathForSelectedRow());

    // The button opens the store and records nothing.
    const size_t eventsBefore = analyticsEvents().size();
    auto pullUps = cell(1, 2);
    ASSERT_TRUE(driver->tap(pullUps->downloadButton()));
    core::RunLoop::main().runFor(1);
    // Flushing again gives the unchanged request count its meaning: an event merely waiting in the
    // tracker would otherwise go unnoticed.
    attribution->tracker()->flush();
    EXPECT_EQ(device::Application::shared().openedURLs(),
              (std::vector<std::string>{squats->appUrl(), pullUps->appUrl()}));
    EXPECT_EQ(analyticsEvents().size(), eventsBefore);
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions().size(), 1u);
    EXPECT_EQ(collector.requestCount(), 1u);
}

TEST_F(CrossPromoScreenTest, onlyWebAddressesAreOpened) {
    // A portal that is no web address (a mistake or a tampered configuration) opens nothing,
    // and the row and its button say that downloads are not set up; the click is still
    // counted.
    core::Config::shared().setValue(FitnessApps::kWebPortalBaseUrlKey, "file:///etc");
    open();
    auto flagship = cell(0, 0);
    ASSERT_TRUE(flagship);
    // rfind() with position 0 can match only at the very start, so a result of 0 means the address
    // begins with this text.
    EXPECT_EQ(flagship->appUrl().rfind("file:///etc/apps/zelvor/pro", 0), 0u);
    // The label's tap goes through row selection and the button's through its own action, so both
    // ways to the store are covered.
    const std::vector<std::shared_ptr<ui::View>> controls = {flagship->appNameLabel(),
                                                             flagship->downloadButton()};
    for (const auto& control : controls) {
        ASSERT_TRUE(driver->tap(control));
        core::RunLoop::main().runFor(1);
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "Downloads are not configured on this device.");
        // Dismissed before the next tap, so that the alert found in the second pass is a new one
        // and does not cover the button.
        alert->dismissWithClickedButtonIndex(0, false);
    }
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());
    // Two taps but one logged action: the row's tap counts even though nothing opened, the
    // button's does not.
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(), std::vector<std::string>{"download_crosspromo"});
}

TEST_F(CrossPromoScreenTest, theCloseButtonIsOutOfSightWithoutTheCloseIcon) {
    open(false);
    EXPECT_DOUBLE_EQ(screen->closeButtonTopSpace(), -40);
    EXPECT_LE(screen->closeButton()->frame().maxY(), 0);
    // Called directly because a button above the top edge cannot be tapped; the screen must be
    // gone before open() runs again.
    screen->closeButtonPressed(nullptr);
    core::RunLoop::main().runFor(1);

    open(true);
    EXPECT_DOUBLE_EQ(screen->closeButtonTopSpace(), 15);
    EXPECT_DOUBLE_EQ(screen->closeButton()->frame().y(), 15);
    ASSERT_TRUE(driver->tap(screen->closeButton()));
    core::RunLoop::main().runFor(1);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(CrossPromoScreenTest, pictures) {
    struct Case {
        const char* name;
        device::DeviceProfile device;
        const char* language;
    };
    const Case cases[] = {
        {"crosspromo-phone", device::DeviceProfile::phone(), "en"},
        {"crosspromo-tablet", device::DeviceProfile::tablet(), "en"},
        {"crosspromo-phone-de", device::DeviceProfile::phone(), "de"},
        {"crosspromo-tablet-de", device::DeviceProfile::tablet(), "de"},
        {"crosspromo-tablet-es", device::DeviceProfile::tablet(), "es"},
        {"crosspromo-tablet-it", device::DeviceProfile::tablet(), "it"},
        {"crosspromo-tablet-fr", device::DeviceProfile::tablet(), "fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before open() so that the screen's texts are created in this language; TearDown
        // removes the preference.
        core::Locale::setPreferredLanguages(std::vector<std::string>{c.language});
        open(true, c.device);
        // The rows have room for every text in full, the tablet's larger "Download" included.
        EXPECT_EQ(testsupport::cutTexts(*window), std::vector<std::string>{});
        // The check for cut texts does not stop the test, so a language that fails it still gets
        // its picture.
        picture(c.name);
        screen->closeButtonPressed(nullptr);
        core::RunLoop::main().runFor(1);
    }
}
