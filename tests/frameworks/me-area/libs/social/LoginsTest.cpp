// Logins to the three communities against their loopback peers: the social network's login
// through the browser callback, its shortcuts and failures; the microblogs' system accounts
// with their alerts; renewing credentials.
#include "SocialPeersFixture.h"

#include "frameworks/me-area/libs/social/ZVSSinaWeiboLogin.h"
#include "frameworks/me-area/libs/social/ZVSTwitterLogin.h"
#include "frameworks/me-area/libs/social/common/ZVSStrings.h"

#include "core/Bundle.h"

namespace {
using social_test::LoginOutcome;

// Adds nothing to the base fixture except a suite name for these tests; the peers and the helpers
// for waiting and answering pages come from the base and its headers.
class LoginsTest : public social_test::SocialPeersTest {};

} // namespace

// The steps of the browser login are taken one by one here, without answerLoginPage, so that a
// forged callback can be slipped in between the approval and the genuine one.
TEST_F(LoginsTest, theSocialNetworkLoginCompletesThroughTheBrowserCallbackOfItsOwnState) {
    LoginOutcome outcome;
    auto login = ZVSLogin::loginToSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    // The recorder writes into this local outcome, which therefore has to outlive the pending
    // login. The same holds for every outcome in these tests.
    login->loginWithCompletionHandler(recordLogin(outcome));
    login.reset(); // the pending login keeps itself alive
    // Stops the test if no page was opened, since calling back() on an empty list would be
    // undefined behaviour.
    ASSERT_TRUE(waitFor([] { return !device::Application::shared().openedURLs().empty(); }));
    const std::string url = device::Application::shared().openedURLs().back();
    const auto callback = network.approve(url);
    ASSERT_TRUE(callback);

    // Another program's made-up callback is refused; the login goes on waiting.
    const std::string forged = network.redirectURI() + "?code=code-999&state=AAAAAAAAAAAAAAAAAAAAAA";
    EXPECT_FALSE(ZVSFacebookLogin::handleOpenURL(forged));
    // Time must pass before the count is read; checked at once, a completion delivered a little
    // later would go unnoticed.
    runFor(1);
    EXPECT_EQ(outcome.calls, 0);

    // The refused callback must not have used up the pending login: the real one, with the state
    // from the opened URL, is still accepted afterwards.
    ASSERT_TRUE(ZVSFacebookLogin::handleOpenURL(*callback));
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, ZVSLoginStatus::LoggedIn);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.account);
    EXPECT_EQ(outcome.account->oauthToken(), network.issuedTokens().at(0));
    EXPECT_EQ(outcome.account->communityType(), ZVSSocialCommunityTypeFacebook);
    // A login through the browser yields a token but no system account, unlike the microblog
    // logins.
    EXPECT_FALSE(outcome.account->account());
    // Runs on after the first completion so that a second call of the handler would show up in the
    // count.
    runFor(1);
    EXPECT_EQ(outcome.calls, 1);

    // With the session open, holding every permission and a token, the next login completes at
    // once, on the calling thread, without the login page.
    LoginOutcome again;
    ZVSLogin::loginToSocialCommunityWithType(ZVSSocialCommunityTypeFacebook)
        ->loginWithCompletionHandler(recordLogin(again));
    // Nothing waits between starting the login and this check, so the count can be 1 only if the
    // handler ran inside the call.
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(again.status, ZVSLoginStatus::LoggedIn);
    EXPECT_EQ(again.account->oauthToken(), network.issuedTokens().at(0));
    // Still the single authorization of the first login.
    EXPECT_EQ(network.authorizations().size(), 1u);
}

TEST_F(LoginsTest, cancellingTheLoginPageReportsACancelledLogin) {
    LoginOutcome outcome;
    ZVSLogin::loginToSocialCommunityWithType(ZVSSocialCommunityTypeFacebook)
        ->loginWithCompletionHandler(recordLogin(outcome));
    // Passing false turns the login page down; the default approves it.
    ASSERT_TRUE(answerLoginPage(false));
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, ZVSLoginStatus::Cancelled);
    EXPECT_FALSE(outcome.account);
    // A cancel brings an error as well, so a caller has to tell it from a failure by the status,
    // not by whether an error is present.
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(visibleAlertTitle(), "") << "a cancel shows nothing";
}

