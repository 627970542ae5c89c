// Buttons whose outside service is not set up on this device, in the launched application, in
// English and German: the login flow's ways in and its password reset (no web service of the
// accounts, then no social network), the new-badge screen's share buttons, the settings' shop
// row and the cross-promotion's rows and "Download" buttons each tell so in one alert, in the
// user's language, and send, show and open nothing; pictures of them.
#include "PlanScreensFixture.h"

#include "app/crosspromo/CrossPromoCell.h"
#include "app/crosspromo/CrossPromoViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SettingsViewController.h"
#include "core/Log.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/login/ZVLoginStartViewController.h"
#include "frameworks/me-area/login/ZVLoginViewController.h"
#include "frameworks/me-area/login/ZVUINavigationController.h"
#include "frameworks/me-area/login/widgets/ZVLargeButton.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/BadgeShareView.h"
#include "frameworks/me-area/me/ZVMeModule.h"
#include "sdk/ProgressHUD.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

namespace {

struct Language {
    const char* code;
    const char* locale;
    // What the alerts say: no web service of the accounts, no social network, no mail, no
    // microblog, no shop, no download pages.
    const char* account;
    const char* facebook;
    const char* mail;
    const char* twitter;
    const char* shop;
    const char* downloads;
};

const Language kEnglish{"en",
                        "en_US",
                        "The account service is not configured on this device.",
                        "Facebook is not configured on this device.",
                        "Mail is not configured on this device.",
                        "Twitter is not configured on this device.",
                        "The shop is not configured on this device.",
                        "Downloads are not configured on this device."};
const Language kGerman{"de",
                       "de_DE",
                       "Der Kontodienst ist auf diesem Gerät nicht eingerichtet.",
                       "Facebook ist auf diesem Gerät nicht eingerichtet.",
                       "E-Mail ist auf diesem Gerät nicht eingerichtet.",
                       "Twitter ist auf diesem Gerät nicht eingerichtet.",
                       "Der Shop ist auf diesem Gerät nicht eingerichtet.",
                       "Downloads sind auf diesem Gerät nicht eingerichtet."};

class UnconfiguredServicesTest : public PlanScreensTest, public testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        PlanScreensTest::SetUp();
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam().code});
        core::Locale::setCurrentIdentifier(std::string(GetParam().locale));
    }
    void TearDown() override {
        auto engine = ZVNetworkEngine::defaultEngine();
        engine->setServerDomain("");
        engine->setAppSecret("");
        PlanScreensTest::TearDown();
    }

    // Launches on a phone and stays on the login flow that comes first without an account.
    void launchToLoginFlow() {
        device::Device::current().setProfile(device::DeviceProfile::phone());
        ui::Image::setPreferredScale(2);
        ui::Image::clearCache();
        UI::setupDefaultUIFont();
        ASSERT_TRUE(device::Application::shared().finishLaunching());
        runFor(1.5);
        driver = std::make_unique<ui::AutomationDriver>(delegate->window());
        flow =
            std::dynamic_pointer_cast<ZVLoginModuleViewController>(delegate->window()->rootViewController());
        ASSERT_TRUE(flow);
    }

    void tap(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        ASSERT_TRUE(driver->tap(view)) << driver->dump();
        runFor(1);
    }

    // The one alert on the screen says the text (a picture of it when named), and goes.
    void expectTold(const std::string& text, const std::string& pictureName = {}) {
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert) << text;
        EXPECT_EQ(alert->message(), text);
        EXPECT_EQ(alert->numberOfButtons(), 1);
        if (!pictureName.empty()) picture(pictureName + "-" + GetParam().code);
        alert->dismissWithClickedButtonIndex(0, false);
        runFor(0.5);
        EXPECT_FALSE(ui::AlertView::visibleAlert()) << "one alert for one tap";
    }

    std::shared_ptr<ZVLoginModuleViewController> flow;
};

