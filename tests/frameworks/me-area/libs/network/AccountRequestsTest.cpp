// The account calls against the fake service: bodies, answers and error statuses.
#include "frameworks/me-area/libs/network/EngineFixture.h"

#include "core/Json.h"
#include "core/NotificationCenter.h"

using namespace network_test;

namespace {

// Records the two side effects an account call can have beyond its own callbacks: a call of the
// rejected-login handler and a notification that the user's data changed. Tests compare both with
// what the call itself reported.
class AccountRequestsTest : public EngineFixture {
protected:
    void SetUp() override {
        // The base must run first, because the handler below is installed on the engine it
        // provides.
        EngineFixture::SetUp();
        engine->setUserAuthenticationFailedBlock([this] { ++rejectedLogins; });
        observation = core::NotificationCenter::defaultCenter().addObserver(
            ZVNUserDataChanged, nullptr, [this](const core::Notification& n) {
                changedUsers.push_back(n.userInfo.at(ZVNUserDataChangedUserKey).object<ZVNetworkUser>());
            });
    }
    void TearDown() override {
        // Ends the observation before the base is torn down, so that a notification posted during
        // teardown can't run the callback, which captures this.
        observation.reset();
        EngineFixture::TearDown();
    }

    // Body of the request received last. At least one request must have arrived, and a follow-up
    // such as the reload after a login takes the place of the login; the login tests look up their
    // request by path for that reason.
    fakews::Json lastBody() const { return fake.requests().back().json; }

    // Counts calls of the engine's authentication-failed block; it must stay 0 for failures of the
    // account calls themselves.
    int rejectedLogins = 0;
    // Users carried by the change notifications, in the order received. The login tests wait for
    // its first entry as the sign that the reload is done.
    std::vector<std::shared_ptr<ZVNetworkUser>> changedUsers;
    core::Observation observation;
};

TEST_F(AccountRequestsTest, anEmailLoginSetsTheGlobalIdAndReloadsTheUser) {
    auto user = std::make_shared<ZVNetworkUser>();
    user->setEmail(kEmail);
    user->setPassword(kPassword);
    auto outcome = Outcome::make();
    engine->loginUserSuccessError(user, outcome->success<ZVNLoginSuccessResponse>(), outcome->error());
    // The engine adopts the caller's object at once, before any answer arrives. The later checks
    // on user therefore also see what the reload writes.
    EXPECT_EQ(engine->user(), user);
    // Two events end a login: its own success callback and the notification after the profile
    // reload. Waiting for the callback alone would let the profile checks run too early.
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1 && changedUsers.size() == 1; }));

    // The outcome keeps successes under a common base type, so the cast also verifies that the
    // engine built the login response class.
    auto response = std::dynamic_pointer_cast<ZVNLoginSuccessResponse>(outcome->successes.at(0));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->globalUserId(), kUserId);
    EXPECT_EQ(user->globalId(), kUserId);
    fakews::ReceivedRequest login = fake.requestsTo("/auth/login").at(0);
    // Comparing the whole object also proves that no further field is sent with the credentials.
    EXPECT_EQ(login.json, (fakews::Json{{"email", kEmail}, {"password", kPassword}}));

    // The reload hands the profile to the engine's user; the credentials stay.
    EXPECT_EQ(changedUsers[0]->globalId(), kUserId);
    EXPECT_EQ(user->firstname(), "Anna");
    EXPECT_EQ(user->lastname(), "Berg");
    // Height and weight are optional; a missing one becomes 0 here and fails the comparison.
    EXPECT_FLOAT_EQ(user->heightInCm().value_or(0), 168.0f);
    EXPECT_FLOAT_EQ(user->weightInKg().value_or(0), 61.5f);
    EXPECT_FALSE(user->genderIsMale());
    EXPECT_TRUE(user->usesMetricSystem());
    EXPECT_EQ(user->birthday(), core::Date(631152000.0));
    EXPECT_EQ(user->email(), kEmail);
    EXPECT_EQ(user->password(), kPassword);
    EXPECT_TRUE(outcome->allOnMainThread);
}

