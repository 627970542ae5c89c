#pragma once
// The Me tab in a window of its own, against the loopback fake of the web service: the Me
// module on an engine and a gamification module of the test, the fake answering the
// gamification sync with the badge catalogue and serving its pictures, a device chosen by the
// test, American English, the application's style sheet. An automation driver works the
// screens; pictures of them go to build/ui.
#include "frameworks/me-area/libs/database/DatabaseFixture.h"
#include "frameworks/me-area/me/BadgeCatalogue.h"

#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/me/BadgeImageCache.h"
#include "frameworks/me-area/me/ZVMNavigationController.h"
#include "frameworks/me-area/me/ZVMeModule.h"
#include "frameworks/me-area/me/ZVMeViewController.h"
#include "frameworks/stylesheet/ZVDefaultStyleSheet.h"
#include "frameworks/stylesheet/ZVStyleSheetTools.h"
#include "frameworks/widgets/Styling/UI.h"

#include "common/ZVURLImageLoader.h"
#include "core/Config.h"
#include "core/Folders.h"
#include "core/Locale.h"
#include "core/UserDefaults.h"
#include "device/Device.h"
#include "net/Reachability.h"
#include "support/PictureFolder.h"
#include "ui/AutomationDriver.h"
#include "ui/Image.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class MeScreensTest : public DatabaseTest {
protected:
    static constexpr uint64_t kUserId = 4242;
    static constexpr char kEmail[] = "anna@example.com";
    static constexpr char kPassword[] = "correct horse";

    // What the Me module asks of the application shell.
    struct Shell : ZVMeModuleUIDelegate {
        std::vector<std::string> calls;
        std::shared_ptr<BadgeDetailViewController> newBadgesScreen;
        ZVMGamificationBadges newBadges;
        void meModuleDisplayLoginModuleViewController(
            ZVMeModule&, const std::shared_ptr<ZVLoginModuleViewController>&) override {
            calls.push_back("login");
        }
        void meModuleWillDisplaySettingsViewController(ZVMeModule&) override {
            calls.push_back("willSettings");
        }
        void meModuleSettingsButtonPressed(ZVMeModule&) override { calls.push_back("settings"); }
        void meModuleDisplayNewBadgesViewControllerWithNewBadges(
            ZVMeModule&, const std::shared_ptr<BadgeDetailViewController>& screen,
            const ZVMGamificationBadges& badges) override {
            calls.push_back("badges");
            newBadgesScreen = screen;
            newBadges = badges;
        }
    };

    void SetUp() override {
        DatabaseTest::SetUp();
        // The internet is reachable unless a test cuts it, whatever this machine's network.
        net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
        setUpAllStacks();
        _profile = device::Device::current().profile();
        core::Locale::setCurrentIdentifier(std::string("en_US"));
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        core::Config::shared().setValues({{"webPortalBaseUrl", "https://portal.example"}});

        fakews::Account account;
        account.globalId = kUserId;
        account.email = kEmail;
        account.password = kPassword;
        account.userData = {{"firstName", "Anna"}, {"lastName", "Berg"}};
        fake.addAccount(account);
        fake.start();
        records = fakews::addRecordCalls(fake);
        catalogue = badges::sitUpCatalogue();
        badges::servePictures(fake, catalogue);
        badges::answerSync(fake, *records, catalogue, badges::sitUpRecords(), kUserId);
        fake.logIn(kUserId);

        engine = ZVNetworkEngine::create();
        engine->setServerDomain(fake.serverDomain());
        engine->setAppKey(fake.options().appKey);
        engine->setAppSecret(fake.options().appSecret);
        engine->setAppVersion("1.0");
        gamification = ZVMGamificationModule::create();
        // Shared across the process: no pictures of an earlier test, and the shared module's
        // disk cache (the badge screen's loader) inside this test's data folder.
        UImageDictionary().removeAllImages();
        ZVMGamificationModule::defaultModule()->imageLoader()->setLocalImageBasePath(
            core::Folders::cachesDirectory() + "/gamification");
        std::optional<std::string> sheet = ZVStyleSheetTools::getFullFilePath("VorarStylesheet");
        ZVStyleSheet::setGlobalStyleSheet(std::make_shared<ZVDefaultStyleSheet>(sheet.value_or("")));
        useDevice(device::DeviceProfile::phone());
    }

    void TearDown() override {
        if (window) window->setHidden(true);
        driver.reset();
        window.reset();
        engine->cancelAllRequests();
        // Animations and loads still under way come to their end.
        loop().runFor(30);
        fake.stop();
        loop().runPending();
        module.reset();
        gamification.reset();
        ZVStyleSheet::setGlobalStyleSheet(nullptr);
        core::Config::shared().setValues({});
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Locale::setPreferredLanguages(std::nullopt);
        device::Device::current().setProfile(_profile);
        ui::Image::setPreferredScale(_profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        UI::setupDefaultUIFont();
        DatabaseTest::TearDown();
    }

    void useDevice(const device::DeviceProfile& profile) {
        device::Device::current().setProfile(profile);
        ui::Image::setPreferredScale(profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        UI::setupDefaultUIFont();
    }
    static bool isTablet() {
        return device::Device::current().userInterfaceIdiom() == device::UserInterfaceIdiom::Pad;
    }

    // The account's user as an earlier login stored it, made current for the next start.
    std::shared_ptr<ZVDatabaseUser> storeLoggedInUser() {
        auto user = ZVDatabaseUser::createEntity();
        user->setGlobalId(kUserId);
        user->setEmail(std::string(kEmail));
        user->setPassword(std::string(kPassword));
        user->setFirstname(std::string("Anna"));
        user->setLastname(std::string("Berg"));
        user->setBirthday(core::Date(481161600)); // 1 April 1985
        EXPECT_TRUE(user->save());
        core::UserDefaults::standard().setObjectForKey(core::Value(user->objectId()),
                                                       ZVMeModule::kCurrentUserDefaultsKey);
        auto networkUser = std::make_shared<ZVNetworkUser>();
        networkUser->setEmail(kEmail);
        networkUser->setPassword(kPassword);
        networkUser->setGlobalId(kUserId);
        engine->setUser(networkUser);
        return user;
    }

    // The application shell's launch set-up of the Me module.
    void startModule() {
        module = ZVMeModule::create(engine, gamification);
        module->setUiDelegate(shell);
        module->enableGamificationModule();
        loop().runPending();
    }

    // The Me tab in a window of the device's screen, shown.
    void showDashboard() {
        window = ui::Window::create();
        window->setRootViewController(module->meDashboardViewController());
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::AutomationDriver>(window);
        loop().runFor(0.1);
    }

    // A logged-in user's Me tab after its first appearance: synchronised, pictures loaded,
    // the records band in place.
    void showLoggedInMeTab() {
        storeLoggedInUser();
        startModule();
        showDashboard();
        loop().runFor(3);
    }

    std::shared_ptr<ZVMeViewController> meScreen() const {
        auto nav = module->meDashboardViewController();
        return nav ? std::dynamic_pointer_cast<ZVMeViewController>(nav->topViewController()) : nullptr;
    }

    size_t syncRequests() const { return fake.requestsTo("/users/gamification/sync").size(); }

    // Writes a picture a person looks at (build/ui/<name>.png).
    void picture(const std::string& name) {
        const std::filesystem::path dir = testsupport::pictureFolder("ui");
        EXPECT_TRUE(driver->screenshot((dir / (name + ".png")).string(), isTablet() ? 1.0 : 2.0));
    }

    fakews::FakeWebService fake;
    std::shared_ptr<fakews::RecordCalls> records;
    std::vector<badges::Badge> catalogue;
    std::shared_ptr<ZVNetworkEngine> engine;
    std::shared_ptr<ZVMGamificationModule> gamification;
    std::shared_ptr<ZVMeModule> module;
    std::shared_ptr<Shell> shell = std::make_shared<Shell>();
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::AutomationDriver> driver;

private:
    device::DeviceProfile _profile;
};