TEST_P(UnconfiguredServicesTest, everyButtonWithoutItsServiceSaysSo) {
    const Language& told = GetParam();
    launchToLoginFlow();
    auto start = flow->startViewController();

    // No web service of the accounts: neither way in can end in an account.
    tap(start->fbButton);
    expectTold(told.account, "unconfigured-login-facebook");
    tap(start->emailButton);
    expectTold(told.account);
    EXPECT_TRUE(flow->registerViewControllers().empty()) << "no steps that cannot end in an account";
    tap(start->lgButton);
    auto login = flow->loginViewController();
    ASSERT_TRUE(login);
    login->emailTextField->setText("anna@example.com");
    login->passwordTextField->setText("correct horse");
    {
        // The log names what is missing, by its keys.
        core::LogCapture log;
        tap(flow->nextButton);
        EXPECT_TRUE(log.contains("The account service is not set up on this device: no usable "
                                 "\"webservice.baseURL\" or \"webservice.host\", \"webservice.appSecret\""));
    }
    expectTold(told.account, "unconfigured-login-email");
    tap(login->facebookButton);
    expectTold(told.account);
    tap(login->forgotPasswordButton);
    expectTold(told.account);
    EXPECT_FALSE(flow->navController()->presentedViewController()) << "no reset that cannot go out";

    // A web service, but no social network: both of its buttons say so, and no login page
    // comes.
    auto engine = ZVNetworkEngine::defaultEngine();
    engine->setServerDomain("http://127.0.0.1:9/webapps/services");
    engine->setAppSecret("secret");
    tap(login->facebookButton);
    expectTold(told.facebook);
    tap(flow->previousButton);
    tap(start->fbButton);
    expectTold(told.facebook, "unconfigured-login-network");
    EXPECT_FALSE(sdk::ProgressHUD::shared().isVisible());
    EXPECT_EQ(delegate->window()->topViewController(), flow->navController()) << "no login page";
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::StartStage);

    // A new badge (a record of its own: the stores of the gamification outlive a test here),
    // shared without mail, microblog or social network.
    delegate->showMainView();
    runFor(0.5);
    auto badge = ZVDatabaseGamificationData::createTransientEntity();
    ASSERT_TRUE(badge);
    badge->setResourceId(9001);
    badge->setCategoryName(std::string("situps"));
    badge->setTitle(std::string("1000 Sit-Ups"));
    badge->setCurrentState(ZVDatabaseGamificationData::kStateAwarded);
    badge->setFulfilled(true);
    badge->setStateReachedAwarded(core::Date::now());
    delegate->meModuleDisplayNewBadgesViewControllerWithNewBadges(
        *delegate->meModule(), BadgeDetailViewController::loadFromNib(), {badge});
    // The award animation, after which the share panel comes up.
    runFor(16);
    auto overlay = delegate->badgeDetailViewController();
    ASSERT_TRUE(overlay);
    auto share = overlay->badgeShareView();
    ASSERT_TRUE(share);
    tap(share->mailButton());
    expectTold(told.mail);
    tap(share->twitterButton());
    expectTold(told.twitter);
    tap(share->facebookButton());
    expectTold(told.facebook, "unconfigured-new-badge");
    EXPECT_FALSE(overlay->presentedViewController()) << "no composer";
    for (const auto& button : {share->mailButton(), share->twitterButton(), share->facebookButton()})
        EXPECT_FALSE(button->isSelected());
    ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("close")));
    runFor(1.5);

    // The settings' shop row, and the cross-promotion behind "More Zelvor apps".
    auto home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
    ASSERT_TRUE(home);
    home->settingsButtonPressed(nullptr);
    runFor(1);
    auto settingsStack = std::dynamic_pointer_cast<ui::NavigationController>(
        delegate->tabBarController()->presentedViewController());
    ASSERT_TRUE(settingsStack);
    auto settings = std::dynamic_pointer_cast<SettingsViewController>(settingsStack->topViewController());
    ASSERT_TRUE(settings);
    auto table = settings->tableView();
    table->scrollToRowAtIndexPath({3, 2}, ui::TableViewScrollPosition::Middle, false);
    runFor(0.5);
    tap(table->cellForRowAtIndexPath({3, 2}));
    expectTold(told.shop, "unconfigured-shop");
    table->setContentOffset({0, table->contentSize().height - table->bounds().height()});
    runFor(0.5);
    tap(settings->moreAppsButton());
    auto promo =
        std::dynamic_pointer_cast<CrossPromoViewController>(settingsStack->presentedViewController());
    ASSERT_TRUE(promo);
    auto row =
        std::dynamic_pointer_cast<CrossPromoCell>(promo->crossPromoTable()->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(row);
    tap(row->downloadButton());
    expectTold(told.downloads, "unconfigured-download");
    tap(row->appNameLabel());
    expectTold(told.downloads);
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, UnconfiguredServicesTest, testing::Values(kEnglish, kGerman),
                         [](const testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.code);
                         });

} // namespace
