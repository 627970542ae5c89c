// Logging out while the badge sync waits on a slow service, on the phone and on the tablet: Me,
// the gear, "Log out". The login flow comes at once and the logout reaches the service at once,
// not behind the account's sync; the sync's answer, when it comes, is the logged-out account's
// and reaches nobody: no new badge's screen over the login flow, no award sound, no badge
// stored, and the badge sync is free for the next account. Clicks and the wheel go as the
// window sends them.
#include "ScreensOverTheBox.h"

#include "app/shell/SettingsViewController.h"
#include "device/AudioOutput.h"
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/me/ZVMeModule.h"

namespace account_test {
namespace {

struct LogoutDevice {
    const char* name;
    bool tablet;
};

class AccountLogoutBehindSyncTest : public ScreensOverTheBoxTest,
                                    public ::testing::WithParamInterface<LogoutDevice> {
protected:
    bool onTheTablet() const override { return GetParam().tablet; }

    static size_t annasBadges() {
        auto anna = ZVDatabaseUser::findAllByAttributeWithValue("globalId",
                                                                core::Value(static_cast<int64_t>(kAnnaId)));
        return anna.empty() ? 0 : anna.back()->badges().size();
    }
    static bool awardSounded() {
        for (const device::PlayedClip& clip : device::AudioOutput::playedClips())
            if (clip.path.find("award.mp3") != std::string::npos) return true;
        return false;
    }
    std::shared_ptr<SettingsViewController> settingsShown() const {
        auto stack =
            std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->topViewController());
        return stack ? std::dynamic_pointer_cast<SettingsViewController>(stack->topViewController())
                     : nullptr;
    }
    // The row "Log out" of the settings screen, scrolled to with the wheel over the screen.
    std::shared_ptr<ui::View> logOutRow() {
        auto settings = settingsShown();
        if (!settings) return nullptr;
        const ui::Point over = driver->centerOf(*settings->view());
        std::shared_ptr<ui::View> row;
        for (int notch = 0; notch < 30 && !row; ++notch) {
            row = driver->findByText("Log out");
            if (row && !ui::Screen::bounds().contains(driver->centerOf(*row))) row = nullptr;
            if (!row) {
                host::scrollWheel(over, {0, host::kWheelNotch});
                advance(0.1);
            }
        }
        return row;
    }
};

TEST_P(AccountLogoutBehindSyncTest, theLogoutGoesAtOnceAndTheSyncsAnswerReachesNobody) {
    auto records = fakews::addRecordCalls(*service);
    ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
    const size_t badgesBefore = annasBadges();
    device::AudioOutput::clearPlayedClips();

    // The Me tab syncs the badges as it shows; the service awards one, and is slow to say so.
    awardABadgeAtTheNextSync(*records);
    service->addFault(fakews::Fault::hold("/users/gamification/sync"));
    ASSERT_NO_FATAL_FAILURE(openTheMeTab(false));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            advance(0.1);
            return service->heldAnswerCount() == 1;
        },
        "the badge sync"));

    // The gear, then "Log out".
    advance(1);
    click(barButton(delegate->meModule()->settingsButton()), false);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            advance(0.1);
            return settingsShown() != nullptr;
        },
        "the settings screen"));
    advance(1);
    auto row = logOutRow();
    ASSERT_TRUE(row) << driver->dump();
    click(row, false);

    // The login flow at once, and the logout on the service while the sync is still held there.
    // A request that gets no answer gives up after 20 s: a logout held behind the sync would come
    // only then, and the bound is well below that (and far beyond what a loopback call takes).
    advance(0.2);
    EXPECT_TRUE(loginFlow()) << driver->dump();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            advance(0.1);
            return service->requestsTo("/auth/logout").size() == 1;
        },
        "the logout on the service, not behind the sync", 10.0));
    EXPECT_EQ(service->heldAnswerCount(), 1u) << "the logout waited for the sync's answer";
    EXPECT_TRUE(currentUser().isAnonymousUser());

    // The sync's answer comes: nobody hears of it.
    service->releaseHeldAnswers();
    ASSERT_TRUE(testsupport::waitForWorkers("the sync's answer"));
    advance(3);
    EXPECT_FALSE(delegate->badgeDetailViewController()) << "the logged-out account's badge is shown";
    EXPECT_FALSE(delegate->badgeDetailContainerView());
    EXPECT_TRUE(loginFlow()) << driver->dump();
    EXPECT_EQ(delegate->window()->rootViewController(), loginFlow());
    EXPECT_FALSE(awardSounded());
    EXPECT_EQ(annasBadges(), badgesBefore) << "the logged-out account's badge was stored";
    EXPECT_FALSE(ZVMGamificationModule::defaultModule()->isSyncing()) << "the next account could not sync";
    EXPECT_EQ(service->requestsTo("/auth/logout").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Devices, AccountLogoutBehindSyncTest,
                         ::testing::Values(LogoutDevice{"Phone", false}, LogoutDevice{"Tablet", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace account_test