TEST_F(AccountRequestsTest, aLoginAnswerWithoutUserIdKeepsThePreviousId) {
    // Replaces the login answer with an empty object. The handler has to log the user in on the
    // fake itself, because the normal login handling no longer runs and the reload that follows
    // needs a session.
    fake.addCall("POST", "/auth/login", false, [](fakews::FakeWebService& s, const fakews::ReceivedRequest&) {
        s.logIn(kUserId);
        return fakews::Answer::json(200, fakews::Json::object());
    });
    auto user = accountUser();
    auto outcome = Outcome::make();
    engine->loginUserSuccessError(user, outcome->success<ZVNLoginSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1 && changedUsers.size() == 1; }));
    EXPECT_EQ(outcome->successes.size(), 1u);
    EXPECT_EQ(user->globalId(), kUserId);
    // The reload address is built from the id the user had before the login, so an id reset by the
    // empty answer would show up here as a request to another path.
    EXPECT_EQ(fake.requestsTo("/users/4242").size(), 1u);
}

TEST_F(AccountRequestsTest, aSocialNetworkLoginSendsTheTokenAsOAuth) {
    // This account has no e-mail or password, so the token is the one thing that can identify it.
    fakews::Account social;
    social.globalId = 77;
    social.facebookAccessToken = "EAAB-token";
    fake.addAccount(social);
    auto user = std::make_shared<ZVNetworkUser>();
    user->setFacebookAccessToken("EAAB-token");
    auto outcome = Outcome::make();
    engine->loginUserWithFacebookAccessTokenSuccessError(user, outcome->success<ZVNLoginSuccessResponse>(),
                                                         outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1 && changedUsers.size() == 1; }));
    EXPECT_EQ(fake.requestsTo("/auth/loginFb").at(0).json,
              (fakews::Json{{"accessToken", "EAAB-token"}, {"tokenType", "OAuth2.0"}}));
    // The id was unset before the call, so 77 can only come from the service.
    EXPECT_EQ(user->globalId(), 77u);
}

