// The summary's share buttons against loopback peers: the web service's post content, the
// microblog's signed status update, the social network's login and graph, and the mail
// composer's outbox; each with its analytics events and rewards action.
#include "WorkoutScreenFixture.h"

#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/SessionSummaryViewController.h"
#include "fakes/mail/MimeReader.h"
#include "fakes/social/FakeMicroblog.h"
#include "fakes/social/FakeSocialNetwork.h"
#include "fakes/webservice/FakeWebService.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/social/ZVSFacebookLogin.h"
#include "frameworks/me-area/libs/social/ZVSFacebookSession.h"
#include "frameworks/me-area/libs/social/ZVSLogin.h"

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/SecretStore.h"
#include "device/Application.h"
#include "sdk/AccountStore.h"
#include "sdk/Analytics.h"
#include "sdk/ComposeViewController.h"
#include "sdk/MailComposeViewController.h"
#include "sdk/MailTransport.h"
#include "sdk/RewardsService.h"
#include "sdk/SocialNetworkKit.h"
#include "ui/AlertView.h"
#include "ui/Button.h"

#include <filesystem>

namespace {

using workout_test::WorkoutScreenTest;
constexpr uint64_t kUserId = 4242;

// Runs the share buttons against three local fakes: the web service, the social network and the
// microblog. SetUp points the shared engine, configuration and login defaults at them, and
// TearDown takes that back because those objects outlive the test.
class SessionSummarySharingTest : public WorkoutScreenTest {
protected:
    void SetUp() override {
        WorkoutScreenTest::SetUp();
        sdk::RewardsService::shared().reset();
        device::Application::shared().clearOpenedURLs();
        // The fake service's account and the engine's user below carry the same id, email and
        // password, so requests are made as the user who is logged in at the service.
        fakews::Account account;
        account.globalId = kUserId;
        account.email = "anna@example.com";
        account.password = "correct horse";
        service.addAccount(account);
        fakews::addBuiltInCalls(service);
        service.start();
        service.logIn(kUserId);
        auto engine = ZVNetworkEngine::defaultEngine();
        // The engine is a shared instance, so server, key, secret and user are set afresh for each
        // test from the fake that this test started.
        engine->setCallback_queue(nullptr);
        engine->setServerDomain(service.serverDomain());
        engine->setAppKey(service.options().appKey);
        engine->setAppSecret(service.options().appSecret);
        engine->setAppVersion("1.0");
        auto user = std::make_shared<ZVNetworkUser>();
        user->setEmail(account.email);
        user->setPassword(account.password);
        user->setGlobalId(kUserId);
        engine->setUser(user);

        // The microblog account only works if three places agree: the credential registered with
        // the fake, the account identifier in the configuration, and the token and its secret kept
        // in the secret store under that same identifier.
        twitter.addCredential("tw-token-1", "tw-secret-1");
        // The base URLs come from the running fakes, so both networks are reached locally. The
        // mail section has a sender but no server, which is what the mail test relies on.
        core::Config::shared().setValues(
            {{"facebook", core::Dictionary{{"appId", network.appId()},
                                           {"graphURL", network.baseURL()},
                                           {"dialogURL", network.baseURL()},
                                           {"loginInBrowser", true}}},
             {"twitter", core::Dictionary{{"apiURL", twitter.baseURL()},
                                          {"consumerKey", "ck-rizare"},
                                          {"consumerSecret", "cs-rizare-secret"}}},
             {"accounts",
              core::Dictionary{{"twitter", core::Array{core::Dictionary{{"identifier", "tw-1"}}}}}},
             {"mail", core::Dictionary{{"from", "coach@example.com"}}}});
        core::SecretStore::shared().set(sdk::Account::tokenSecretKey("tw-1"), "tw-token-1");
        core::SecretStore::shared().set(sdk::Account::tokenSecretSecretKey("tw-1"), "tw-secret-1");
        sdk::SocialNetworkKit::resetForTesting();
        // The launch's social defaults.
        ZVSLogin::setDefaultOptionsForSocialCommunityWithType(
            {{ZVSLoginOptionFacebookAppIdKey, network.appId()},
             {ZVSLoginOptionFacebookPermissionsKey, core::Array{"email", "user_birthday"}},
             {ZVSLoginOptionFacebookAudienceKey, ZVSLoginOptionFacebookAudienceOnlyMe},
             {ZVSLoginOptionFacebookURLSchemeSuffixKey, "pro"}},
            ZVSSocialCommunityTypeFacebook);
    }
    // Pending requests are cancelled first, while the service can still answer, and the service
    // stops last. The session's block is cleared because the shared session would otherwise keep
    // calling into a finished test.
    void TearDown() override {
        ZVNetworkEngine::defaultEngine()->cancelAllRequests();
        ZVSFacebookSession::sharedSession()->setInternalSessionChangedBlock(nullptr);
        sdk::SocialNetworkKit::resetForTesting();
        core::Config::shared().setValues({});
        WorkoutScreenTest::TearDown();
        service.stop();
    }