TEST_F(LoginsTest, aRefusedPermissionFailsTheLoginAsOneWithoutAccess) {
    // An open session is needed first: the scope checked at the end lists email and user_birthday,
    // which this test's own options do not ask for.
    logInToTheSocialNetwork();
    // Set between the two logins, so that the first one succeeds and only the request for
    // publish_actions is affected.
    network.declinePermission("publish_actions");
    LoginOutcome outcome;
    ZVSLogin::loginToSocialCommunityWithTypeOptions(
        ZVSSocialCommunityTypeFacebook,
        core::Dictionary{{ZVSLoginOptionFacebookAppIdKey, network.appId()},
                         {ZVSLoginOptionFacebookPermissionsKey, core::Array{"publish_actions"}},
                         {ZVSLoginOptionFacebookAudienceKey, ZVSLoginOptionFacebookAudienceFriends}})
        ->loginWithCompletionHandler(recordLogin(outcome));
    // The page itself is approved. The login fails because one permission was withheld, which is
    // why the result is Failed with the no-access code and not Cancelled.
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, ZVSLoginStatus::Failed);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, ZVSErrorDomain);
    EXPECT_EQ(outcome.error->code, ZVSErrorCodeNoAccess);
    EXPECT_EQ(visibleAlertTitle(), "Access denied");
    // The permissions from the earlier login come first and the newly requested one is appended.
    EXPECT_EQ(network.authorizations().back().scope, "email,user_birthday,publish_actions");
    // The network receives the short word "friends", whereas the option constant's text is its own
    // identifier.
    EXPECT_EQ(network.authorizations().back().defaultAudience, "friends");
}