// Four refused calls run through one table, followed by a check call that is made to fail. A
// refused login is reported to its caller alone and must not also trigger the handler for rejected
// logins.
TEST_F(AccountRequestsTest, accountRequestsReportTheirStatusButNeverTheRejectedLoginHandler) {
    // The address must belong to an account beforehand, so that the registration below is refused
    // with 460.
    fake.addAccount(fakews::Account{9, "taken@example.com", "pw", "", "", fakews::Json::object()});
    auto wrongPassword = std::make_shared<ZVNetworkUser>();
    wrongPassword->setEmail(kEmail);
    wrongPassword->setPassword("wrong");
    auto unknownToken = std::make_shared<ZVNetworkUser>();
    unknownToken->setFacebookAccessToken("unknown");
    auto taken = std::make_shared<ZVNetworkUser>();
    taken->setEmail("taken@example.com");
    taken->setPassword("secret12");

    // One refused call with its expected status. The flag hasErrorObject tells whether the error
    // response also carries an error object; the logins report the bare status, while registration
    // and reset add one.
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<Outcome>&)> call;
        int status;
        bool hasErrorObject;
    };
    // The lambdas hold the users by reference, which works because the table is used up inside
    // this test. Their parameter is auto, so its type is dependent and the member template needs
    // the "template" keyword.
    const Case cases[] = {
        {"e-mail login",
         [&](auto o) {
             engine->loginUserSuccessError(wrongPassword, o->template success<ZVNLoginSuccessResponse>(),
                                           o->error());
         },
         402, false},
        {"social login",
         [&](auto o) {
             engine->loginUserWithFacebookAccessTokenSuccessError(
                 unknownToken, o->template success<ZVNLoginSuccessResponse>(), o->error());
         },
         402, false},
        {"registration",
         [&](auto o) {
             engine->registerUserSuccessError(taken, o->template success<ZVNRegisterSuccessResponse>(),
                                              o->error());
         },
         460, true},
        {"reset",
         [&](auto o) {
             engine->resetPasswordOfUserWithEmailSuccessError("nobody@example.com", o->anySuccess(),
                                                              o->error());
         },
         402, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = Outcome::make();
        c.call(outcome);
        // Each call is finished before the next one starts, so an outcome can't be credited to the
        // wrong case.
        ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
        ASSERT_EQ(outcome->errors.size(), 1u);
        EXPECT_EQ(outcome->errors[0]->httpStatusCode(), c.status);
        EXPECT_EQ(outcome->errors[0]->error().has_value(), c.hasErrorObject);
        if (c.hasErrorObject) {
            // Where an error object exists, its code repeats the HTTP status, for example 460 for
            // the taken address.
            EXPECT_EQ(outcome->errors[0]->error()->domain, ZVNetworkErrorDomain);
            EXPECT_EQ(outcome->errors[0]->error()->code, c.status);
        }
    }
    // A 402 to the check as well.
    fake.addFault(fakews::Fault::withStatus(402, "/auth/checkUserExist"));
    auto outcome = Outcome::make();
    engine->checkIfEmailExistsSuccessError(kEmail, outcome->success<ZVNCheckUserCredentialsSuccessResponse>(),
                                           outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    EXPECT_EQ(outcome->errors.at(0)->httpStatusCode(), 402);

    // Lets callbacks that are still queued run first. Without this, a late call of the handler or
    // a late notification would be missed and the two checks below would pass for the wrong
    // reason.
    core::RunLoop::main().runPending();
    EXPECT_EQ(rejectedLogins, 0);
    EXPECT_TRUE(changedUsers.empty());
}

// A 401 on the login itself means that the credentials were refused, with or without an
// authentication challenge. Both forms must end in the caller's error callback.
TEST_F(AccountRequestsTest, aLoginAnswered401IsItsErrorNotAChallenge) {
    for (auto fault :
         {fakews::Fault::challenge("/auth/login"), fakews::Fault::withStatus(401, "/auth/login")}) {
        fake.addFault(fault);
        auto outcome = Outcome::make();
        engine->loginUserSuccessError(accountUser(), outcome->success<ZVNLoginSuccessResponse>(),
                                      outcome->error());
        ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
        ASSERT_EQ(outcome->errors.size(), 1u);
        EXPECT_EQ(outcome->errors[0]->httpStatusCode(), 401);
        EXPECT_FALSE(outcome->errors[0]->error());
    }
    // Two logins and two requests: neither 401 led to a second attempt.
    EXPECT_EQ(fake.requestCount(), 2u);
}

// Measures, dates and flags leave as strings in the service's units. Height goes from centimetres
// to metres with two decimals (180 becomes "1.80"), weight keeps kilograms with two decimals, and
// the birthday goes from seconds to milliseconds.
TEST_F(AccountRequestsTest, registrationSendsTheProfileAsTexts) {
    auto user = std::make_shared<ZVNetworkUser>();
    user->setEmail("new@example.com");
    user->setPassword("pw123456");
    user->setFirstname("Nina");
    user->setLastname("Ode");
    user->setHeightInCm(180.0f);
    user->setWeightInKg(75.5f);
    user->setUsesMetricSystem(true);
    user->setGenderIsMale(false);
    // The fraction goes before the scaling: 631152000.75 becomes 631152000 and then
    // "631152000000". Scaling first would have given "631152000750".
    user->setBirthday(core::Date(631152000.75)); // the fraction is dropped
    auto outcome = Outcome::make();
    engine->registerUserSuccessError(user, outcome->success<ZVNRegisterSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));

    auto response = std::dynamic_pointer_cast<ZVNRegisterSuccessResponse>(outcome->successes.at(0));
    ASSERT_TRUE(response);
    // The id in the answer must be the one the fake assigned to the new account.
    EXPECT_EQ(fake.accountWithEmail("new@example.com")->globalId, response->globalUserId());
    // The whole body is compared, so an extra or missing key fails too. Note the unit: metric is
    // "0" and imperial "1".
    EXPECT_EQ(lastBody(), (fakews::Json{{"email", "new@example.com"},
                                        {"password", "pw123456"},
                                        {"userData",
                                         {{"firstName", "Nina"},
                                          {"lastName", "Ode"},
                                          {"height", "1.80"},
                                          {"weight", "75.50"},
                                          {"gender", "F"},
                                          {"birthday", "631152000000"},
                                          {"unit", "0"},
                                          {"countryCode", "US"},
                                          {"locale", "en"}}}}));

    // Imperial, male, no birthday, a social-network token; nothing empty is sent.
    auto social = std::make_shared<ZVNetworkUser>();
    social->setEmail("fb@example.com");
    social->setFacebookAccessToken("EAAB-new");
    social->setGenderIsMale(true);
    social->setUsesMetricSystem(false);
    // Height stays in centimetres on the user even with imperial units chosen; 175.5 is sent as
    // "1.75", not "1.76".
    social->setHeightInCm(175.5f);
    auto second = Outcome::make();
    engine->registerUserSuccessError(social, second->success<ZVNRegisterSuccessResponse>(), second->error());
    ASSERT_TRUE(waitFor([&] { return second->count() == 1; }));
    EXPECT_EQ(second->successes.size(), 1u);
    // The token and its type take the place of the password. Unset names and the unset birthday
    // are left out, while the unset weight is still sent as "0.00".
    EXPECT_EQ(lastBody(), (fakews::Json{{"accessToken", "EAAB-new"},
                                        {"tokenType", "OAuth2.0"},
                                        {"email", "fb@example.com"},
                                        {"userData",
                                         {{"height", "1.75"},
                                          {"weight", "0.00"},
                                          {"gender", "M"},
                                          {"unit", "1"},
                                          {"countryCode", "US"},
                                          {"locale", "en"}}}}));
}