    // Builds the workout with one second between the repetitions of a set, then presents its
    // summary and waits three seconds so the buttons are at rest before a tap. The driver is made
    // here because it is bound to this window.
    std::shared_ptr<SessionSummaryViewController> showSummary(const std::vector<int>& counts) {
        auto workout = RizareWorkout::create(3);
        for (int count : counts) {
            auto set = RizareSet::freeTrainingSetForWorkout(workout);
            workout->addSet(set);
            for (int i = 0; i < count; ++i) {
                if (i > 0) runFor(1.0);
                set->countRepetition();
            }
        }
        window = ui::Window::create();
        home = ui::ViewController::create();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::AutomationDriver>(window);
        auto summary = SessionSummaryViewController::loadFromNib();
        summary->setSession(workout);
        home->presentViewController(summary, true);
        runFor(3.0);
        return summary;
    }
    // For steps that hang on an answer from a fake, whose arrival has no fixed time; runFor()
    // serves for plain animations.
    static bool waitFor(const std::function<bool()>& condition) { return loop().runUntil(condition); }
    // Reads the analytics file as one JSON record per line and returns the names in file order. A
    // missing file gives an empty list, a line that does not parse is skipped, and a record
    // without a name adds an empty string.
    std::vector<std::string> analyticsEvents() {
        std::vector<std::string> names;
        const auto text = core::FileSystem::readFile(sdk::Analytics::filePath()).value_or("");
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // The last line may lack a line break; it then ends with the text, and the step to end
            // + 1 passes the size and ends the loop. For "a\nb" the lines start at 0 and 2, and
            // the next start, 4, stops it.
            if (end == std::string::npos) end = text.size();
            if (auto record = core::Json::parse(text.substr(start, end - start)))
                names.push_back((*record)["name"].stringOr(""));
            start = end + 1;
        }
        return names;
    }
    // Parses the file again on every call, so it also sees events written since the last check.
    bool hasEvent(const std::string& name) {
        const auto events = analyticsEvents();
        return std::find(events.begin(), events.end(), name) != events.end();
    }
    // Plays the user's part in a browser login: waits for the application to open a page, has the
    // fake network approve it, and hands the callback URL back to the login. Returns false if no
    // page opens, the network gives no callback or the login does not accept it.
    bool answerLoginPage() {
        if (!waitFor([] { return !device::Application::shared().openedURLs().empty(); })) return false;
        const std::string url = device::Application::shared().openedURLs().back();
        // Emptying the list makes a second call wait for a new page instead of approving the old
        // one again.
        device::Application::shared().clearOpenedURLs();
        const auto callback = network.approve(url);
        return callback && ZVSFacebookLogin::handleOpenURL(*callback);
    }

    fakews::FakeWebService service;
    fakesocial::FakeSocialNetwork network;
    fakesocial::FakeMicroblog twitter{fakesocial::FakeMicroblog::Kind::Twitter};
    // Null until showSummary() has made the window.
    std::unique_ptr<ui::AutomationDriver> driver;
};

} // namespace

TEST_F(SessionSummarySharingTest, theTwitterButtonPostsTheServicesTextThroughTheComposeSheet) {
    // The best set, 12, stays below 30, so this is shared as a workout: the event names say
    // "Workout" and the rewards action is share_session.
    storeRecord(30);
    auto summary = showSummary({12, 10});
    ASSERT_FALSE(summary->isNewRecord());
    ASSERT_TRUE(driver->tap(summary->twitterButton()));
    EXPECT_TRUE(hasEvent("Share.Workout.Twitter.Opened"));
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(), std::vector<std::string>{"share_session"});
    // The web service turns the workout into the text; then the system sheet shows it.
    std::shared_ptr<sdk::ComposeViewController> sheet;
    // The sheet appears only after the web service has answered, hence the wait. The cast gives
    // null both while nothing is presented and for any other controller, so the loop ends on the
    // compose sheet alone.
    ASSERT_TRUE(waitFor([&] {
        sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(summary->presentedViewController());
        return sheet != nullptr;
    }));
    // Lets the sheet finish sliding in before its button is tapped.
    runFor(1);
    EXPECT_FALSE(sheet->text().empty());
    ASSERT_TRUE(driver->tap(sheet->postButton()));
    // The button becomes selected once the update has gone through, so the fake's records are read
    // only after this.
    ASSERT_TRUE(waitFor([&] { return summary->twitterButton()->isSelected(); }));
    EXPECT_TRUE(hasEvent("Share.Workout.Twitter.Done"));
    const auto updates = twitter.updates();
    // On a wrong count the fake's last refusal is printed, which shows why an update was turned
    // down.
    ASSERT_EQ(updates.size(), 1u) << (twitter.refusals().empty() ? "" : twitter.refusals().back());
    // What was sent must be exactly what the sheet showed. The local pointer keeps the sheet
    // readable even after it is dismissed.
    EXPECT_EQ(*fakesocial::find(updates[0].fields, "status"), sheet->text());
    // Only the sheet goes away; the summary itself stays presented over home.
    runFor(1);
    EXPECT_EQ(summary->presentedViewController(), nullptr);
    EXPECT_EQ(home->presentedViewController(), summary);
}