TEST_F(LoginsTest, incompleteOptionsFailOnABackgroundQueueWithTheirText) {
    struct Case {
        const char* name;
        core::Dictionary options;
        const char* text;
    };
    // The cases also fix the order of the checks. The last one lacks both app id and audience and
    // must report the audience, so that check runs before the one for the app id. The first two do
    // not ask to publish, so no audience is demanded of them.
    const Case cases[] = {
        {"no app id",
         {{ZVSLoginOptionFacebookPermissionsKey, core::Array{"email"}}},
         "Facebook app id not set in the options dictionary."},
        {"no permissions",
         {{ZVSLoginOptionFacebookAppIdKey, "1"}},
         "Facebook permissions are not set in the options dictionary."},
        {"publishing without audience",
         {{ZVSLoginOptionFacebookAppIdKey, "1"},
          {ZVSLoginOptionFacebookPermissionsKey, core::Array{"publish_actions"}}},
         "Facebook audience not set in the options dictionary; publishing needs one."},
        {"nothing at all, audience wins",
         {{ZVSLoginOptionFacebookPermissionsKey, core::Array{"publish_actions"}}},
         "Facebook audience not set in the options dictionary; publishing needs one."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that the count starts from zero; a shared outcome would
        // satisfy the wait with the previous case's call.
        LoginOutcome outcome;
        ZVSLogin::loginToSocialCommunityWithTypeOptions(ZVSSocialCommunityTypeFacebook, c.options)
            ->loginWithCompletionHandler(recordLogin(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        EXPECT_EQ(outcome.status, ZVSLoginStatus::Failed);
        // These failures arrive off the main thread, while a login completed through the browser
        // answers on it. A handler must not assume either.
        EXPECT_FALSE(outcome.onMainThread);
        ASSERT_TRUE(outcome.error);
        // Every case has the same code; only the message says which option is lacking.
        EXPECT_EQ(outcome.error->code, ZVSErrorCodeInvalidFacebookLoginOptions);
        EXPECT_EQ(outcome.error->message, c.text);
    }
    // Checked after all the cases: bad options are caught before any login page is opened.
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());
}

TEST_F(LoginsTest, microblogLoginsUseTheSystemAccountsAndWarnWhenThereIsNone) {
    // The accounts and denied fields describe the system's account store, and an empty alert text
    // means that no alert may be visible. The code is compared only when the login fails.
    struct Case {
        const char* name;
        int32_t type;
        core::Value accounts;
        core::Value denied;
        bool warnings;
        ZVSLoginStatus status;
        int code;
        const char* alert;
    };
    const core::Array twitterAccount{core::Dictionary{{"identifier", "tw-1"}, {"username", "ann"}}};
    // This account has no username, and the login still succeeds with the identifier alone.
    const core::Array weiboAccount{core::Dictionary{{"identifier", "wb-1"}}};
    // In the denied cases an account does exist, so the result is code 1, no access, and not code
    // 2, no account. The quiet cases keep the status and code of a failure and lose only the
    // alert: "twitter, none" and "twitter, none, quiet" both give 2, but just the first shows "No
    // Twitter Account".
    const Case cases[] = {
        {"twitter",
         1,
         core::Dictionary{{"twitter", twitterAccount}},
         {},
         true,
         ZVSLoginStatus::LoggedIn,
         0,
         ""},
        {"twitter, none", 1, core::Dictionary{}, {}, true, ZVSLoginStatus::Failed, 2, "No Twitter Account"},
        {"twitter, none, quiet", 1, core::Dictionary{}, {}, false, ZVSLoginStatus::Failed, 2, ""},
        {"twitter, denied", 1, core::Dictionary{{"twitter", twitterAccount}}, core::Array{"twitter"}, true,
         ZVSLoginStatus::Failed, 1, "Access denied"},
        {"weibo",
         2,
         core::Dictionary{{"sinaweibo", weiboAccount}},
         {},
         true,
         ZVSLoginStatus::LoggedIn,
         0,
         ""},
        {"weibo, none", 2, core::Dictionary{}, {}, true, ZVSLoginStatus::Failed, 2, "No Weibo Account"},
        {"weibo, denied, quiet", 2, core::Dictionary{{"sinaweibo", weiboAccount}}, core::Array{"sinaweibo"},
         false, ZVSLoginStatus::Failed, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, because the case is const and "denied" may be added to it. The
        // dereference relies on every case holding a dictionary, which is why those without
        // accounts give an empty one instead of null.
        core::Dictionary accounts = *c.accounts.asDictionary();
        if (!c.denied.isNull()) accounts["denied"] = c.denied;
        // The store must be configured before the login starts, and each round replaces the setup
        // of the one before.
        configure("accounts", accounts);
        LoginOutcome outcome;
        auto login = ZVSLogin::loginToSocialCommunityWithType(c.type);
        // Warnings are on by default, so the quiet cases have to switch them off before the login
        // begins.
        login->setDisplayUserWarnings(c.warnings);
        login->loginWithCompletionHandler(recordLogin(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        EXPECT_FALSE(outcome.onMainThread) << "the account store's queue answers";
        EXPECT_EQ(outcome.status, c.status);
        if (c.status == ZVSLoginStatus::LoggedIn) {
            ASSERT_TRUE(outcome.account);
            EXPECT_EQ(outcome.account->oauthToken(), c.type == 1 ? "tw-token-1" : "wb-token-1");
            EXPECT_EQ(outcome.account->communityType(), ZVSSocialCommunityTypeTwitter);
            EXPECT_TRUE(outcome.account->account());
            // The login keeps the very account it handed to the handler.
            EXPECT_EQ(login->account(), outcome.account);
            EXPECT_FALSE(outcome.error);
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->domain, ZVSErrorDomain);
            EXPECT_EQ(outcome.error->code, c.code);
        }
        EXPECT_EQ(visibleAlertTitle(), c.alert);
        // An alert left open would still be the visible one in the next round and spoil its title
        // check. It is closed without animation, and the run that follows lets the closing finish.
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
        runFor(1);
    }
}

TEST_F(LoginsTest, theAlertsNameTheCommunityAndTheApplication) {
    // The alerts are requested directly from the login objects, with no login started, so their
    // texts can be checked without accounts or waiting.
    auto twitterLogin = ZVSLogin::loginToSocialCommunityWithType(ZVSSocialCommunityTypeTwitter);
    auto noAccess = twitterLogin->alertViewWhenNotHavingAccessToAccount();
    EXPECT_EQ(noAccess->message(), "You must grant " + ZVSStrings::applicationDisplayName() +
                                       " access to your Twitter account in Settings.");
    EXPECT_EQ(noAccess->buttonTitleAtIndex(noAccess->cancelButtonIndex()), "OK");
    // The cancel button is the only one, so the alert merely informs.
    EXPECT_EQ(noAccess->numberOfButtons(), 1);
    auto failed = ZVSLogin::loginToSocialCommunityWithType(ZVSSocialCommunityTypeSinaWeibo)
                      ->alertViewWhenAuthenticationFailed();
    EXPECT_EQ(failed->title(), "Couldn't connect to Weibo");
    EXPECT_EQ(failed->message(), "Please check your Weibo account in Settings of your iOS device.");
    auto none = twitterLogin->alertViewWhenNoAccountIsAvailable();
    EXPECT_EQ(
        none->message(),
        "There are no Twitter accounts configured. You can add or create a Twitter account in Settings.");
    // Building an alert does not show it; that is left to the caller.
    EXPECT_FALSE(none->isVisible());

    // The application's translation is used when it takes the same arguments.
    ZVSStrings::setLookup([](const std::string& key, const std::string&, const std::string& table,
                             const std::string& bundle) -> std::optional<std::string> {
        // These checks sit inside the lookup, so they run for each string the alerts ask for.
        EXPECT_EQ(table, "social");
        EXPECT_EQ(bundle, "socialResources");
        // A translation with the same single "%@" is accepted, and the community's name goes in
        // its place: "Kein %@-Konto" becomes "Kein Twitter-Konto".
        if (key == "No %@ Account") return std::string("Kein %@-Konto");
        // This format expects other arguments than the one string supplied. It must be discarded
        // in favour of the English text, since formatting with it would read or write arguments
        // that aren't there.
        if (key == "Couldn't connect to %@") return std::string("%d %n");
        return key;
    });
    EXPECT_EQ(twitterLogin->alertViewWhenNoAccountIsAvailable()->title(), "Kein Twitter-Konto");
    EXPECT_EQ(twitterLogin->alertViewWhenAuthenticationFailed()->title(), "Couldn't connect to Twitter");
    // The lookup is static, so it has to be removed or later tests would get these translations.
    ZVSStrings::setLookup(nullptr);
}

TEST_F(LoginsTest, renewingCredentialsAnswersOnceWithAFreshAccountOrAnError) {
    // A system account: the service is asked.
    LoginOutcome twitterLogin;
    ZVSLogin::loginToSocialCommunityWithType(ZVSSocialCommunityTypeTwitter)
        ->loginWithCompletionHandler(recordLogin(twitterLogin));
    ASSERT_TRUE(waitFor([&] { return twitterLogin.calls > 0; }));
    LoginOutcome renewed;
    ZVSLogin::renewCredentialsOfAccountCompletionHandler(twitterLogin.account, recordLogin(renewed));
    ASSERT_TRUE(waitFor([&] { return renewed.calls > 0; }));
    EXPECT_EQ(renewed.status, ZVSLoginStatus::LoggedIn);
    // Renewal hands back a new account object, but the system account inside it is the same one.
    EXPECT_NE(renewed.account, twitterLogin.account);
    EXPECT_EQ(renewed.account->account(), twitterLogin.account->account());
    // The count covers the login and the renewal together, so the login alone asked for no check.
    EXPECT_EQ(twitter.credentialChecks(), 1u);

    twitter.revokeCredentials();
    LoginOutcome rejected;
    // Uses the account from the first login again; only the service's answer has changed since.
    ZVSLogin::renewCredentialsOfAccountCompletionHandler(twitterLogin.account, recordLogin(rejected));
    ASSERT_TRUE(waitFor([&] { return rejected.calls > 0; }));
    EXPECT_EQ(rejected.status, ZVSLoginStatus::Failed);
    EXPECT_FALSE(rejected.account);
    EXPECT_TRUE(rejected.error);

    // An account of the social network's login, whose token the network refused: the session
    // that holds that token is not taken up again; the network's page gives a new one, which
    // answers, and is kept for the next start in the old one's place.
    logInToTheSocialNetwork();
    // The token is noted before the renewal, because the active session will hold another one
    // afterwards.
    const std::string refused = sdk::SocialNetworkSession::activeSession()->accessToken();
    // Built by hand with just a community and a token, which shows that renewal needs neither a
    // system account nor the login object that obtained it.
    auto facebookAccount = std::make_shared<ZVSAccount>();
    facebookAccount->setCommunityType(ZVSSocialCommunityTypeFacebook);
    facebookAccount->setOauthToken(refused);
    LoginOutcome facebookRenewed;
    ZVSLogin::renewCredentialsOfAccountCompletionHandler(facebookAccount, recordLogin(facebookRenewed));
    // Checked before the page is answered, so the stored session has to be gone by the time the
    // renewal call returns, whether or not a new token ever arrives.
    EXPECT_FALSE(core::SecretStore::shared().get(sdk::SocialNetworkKit::kSessionSecretKey))
        << "the refused token is kept no longer";
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return facebookRenewed.calls > 0; }));
    EXPECT_EQ(facebookRenewed.status, ZVSLoginStatus::LoggedIn);
    // One token comes from the login above and one from the renewal, so the last in the list is
    // the new one.
    ASSERT_EQ(network.issuedTokens().size(), 2u);
    EXPECT_EQ(facebookRenewed.account->oauthToken(), network.issuedTokens().back());
    EXPECT_NE(facebookRenewed.account->oauthToken(), refused);
    const auto kept = core::SecretStore::shared().get(sdk::SocialNetworkKit::kSessionSecretKey);
    ASSERT_TRUE(kept);
    // The stored secret is searched for the token, not compared with it, so the session may be
    // saved along with other data.
    EXPECT_NE(kept->find(network.issuedTokens().back()), std::string::npos);

    // ... a cancel on that page is told as one, and a login that fails (the network does not
    // give the token) as a failure: with an error, once, without an account.
    const struct {
        const char* what;
        bool allow;
        ZVSLoginStatus status;
    } endings[] = {{"cancelled", false, ZVSLoginStatus::Cancelled}, {"failed", true, ZVSLoginStatus::Failed}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.what);
        // For the "failed" ending the page is approved and the token request that follows gets a
        // 500. This must be arranged before the page is answered, or the request could go through
        // first.
        if (ending.allow) network.failNext("/oauth/access_token", {500});
        LoginOutcome outcome;
        ZVSLogin::renewCredentialsOfAccountCompletionHandler(facebookAccount, recordLogin(outcome));
        ASSERT_TRUE(answerLoginPage(ending.allow));
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        // The wait ends at the first call; running on gives a wrong second one the chance to be
        // counted.
        runFor(1);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.status, ending.status);
        EXPECT_FALSE(outcome.account);
        EXPECT_TRUE(outcome.error);
        // Clears any alert the ending left behind, so that the next round starts without one.
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
        runFor(1);
    }
}