TEST_F(AccountRequestsTest, theExistsCheckSendsOneIdentityAndReadsTrueAsTextOrFlag) {
    // Known only by its social id, so the third case can't succeed through an e-mail address.
    fakews::Account social;
    social.globalId = 78;
    social.facebookUserId = "10001";
    fake.addAccount(social);

    // One lookup, the exact body it must send and the answer expected from it.
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<Outcome>&)> call;
        fakews::Json sent;
        bool exists;
    };
    // Names the response type once. Because its parameter isn't auto, the table's lambdas can call
    // it without the "template" keyword.
    auto typed = [](const std::shared_ptr<Outcome>& o) {
        return o->success<ZVNCheckUserCredentialsSuccessResponse>();
    };
    const Case cases[] = {
        {"known e-mail",
         [&](auto o) { engine->checkIfEmailExistsSuccessError(kEmail, typed(o), o->error()); },
         {{"email", kEmail}},
         true},
        {"unknown e-mail",
         [&](auto o) { engine->checkIfEmailExistsSuccessError("nobody@example.com", typed(o), o->error()); },
         {{"email", "nobody@example.com"}},
         false},
        {"social id",
         [&](auto o) { engine->checkIfFacebookUserIdExistsSuccessError("10001", typed(o), o->error()); },
         {{"fbUserId", "10001"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = Outcome::make();
        c.call(outcome);
        ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
        auto response =
            std::dynamic_pointer_cast<ZVNCheckUserCredentialsSuccessResponse>(outcome->successes.at(0));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->credentialExists(), c.exists);
        // Exactly one identity goes out: the e-mail address or the social id, never both.
        EXPECT_EQ(lastBody(), c.sent);
    }

    // Answers the service might give: the flag itself, or texts other than "true".
    for (auto [answer, exists] : std::vector<std::pair<fakews::Json, bool>>{
             {true, true}, {false, false}, {"false", false}, {"TRUE", false}, {nullptr, false}, {1, false}}) {
        // Registered anew in each round, so the latest handler for the path must win. The init
        // capture copies the answer, and the handler stays valid after the loop variable is gone.
        fake.addCall("POST", "/auth/checkUserExist", false,
                     [flag = answer](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
                         return fakews::Answer::json(200, fakews::Json{{"exists", flag}});
                     });
        auto outcome = Outcome::make();
        engine->checkIfEmailExistsSuccessError(kEmail, typed(outcome), outcome->error());
        ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
        auto response =
            std::dynamic_pointer_cast<ZVNCheckUserCredentialsSuccessResponse>(outcome->successes.at(0));
        // Adds the answer's text to a failure message, since these rounds have no trace name.
        EXPECT_EQ(response->credentialExists(), exists) << answer.dump();
    }
}

TEST_F(AccountRequestsTest, resetAndLogoutAnswerPlainly) {
    loggedIn();
    auto reset = Outcome::make();
    // Reset and logout are started without waiting in between; each must still reach its own
    // callbacks.
    engine->resetPasswordOfUserWithEmailSuccessError(kEmail, reset->anySuccess(), reset->error());
    auto logout = Outcome::make();
    engine->logoutWithSuccessError(logout->anySuccess(), logout->error());
    ASSERT_TRUE(waitFor([&] { return reset->count() == 1 && logout->count() == 1; }));
    EXPECT_EQ(reset->successes.size(), 1u);
    ASSERT_EQ(logout->successes.size(), 1u);
    EXPECT_FALSE(fake.loggedInUser());
    fakews::ReceivedRequest request = fake.requestsTo("/auth/logout").at(0);
    // Logout sends no body at all, not even an empty JSON object.
    EXPECT_EQ(request.bodyBytesOnWire, 0u);
    EXPECT_TRUE(request.problems.empty());

    // A 204 answer is a success without a dictionary; a 500 an error with its status.
    fake.addFault(fakews::Fault::withStatus(204, "/auth/resetPassword"));
    fake.addFault(fakews::Fault::withStatus(500, "/auth/resetPassword"));
    auto noContent = Outcome::make();
    auto serverError = Outcome::make();
    engine->resetPasswordOfUserWithEmailSuccessError(kEmail, noContent->anySuccess(), noContent->error());
    engine->resetPasswordOfUserWithEmailSuccessError(kEmail, serverError->anySuccess(), serverError->error());
    ASSERT_TRUE(waitFor([&] { return noContent->count() == 1 && serverError->count() == 1; }));
    ASSERT_EQ(noContent->successes.size(), 1u);
    EXPECT_EQ(noContent->successes[0]->httpStatusCode(), 204);
    // No content means there is nothing to parse, yet the call still counts as a success.
    EXPECT_FALSE(noContent->successes[0]->responseDictionary());
    ASSERT_EQ(serverError->errors.size(), 1u);
    EXPECT_EQ(serverError->errors[0]->httpStatusCode(), 500);
    EXPECT_EQ(serverError->errors[0]->error()->code, 500);
}

// A loaded profile always comes back in the response, but it is merged into the engine's user only
// if it belongs to that user.
TEST_F(AccountRequestsTest, aLoadedProfileReachesTheEngineUserOnlyWhenTheIdsMatch) {
    loggedIn();
    std::shared_ptr<ZVNetworkUser> user = engine->user();
    user->setFirstname("Local");
    user->setBirthday(core::Date(100.0));
    fakews::Account other;
    other.globalId = 99;
    other.userData = {{"firstName", "Other"}};
    fake.addAccount(other);

    // Loads one profile and returns its typed response. It uses EXPECT because ASSERT returns
    // without a value, which a lambda with a result doesn't allow; if no success arrived, at(0)
    // throws instead of reading past the end.
    auto load = [&](uint64_t id) {
        auto outcome = Outcome::make();
        engine->loadUserWithGlobalIdSuccessError(id, outcome->success<ZVNLoadUserSuccessResponse>(),
                                                 outcome->error());
        EXPECT_TRUE(waitFor([&] { return outcome->count() == 1; }));
        return std::dynamic_pointer_cast<ZVNLoadUserSuccessResponse>(outcome->successes.at(0));
    };

    // Account 99 is not the engine's user: the response holds a user of its own named "Other",
    // while the local name stays.
    auto response = load(99);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->user()->globalId(), 99u);
    EXPECT_EQ(response->user()->firstname(), "Other");
    EXPECT_EQ(user->firstname(), "Local");

    // Height absent clears it; birthday absent keeps it; unit 1 is imperial; roles kept
    // when the answer has none.
    user->setRoles(core::Array{core::Value("athlete")});
    // Works on a copy of the account; the fake serves the change only after updateAccount.
    fakews::Account mine = *fake.accountWithGlobalId(kUserId);
    mine.userData = {{"firstName", "Anna"}, {"unit", 1}, {"gender", "M"}, {"roles", fakews::Json::array()}};
    fake.updateAccount(mine);
    response = load(kUserId);
    EXPECT_EQ(user->firstname(), "Anna");
    EXPECT_FALSE(user->heightInCm());
    EXPECT_EQ(user->birthday(), core::Date(100.0));
    EXPECT_FALSE(user->usesMetricSystem());
    EXPECT_TRUE(user->genderIsMale());
    EXPECT_EQ(user->roles().size(), 1u);
    EXPECT_EQ(user->email(), kEmail);

    // A height that is present but null reads as 0, unlike the absent height above, which clears
    // the value. The birthday text is in milliseconds, so "86400000" becomes 86400 seconds.
    mine.userData = {{"height", nullptr}, {"roles", {"coach"}}, {"birthday", "86400000"}};
    fake.updateAccount(mine);
    load(kUserId);
    EXPECT_EQ(user->heightInCm(), 0.0f);
    EXPECT_EQ(user->birthday(), core::Date(86400.0));
    // The size is still 1, so the new list replaced "athlete" and wasn't appended to it. ASSERT
    // keeps the index below within bounds.
    ASSERT_EQ(user->roles().size(), 1u);
    EXPECT_EQ(*user->roles()[0].asString(), "coach");
}

} // namespace