TEST_F(SessionSummarySharingTest, theFacebookButtonPostsTheRecordAfterTheLogins) {
    // 12 beats the stored 5, so the record forms of the event names and the rewards action are
    // expected instead of the workout ones.
    storeRecord(5);
    auto summary = showSummary({12});
    ASSERT_TRUE(summary->isNewRecord());
    ASSERT_TRUE(driver->tap(summary->facebookButton()));
    EXPECT_TRUE(hasEvent("Share.Record.Facebook.Opened"));
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(), std::vector<std::string>{"share_record"});
    // One second is enough here: the sheet comes up without a login, and the logins follow only
    // when the post button is tapped.
    runFor(1);
    auto sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(summary->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(driver->tap(sheet->postButton()));
    // A read login with the launch's defaults, then one that may publish.
    ASSERT_TRUE(answerLoginPage());
    // Each login opens a page of its own, so the second call succeeds only if the first approval
    // led to another request.
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return summary->facebookButton()->isSelected(); }));
    EXPECT_TRUE(hasEvent("Share.Record.Facebook.Done"));
    const auto posts = network.posts();
    // Two logins must still end in a single post.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/me/feed");
    EXPECT_EQ(*fakesocial::find(posts[0].fields, "name"), "Fitness.recordSet");
    EXPECT_TRUE(posts[0].files.empty()) << "the application's icon only shows in the sheet";
}

TEST_F(SessionSummarySharingTest, theMailButtonKeepsTheShareMailWithoutAServer) {
    // Below the stored 30, so the workout forms of the events apply, as with the microblog.
    storeRecord(30);
    auto summary = showSummary({12});
    ASSERT_TRUE(driver->tap(summary->mailButton()));
    EXPECT_TRUE(hasEvent("Share.Workout.Mail.Opened"));
    runFor(1);
    auto composer =
        std::dynamic_pointer_cast<sdk::MailComposeViewController>(summary->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->toRecipients().empty());
    EXPECT_FALSE(composer->subject().empty());
    // Cancelled: nothing selected, no "done" event.
    composer->cancel();
    runFor(1);
    EXPECT_EQ(summary->presentedViewController(), nullptr);
    EXPECT_FALSE(summary->mailButton()->isSelected());
    EXPECT_FALSE(hasEvent("Share.Workout.Mail.Done"));

    // A second tap has to open a new composer, which shows that cancelling left the button usable.
    ASSERT_TRUE(driver->tap(summary->mailButton()));
    runFor(1);
    composer = std::dynamic_pointer_cast<sdk::MailComposeViewController>(summary->presentedViewController());
    ASSERT_TRUE(composer);
    composer->send();
    // No mail server: saved, not sent. The user is told; nothing counts as shared.
    ASSERT_TRUE(waitFor([] { return ui::AlertView::visibleAlert() != nullptr; }));
    EXPECT_EQ(ui::AlertView::visibleAlert()->title(), "Mail Not Sent");
    // The alert is closed at once without animation; the second that follows is for the composer
    // to leave.
    ui::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
    runFor(1);
    EXPECT_FALSE(summary->mailButton()->isSelected());
    EXPECT_FALSE(hasEvent("Share.Workout.Mail.Done"));
    EXPECT_EQ(summary->presentedViewController(), nullptr);
    // Exactly one file is expected, so the cancelled mail must have left nothing in the outbox and
    // the sent one must have been kept once.
    std::vector<std::filesystem::path> saved;
    for (const auto& entry : std::filesystem::directory_iterator(sdk::MailTransport::outboxDirectory()))
        saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    auto mail = fakemail::readMessage(core::FileSystem::readFile(saved[0].string()).value_or(""));
    ASSERT_TRUE(mail);
    // The saved message is compared with the composer's own subject, so the test does not depend
    // on its wording. The body must mention the 12 repetitions.
    EXPECT_EQ(*mail->header("Subject"), composer->subject());
    EXPECT_NE(mail->body.find("12"), std::string::npos) << mail->body;
}