TEST_F(LoginsTest, availabilityIsAnyOutcomeButNoAccount) {
    // Empty optionals mean that no answer has come yet, which keeps "still waiting" apart from an
    // answer of unavailable.
    std::optional<std::pair<bool, int>> twitterAnswer, weiboAnswer;
    // Only Twitter gets an account, so the two checks must give opposite answers from the same
    // store.
    configure("accounts",
              core::Dictionary{{"twitter", core::Array{core::Dictionary{{"identifier", "tw-1"}}}}});
    ZVSAccount::checkAvailabilityOfAccountOfSocialCommunityTypeCompletion(
        ZVSSocialCommunityTypeTwitter, [&](bool available, int code) {
            // The answer is passed to the main thread before it is stored, so the variable is
            // written where the wait reads it. The two values are captured by copy because the
            // callback's parameters may be gone by the time this runs.
            onMain([&, available, code] { twitterAnswer = {available, code}; });
        });
    ZVSAccount::checkAvailabilityOfAccountOfSocialCommunityTypeCompletion(
        ZVSSocialCommunityTypeSinaWeibo, [&](bool available, int code) {
            onMain([&, available, code] { weiboAnswer = {available, code}; });
        });
    ASSERT_TRUE(waitFor([&] { return twitterAnswer && weiboAnswer; }));
    EXPECT_EQ(*twitterAnswer, std::make_pair(true, 0));
    // The 2 is ZVSErrorCodeNoAccount, the one result that counts as unavailable here.
    EXPECT_EQ(*weiboAnswer, std::make_pair(false, 2));
    EXPECT_EQ(visibleAlertTitle(), "") << "availability checks stay quiet";
}
