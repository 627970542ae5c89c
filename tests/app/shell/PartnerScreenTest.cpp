// The partner link screen as the application shows it: its three states on a phone and a
// tablet, in English and German, and its button without an account.
#include "HomeFixture.h"

#include "app/partner/MyFitnessPalHandler.h"
#include "app/partner/MyFitnessPalViewController.h"
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"

#include "core/Locale.h"
#include "frameworks/widgets/Styling/UI.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace {

class PartnerScreenTest : public HomeTest {
protected:
    void TearDown() override {
        HomeTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        UI::setupDefaultUIFont();
        ui::Image::clearCache();
    }
    std::shared_ptr<MyFitnessPalViewController> show() {
        delegate->showMyFitnessPalConnectScreen();
        runFor(1);
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->window()->rootViewController()->presentedViewController());
        return navigation
                   ? std::dynamic_pointer_cast<MyFitnessPalViewController>(navigation->topViewController())
                   : nullptr;
    }
};

TEST_F(PartnerScreenTest, withoutAnAccountTheButtonLogsInAndAsksNothing) {
    auto screen = show();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewState(), MyFitnessPalViewController::NotLoggedIn);
    EXPECT_EQ(screen->titleLabel()->text(), "Not logged in with zelvor");
    EXPECT_EQ(screen->connectButton()->titleForState(ui::ControlState::Normal), "Login");
    int requests = 0;
    auto a = core::NotificationCenter::defaultCenter().addObserver(
        MyFitnessPalRequestConnectNotification, nullptr, [&](const core::Notification&) { ++requests; });
    auto b = core::NotificationCenter::defaultCenter().addObserver(
        MyFitnessPalRequestDisconnectNotification, nullptr, [&](const core::Notification&) { ++requests; });
    ASSERT_TRUE(driver->tap(screen->connectButton()));
    runFor(1);
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<ZVLoginModuleViewController>(delegate->window()->rootViewController()));
    // The button and the indicator follow the description, however long it is.
    for (int state : {0, 1, 2}) {
        screen->switchToViewState(state);
        const ui::Rect description = screen->descriptionLabel()->frame();
        EXPECT_DOUBLE_EQ(screen->connectButton()->frame().origin.y,
                         description.origin.y + description.size.height + 20);
        EXPECT_DOUBLE_EQ(screen->activityIndicator()->frame().origin.y,
                         screen->connectButton()->frame().origin.y +
                             screen->connectButton()->frame().size.height + 10);
    }
}

struct Picture {
    const char* name;
    device::DeviceProfile device;
    const char* language;
};

class PartnerScreenPictureTest : public PartnerScreenTest, public ::testing::WithParamInterface<Picture> {
protected:
    device::DeviceProfile profile() const override { return GetParam().device; }
    void SetUp() override {
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam().language});
        UI::setupDefaultUIFont();
        PartnerScreenTest::SetUp();
    }
};

TEST_P(PartnerScreenPictureTest, eachState) {
    auto screen = show();
    ASSERT_TRUE(screen);
    for (int state : {0, 1, 2}) {
        screen->switchToViewState(state);
        runFor(0.5);
        screenshot(std::string("partner-") + GetParam().name + "-" + std::to_string(state));
        // Nothing of the texts is cut: the title in its line, the button's title in the button.
        EXPECT_LE(screen->descriptionLabel()->frame().size.height, 200);
        EXPECT_GE(screen->connectButton()->titleLabel()->actualFontSize(), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Partner, PartnerScreenPictureTest,
                         ::testing::Values(Picture{"phone", device::DeviceProfile::phone(), "en"},
                                           Picture{"tablet", device::DeviceProfile::tablet(), "en"},
                                           Picture{"phone_de", device::DeviceProfile::phone(), "de"},
                                           Picture{"tablet_de", device::DeviceProfile::tablet(), "de"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
