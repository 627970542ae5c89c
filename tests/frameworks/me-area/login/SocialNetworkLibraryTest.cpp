// The login flow's social network over the social library: what it reports when the social
// network cannot be reached (no kit configured, no session) and the library's alert.
#include "frameworks/me-area/login/ZVLoginSocialNetworkLibrary.h"

#include "platform/core/TempDataRoot.h"
#include "support/ManualClockFixture.h"

#include "core/Config.h"
#include "sdk/SocialNetworkKit.h"
#include "ui/AlertView.h"

#include <optional>

namespace {

// The base fixture supplies the loop the tests turn by hand. Each test sets up its own state and
// needs no server.
class SocialNetworkLibraryTest : public ManualClockTest {
protected:
    void SetUp() override {
        // The base goes first, so its clock and loop stand before the configuration and the kit
        // are reset.
        ManualClockTest::SetUp();
        core::Config::shared().setValues({});
        sdk::SocialNetworkKit::resetForTesting();
    }
    void TearDown() override {
        // An alert left open would still count as the visible one in a later test, so it is
        // dismissed here and given a second of loop time before the base takes the loop down.
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
        loop().runFor(1);
        ManualClockTest::TearDown();
    }
    TempDataRoot dataRoot;
    // Built with the fixture, so before SetUp empties the configuration.
    ZVLoginSocialNetworkLibrary social;
};

TEST_F(SocialNetworkLibraryTest, withoutTheSocialNetworkEveryRequestEndsWithAFailure) {
    std::optional<int> loginStatus;
    // Starts non-null on purpose: the check below then proves that the callback handed over an
    // empty account.
    std::shared_ptr<ZVLoginSocialNetwork::Account> account =
        std::make_shared<ZVLoginSocialNetwork::Account>();
    social.requestAccount([&](int status, std::shared_ptr<ZVLoginSocialNetwork::Account> a) {
        loginStatus = status;
        account = a;
    });
    // An assertion, because the next line dereferences the status.
    ASSERT_TRUE(loop().runUntil([&] { return loginStatus.has_value(); }, 5));
    EXPECT_EQ(*loginStatus, ZVLoginSocialNetwork::Failed);
    EXPECT_FALSE(account);

    std::optional<int> renewStatus;
    social.renewCredentialsOfAccount(
        std::make_shared<ZVLoginSocialNetwork::Account>(),
        [&](int status, std::shared_ptr<ZVLoginSocialNetwork::Account>) { renewStatus = status; });
    // No loop turn comes before this check, so the answer has to arrive inside the call itself.
    // Without one the optional stays empty and compares unequal.
    EXPECT_EQ(renewStatus, ZVLoginSocialNetwork::Failed);

    // Tells an answer without an error apart from no answer at all.
    bool answered = false;
    std::optional<core::Error> profileError;
    social.requestMe("token", [&](std::optional<core::Dictionary> profile, std::optional<core::Error> error) {
        answered = true;
        EXPECT_FALSE(profile);
        profileError = error;
    });
    ASSERT_TRUE(loop().runUntil([&] { return answered; }, 5));
    EXPECT_TRUE(profileError);

    social.showAuthenticationFailedAlert();
    loop().runFor(0.5);
    EXPECT_TRUE(ui::AlertView::visibleAlert());
}

} // namespace
