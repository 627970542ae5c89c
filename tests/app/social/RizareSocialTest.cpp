// The sharing texts: the fitness events of a workout, a record, the level and a period; the
// share mails in every language (the strings tables' own test checks every translation's
// placeholders, and the localization falls back to English where they do not fit); and the
// posts against loopback fakes: the web service's post content, the microblog's API and the
// social network's graph.
#include "app/social/RizareSocial.h"
#include "app/database/PeriodStatistics.h"
#include "app/database/TrainingsPlanEntity.h"
#include "app/database/UserEntity.h"
#include "app/training/LevelProgress.h"
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "common/ConfiguredServices.h"
#include "common/DateUtils.h"
#include "common/FitnessApps.h"
#include "fakes/webservice/FakeWebService.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkFitnessStatistic.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkLevelInfo.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkRecordSet.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSessionCompleted.h"
#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerViewController.h"
#include "frameworks/me-area/libs/social/ZVSLogin.h"
#include "frameworks/me-area/libs/social/ZVSPost.h"
#include "platform/core/TempDataRoot.h"
#include "sdk/AccountStore.h"
#include "sdk/ComposeViewController.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialNetworkSession.h"
#include "sdk/SocialRequest.h"
#include "support/MicroblogAccount.h"
#include "support/net/FakeHttpServer.h"

#include "core/Bundle.h"
#include "core/Clock.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Format.h"
#include "core/Json.h"
#include "core/Locale.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "core/SecretStore.h"
#include "device/Device.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/Image.h"
#include "ui/TextView.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Checks the sharing code from two sides. The text tests build a workout, a level progress and
// period statistics with fixed numbers, turn them into events and mails, and compare the results.
// The post tests extend the same fixture with a window, a logged-in web service fake and two
// loopback servers; a share call then runs through compose sheet, content request and publication
// while the test turns the main loop. Both kinds of test depend on process-wide state, namely the
// clock, configuration, language and network engine, so set-up and tear-down must stay paired and
// in order.
constexpr char kPortal[] = "https://portal.example";
// The fake's account, its login and the engine's user take this same id, so the engine's requests
// belong to an account the service knows.
constexpr uint64_t kUserId = 4242;

// A plan day of two sets as the workout screen trains it: 10 repetitions 2 s apart, the 60 s
// pause (59 s taken), 12 repetitions 1.7 s apart; 95.7 s with the pause.
std::shared_ptr<RizareWorkout> trainedWorkout() {
    // Needs the fixture's manual clock: the tests compare the total duration to a millionth of a
    // second, which real time could not give.
    auto workout = RizareWorkout::create(RizareWorkout::defaultWorkoutType());
    workout->addSet(RizareSet::setForWorkoutWithRepetitionsAndPause(workout, 10, 60));
    workout->addSet(RizareSet::setForWorkoutWithRepetitionsAndPause(workout, 12, 0));
    // Switched off for the last set only; the helper ends the workout itself with stop().
    workout->sets().back()->setAutoStop(false);
    auto& loop = core::RunLoop::main();
    workout->aim();
    // The first repetition comes before any time passes, so ten repetitions span nine gaps: 9 x
    // 2.0 = 18 s.
    workout->countRepetition();
    for (int i = 0; i < 9; ++i) {
        loop.runFor(2.0);
        workout->countRepetition();
    }
    // The next repetition opens the second set. With 59 s counted for the pause, the total is 18 +
    // 59 + 11 x 1.7 = 95.7 s.
    loop.runFor(60);
    workout->countRepetition();
    for (int i = 0; i < 11; ++i) {
        loop.runFor(1.7);
        workout->countRepetition();
    }
    workout->stop();
    return workout;
}

// The numbers differ from one another, so an event that takes one field for another shows up in
// the comparisons. The same values are expected again in the mail and in the microblog post.
LevelProgress levelProgress() {
    LevelProgress p;
    p.setTrainingsPlan(std::string("Vorar"));
    p.setLevel(3);
    p.setTrainingsDay(4);
    p.setTrainingsDaysTotal(10);
    p.setGoal(60);
    p.setRepetitionsCompleted(353);
    p.setRepetitionsToGo(625);
    p.setTotalDuration(3725);
    p.setRecord(41);
    return p;
}

// A month with 100 repetitions on `days` days, best set 30.
std::shared_ptr<PeriodStatistics> monthStats(int days,
                                             PeriodStatisticsType type = PeriodStatisticsType::Month) {
    // The range is July 2013 for the year, level and overall types as well, so the events of those
    // types are also expected to carry month 7 and year 2013.
    const core::Date from = DateUtils::dateWithYearMonthDay(2013, 7, 1);
    const core::Date to = DateUtils::dateWithYearMonthDay(2013, 7, 31);
    auto stats = std::make_shared<PeriodStatistics>(type, RizareWorkout::defaultWorkoutType(), from, to, 31);
    // Only level statistics get a level; for the other types the tests expect the event's level to
    // be 0.
    if (type == PeriodStatisticsType::Level) stats->setLevel(5);
    int left = 100;
    for (int d = 0; d < days; ++d) {
        // The last day takes what integer division leaves over, so the sum stays 100: three days
        // get 33, 33 and 34. With no days the loop never runs, so nothing is divided by zero and
        // the statistics stay empty.
        const int part = d == days - 1 ? left : 100 / days;
        left -= part;
        // Slots count from 0 and calendar days from 1, so d fills slot d with July d + 1; more
        // than 31 days would leave the month. The durations have a fraction, three days adding up
        // to 602.7 s, where rounding and cutting off give different whole seconds.
        stats->addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(
            part, 30, d, false, DateUtils::dateWithYearMonthDayHourMinuteSecond(2013, 7, d + 1, 8, 0, 0),
            200.9, 10);
    }
    return stats;
}

// Puts a manual clock, a known portal address and English in place before a test and takes them
// away afterwards. Derived fixtures must call this SetUp first and this TearDown last, because
// their own objects use the clock and configuration set here.
class SocialTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept before the manual clock replaces it, so that TearDown can put it back for later
        // tests.
        previousClock = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        core::setClock(clock);
        core::Config::shared().setValues({{FitnessApps::kWebPortalBaseUrlKey, kPortal}});
        // Fixes the language, so the expected English texts do not depend on the machine's
        // settings.
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    }
    void TearDown() override {
        // Lets delayed work run out while the manual clock is still installed; after the clock is
        // put back, it would run against another time in the middle of a later test.
        core::RunLoop::main().runFor(30);
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Config::shared().setValues({});
        core::setClock(previousClock);
    }

    TempDataRoot dataRoot;
    std::shared_ptr<core::ManualClock> clock;
    std::shared_ptr<core::Clock> previousClock;
};

} // namespace

// Compares the events field by field with the inputs. Durations lose their fraction, so 95.7 s
// becomes 95, and the record is the best single set, 12, not the 22 repetitions of the whole
// workout.
TEST_F(SocialTextsTest, theEventsOfAWorkoutARecordTheLevelAndAPeriod) {
    auto workout = trainedWorkout();
    ASSERT_NEAR(workout->totalDurationIncludingPause(), 95.7, 1e-6);
    auto session = RizareSocial::sessionCompletedEvent(*workout);
    EXPECT_EQ(session->sportTypeId(), 64u);
    EXPECT_EQ(session->repetitions(), 22u);
    EXPECT_EQ(session->duration(), 95u);
    auto record = RizareSocial::recordEvent(*workout);
    EXPECT_EQ(record->record(), 12u);
    EXPECT_EQ(record->duration(), 95u);

    auto level = RizareSocial::currentLevelInfo(levelProgress());
    EXPECT_EQ(level->trainingsDay(), 4u);
    EXPECT_EQ(level->trainingsDaysTotal(), 10u);
    EXPECT_EQ(level->level(), 3u);
    EXPECT_EQ(level->sportTypeId(), 64u);
    EXPECT_EQ(level->goal(), 60u);
    EXPECT_EQ(level->repetitions(), 353u);
    EXPECT_EQ(level->repetitionsToGo(), 625u);
    EXPECT_EQ(level->duration(), 3725u);
    EXPECT_EQ(level->record(), 41u);

    struct Case {
        const char* name;
        std::shared_ptr<PeriodStatistics> stats;
        // The average divides by the days trained, not by the days of the month: 100 repetitions
        // on 3 days give 33, whereas 31 calendar days would give 3. Without a trained day it has
        // to be 0.
        uint32_t perDay, level;
        // The value that tells the kinds of period apart: 1 for a level, 2 for a month, 3 for a
        // year and 4 for overall.
        int32_t fitnessType;
    };
    const Case cases[] = {
        {"3 days", monthStats(3), 33, 0, 2},
        {"no day", monthStats(0), 0, 0, 2},
        {"level", monthStats(4, PeriodStatisticsType::Level), 25, 5, 1},
        {"year", monthStats(2, PeriodStatisticsType::Year), 50, 0, 3},
        {"overall", monthStats(2, PeriodStatisticsType::Overall), 50, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = RizareSocial::fitnessStats(*c.stats);
        EXPECT_EQ(event->sportTypeId(), 64u);
        EXPECT_EQ(event->month(), 7u);
        EXPECT_EQ(event->year(), 2013u);
        // The expectation follows the statistics, so the case without days asks for 0 repetitions,
        // and for a record of 0 below, through the same lines as the filled ones.
        EXPECT_EQ(event->repetitions(), c.stats->exerciseTotalCount() > 0 ? 100u : 0u);
        EXPECT_EQ(event->repetitionsPerDay(), c.perDay);
        EXPECT_EQ(event->record(), c.stats->recordInPeriod() > 0 ? 30u : 0u);
        EXPECT_EQ(event->duration(), static_cast<uint32_t>(c.stats->exerciseTotalDuration()));
        EXPECT_EQ(event->level(), c.level);
        EXPECT_EQ(event->fitnessType(), c.fitnessType);
    }
}

// Compares whole bodies, including the link's markup, so a changed word, space or campaign name
// fails here. The application's name is read from the code under test, which leaves the sentences
// around it as the fixed part.
TEST_F(SocialTextsTest, theEnglishShareMails) {
    const std::string subject =
        "I use the Zelvor Fitness App Collection: get fit with your iOS or Android device too!";
    const std::string app = FitnessApps::displayName();
    // The link ends at the campaign's equals sign; each expected body adds its own campaign, such
    // as email_share_workout, so the four kinds of mail stay distinguishable.
    const std::string link =
        std::string(kPortal) + "/apps/situps/pro?utm_source=situps_pro&utm_medium=iphone&utm_campaign=";
    auto workout = trainedWorkout();

    Email mail = RizareSocial::composeShareWorkoutEmail(*workout);
    EXPECT_EQ(mail.subject, subject);
    EXPECT_EQ(mail.body, "I just did a Zelvor training: 22 Sit-Ups in total! Get the <a href='" + link +
                             "email_share_workout'>" + app + " app</a> for Android and iOS now!");
    mail = RizareSocial::composeSharePersonalRecordEmail(*workout);
    // Names the best set, 12 repetitions, where the workout mail above names the total of 22.
    EXPECT_EQ(mail.body, "I've just set a Zelvor Sit-Up record: 12 Sit-Ups! Get the <a href='" + link +
                             "email_share_record'>" + app +
                             " app</a> for Android and iOS and break my record!");
    mail = RizareSocial::composeShareLevelProgressEmail(levelProgress());
    EXPECT_EQ(mail.body, "I have completed day 4 of 10 in level 3 of Zelvor " + app +
                             " app. My goal: 60 Sit-Ups.\n\nGet the <a href='" + link +
                             "email_share_progress'>" + app +
                             " app</a> for Android and iOS and start a training plan!");
    // 100 repetitions on 3 days: 33 a day; the month as the caption.
    mail = RizareSocial::composeSharePeriodStatsEmailForUserAndTrainingPlan(*monthStats(3), {}, {});
    EXPECT_EQ(mail.body, "My Sit-Up statistics for JULY 2013: Sit-Ups 100 / Sit-Ups per day: 33 / personal "
                         "record: 30\n\nGet the <a href='" +
                             link + "email_share_stats'>" + app + " app</a> for Android and iOS");
    // Overall statistics have no caption.
    mail = RizareSocial::composeSharePeriodStatsEmailForUserAndTrainingPlan(
        *monthStats(2, PeriodStatisticsType::Overall), {}, {});
    // rfind with position 0 can match only at the very start, so this is a prefix check: a caption
    // before the colon would make it fail. The rest of the body is not compared.
    EXPECT_EQ(
        mail.body.rfind("My Sit-Up statistics: Sit-Ups 100 / Sit-Ups per day: 50 / personal record: 30", 0),
        0u);
}

TEST_F(SocialTextsTest, everyLanguageFillsEveryPlaceholder) {
    auto workout = trainedWorkout();
    // Matches a percent sign, an optional position such as 1$, flags, width or precision, and a
    // letter or @, so both %d and %1$@ are found. A space counts as a flag: a translation with a
    // percent sign, a space and a word would match too, as would a percent-encoded character in a
    // link.
    const std::regex leftOver("%[0-9]*\\$?[-+ #0-9.]*[a-zA-Z@]");
    for (const char* language : {"en", "de", "es", "it", "fr"}) {
        SCOPED_TRACE(language);
        // Has to come before the mails are composed, since they take their texts in the language
        // set at that moment. The workout holds only numbers and is shared by the five languages.
        core::Locale::setPreferredLanguages(std::vector<std::string>{language});
        const Email mails[] = {
            RizareSocial::composeShareWorkoutEmail(*workout),
            RizareSocial::composeSharePersonalRecordEmail(*workout),
            RizareSocial::composeShareLevelProgressEmail(levelProgress()),
            RizareSocial::composeSharePeriodStatsEmailForUserAndTrainingPlan(*monthStats(3), {}, {}),
            RizareSocial::composeSharePeriodStatsEmailForUserAndTrainingPlan(
                *monthStats(3, PeriodStatisticsType::Overall), {}, {}),
        };
        for (const Email& mail : mails) {
            EXPECT_FALSE(std::regex_search(mail.body, leftOver)) << mail.body;
            EXPECT_FALSE(std::regex_search(mail.subject, leftOver)) << mail.subject;
            EXPECT_NE(mail.body.find(kPortal), std::string::npos) << mail.body;
        }
        // Catches a translation that fell back to English, which would pass the placeholder checks
        // above. Only the workout mail is compared this way.
        if (std::string(language) != "en") {
            // Translated, not the English text.
            EXPECT_EQ(mails[0].body.find("I just did"), std::string::npos) << mails[0].body;
        }
    }
}

namespace {

// The posts: a phone with a window, the web service's fake (logged in) behind the shared
// engine, a microblog API and a graph of the social network on loopback servers.
class SocialPostsTest : public SocialTextsTest {
protected:
    void SetUp() override {
        // Comes first, since the window and the engine below have to start out on the manual clock
        // and the test configuration.
        SocialTextsTest::SetUp();
        device::Device::current().setProfile(device::DeviceProfile::phone());
        // With animations on, a sheet needs loop time to come up, which is why a test lets the
        // loop run before it taps into one.
        ui::View::setAnimationsEnabled(true);
        root = ui::ViewController::create();
        window = ui::Window::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::AutomationDriver>(window);

        fakews::Account account;
        account.globalId = kUserId;
        account.email = "anna@example.com";
        account.password = "correct horse";
        service.addAccount(account);
        fakews::addBuiltInCalls(service);
        // The service starts before the engine is given its domain below, so the engine gets the
        // address of a running server.
        service.start();
        service.logIn(kUserId);
        auto engine = ZVNetworkEngine::defaultEngine();
        engine->setServerDomain(service.serverDomain());
        engine->setAppKey(service.options().appKey);
        engine->setAppSecret(service.options().appSecret);
        engine->setAppVersion("1.0");
        // Carries the same email, password and id as the fake's account; the engine is shared by
        // the whole process and would otherwise keep the user an earlier test left.
        auto user = std::make_shared<ZVNetworkUser>();
        user->setEmail(account.email);
        user->setPassword(account.password);
        user->setGlobalId(kUserId);
        engine->setUser(user);

        microblog.route("POST", "/1.1/statuses/update.json", fakehttp::Reply::json(200, "{\"id\": 1}"));
        graph.route("POST", "/me/feed", fakehttp::Reply::json(200, "{\"id\": \"1_2\"}"));
        graph.route("POST", "/me/photos", fakehttp::Reply::json(200, "{\"id\": \"3\"}"));
    }
    void TearDown() override {
        // Ends requests first, so no late answer reaches the window, the sheet or the service
        // while they are taken down below.
        ZVNetworkEngine::defaultEngine()->cancelAllRequests();
        // Alerts live on windows of their own: none may wait over the next test.
        for (int i = 0; i < 10; ++i)
            if (auto alert = ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
        // The driver works on the window, so it goes before the window and its root controller.
        driver.reset();
        window->setHidden(true);
        window.reset();
        root.reset();
        sdk::SocialNetworkKit::resetForTesting();
        service.stop();
        // Last, because it turns the loop for another 30 s and then removes the clock and
        // configuration. Callbacks may still run in that time, after the test's own variables are
        // gone.
        SocialTextsTest::TearDown();
    }

    void withMicroblogAccount() { testsupport::microblogAccountOnTheDevice(microblog.baseUrl()); }
    // The social network with a session kept from an earlier login that may publish.
    void withSocialNetworkSession() {
        // The app id is the same here, in the login options and in the stored session, so that the
        // session fits the configured application. The addresses below lead graph and dialog
        // requests to the loopback server.
        core::Config::shared().setValue(ConfiguredServices::kFacebookAppIdConfigKey, "123456789012345");
        core::Config::shared().setValue(sdk::SocialNetworkKit::kGraphURLConfigKey, graph.baseUrl());
        core::Config::shared().setValue(sdk::SocialNetworkKit::kDialogURLConfigKey, graph.baseUrl());
        ZVSLogin::setDefaultOptionsForSocialCommunityWithType(
            {{ZVSLoginOptionFacebookAppIdKey, "123456789012345"},
             {ZVSLoginOptionFacebookPermissionsKey, core::Array{"email"}},
             {ZVSLoginOptionFacebookAudienceKey, ZVSLoginOptionFacebookAudienceOnlyMe},
             {ZVSLoginOptionFacebookURLSchemeSuffixKey, "pro"}},
            ZVSSocialCommunityTypeFacebook);
        // Stored in the form in which the kit keeps a session, so the session is read back from
        // the store instead of going through a login.
        core::SecretStore::shared().set(
            sdk::SocialNetworkKit::kSessionSecretKey,
            core::Json::serialize(core::Dictionary{{"appId", "123456789012345"},
                                                   {"token", "session-token"},
                                                   {"expires", 0},
                                                   {"permissions", core::Array{"email", "publish_stream"}}}));
        // As the application's start does, the kept session becomes the active one.
        auto kept = sdk::SocialNetworkSession::storedSession();
        // On failure this leaves the helper before a null session could become the active one.
        ASSERT_TRUE(kept);
        sdk::SocialNetworkSession::setActiveSession(kept);
    }

    // The callbacks: how often each ran.
    struct Outcome {
        // Counters instead of flags, so a callback that runs twice is seen. Tests hold them by
        // shared pointer and the callbacks keep a copy, so one that runs late, even during
        // TearDown, still writes to living memory.
        int completions = 0, errors = 0;
    };
    RizareSocial::Callback done(const std::shared_ptr<Outcome>& o) {
        return [o] { ++o->completions; };
    }
    RizareSocial::Callback failed(const std::shared_ptr<Outcome>& o) {
        return [o] { ++o->errors; };
    }
    static bool waitFor(const std::function<bool()>& condition) {
        // Returns as soon as the condition holds, or gives up after 20 s; the result is only
        // useful if the caller asserts it.
        return core::RunLoop::main().runUntil(condition, 20.0);
    }
    std::shared_ptr<sdk::ComposeViewController> sheet() const {
        // Null when nothing is presented and also when the presented controller is of another
        // type, so tests use it both to wait for the sheet and to show that none came up.
        return std::dynamic_pointer_cast<sdk::ComposeViewController>(root->presentedViewController());
    }
    fakews::Json parametersSentTo(const std::string& community) const {
        // Takes the latest request for that community, and an empty JSON value when none was sent.
        auto sent = service.requestsTo("/socialMedia/v2/sportSession/" + community);
        return sent.empty() ? fakews::Json() : sent.back().json;
    }

    fakews::FakeWebService service;
    fakehttp::FakeHttpServer microblog;
    fakehttp::FakeHttpServer graph;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::AutomationDriver> driver;
};

} // namespace

// Follows a microblog post from start to end. Here the service is asked for the text before the
// sheet appears, so the request can be checked before anything is posted.
TEST_F(SocialPostsTest, theLevelProgressGoesToTheMicroblogWithTheServicesText) {
    withMicroblogAccount();
    auto outcome = std::make_shared<Outcome>();
    RizareSocial::shareLevelProgressOnTwitterFromViewControllerCompletionError(
        levelProgress(), root, done(outcome), failed(outcome));
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    const fakews::Json sent = parametersSentTo("twitter");
    EXPECT_EQ(sent["postKey"], "Fitness.levelInfo");
    // Compares the whole object, so a missing or additional parameter fails as well. The duration
    // goes out in milliseconds: 3725 s become 3725000.
    EXPECT_EQ(sent["parameters"], (fakews::Json{{"trainingDay", 4},
                                                {"trainingDaysTotal", 10},
                                                {"level", 3},
                                                {"sportTypeId", 64},
                                                {"goal", 60},
                                                {"repetitions", 353},
                                                {"repetitionsToGo", 625},
                                                {"duration", 3725000},
                                                {"record", 41}}));
    // The sheet holds the service's text.
    EXPECT_FALSE(sheet()->text().empty());
    sheet()->post();
    ASSERT_TRUE(waitFor([&] { return outcome->completions + outcome->errors > 0; }));
    // Another second after the first callback gives a wrong second one the time to show up in the
    // counts.
    core::RunLoop::main().runFor(1);
    EXPECT_EQ(outcome->completions, 1);
    EXPECT_EQ(outcome->errors, 0);
    ASSERT_EQ(microblog.requestCount(), 1u);
    EXPECT_NE(microblog.requests()[0].body.find("status="), std::string::npos);
}

// Covers two ways to fail before a sheet exists: no account on the device, and a service that
// gives no content.
TEST_F(SocialPostsTest, withoutAMicroblogAccountOrWithoutPostContentTheErrorCallbackRunsOnce) {
    // No account: one alert says the microblog is not configured, nothing is asked of the
    // service, no sheet shows, and the error callback runs once.
    auto outcome = std::make_shared<Outcome>();
    // Taken before the share, so the requests made during set-up do not count.
    const size_t asked = service.requestCount();
    RizareSocial::shareWorkoutOnTwitterFromViewControllerCompletionError(trainedWorkout(), root,
                                                                         done(outcome), failed(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome->errors > 0; }));
    EXPECT_EQ(service.requestCount(), asked);
    auto told = ui::AlertView::visibleAlert();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->message(), "Twitter is not configured on this device.");
    told->dismissWithClickedButtonIndex(0, false);

    // The service fails: logged, no sheet, the error callback once; without an error callback
    // nothing runs.
    withMicroblogAccount();
    // Two failures, one for each of the two shares below.
    service.addFault(fakews::Fault::withStatus(500), 2);
    // Must exist before the shares start, since the message is looked for in what was logged from
    // here on.
    core::LogCapture log;
    auto second = std::make_shared<Outcome>();
    RizareSocial::sharePersonalRecordOnTwitterFromViewControllerCompletionError(trainedWorkout(), root,
                                                                                done(second), failed(second));
    RizareSocial::sharePersonalRecordOnTwitterFromViewControllerCompletionError(trainedWorkout(), root,
                                                                                done(second), nullptr);
    ASSERT_TRUE(waitFor([&] { return second->errors > 0; }));
    // The wait above ends with the first share's error. These two seconds let the second share
    // fail too, which has no error callback, and show that neither counter rises again.
    core::RunLoop::main().runFor(2);
    EXPECT_EQ(outcome->errors, 1);
    EXPECT_EQ(second->errors, 1);
    EXPECT_EQ(second->completions, 0);
    EXPECT_FALSE(sheet());
    EXPECT_TRUE(log.contains("error posting to twitter"));
}

// Unlike the microblog, the social network shows the sheet first and asks the service for content
// after the post, because the user's text travels in that request.
TEST_F(SocialPostsTest, aWorkoutGoesToTheSocialNetworkWithTheServicesParametersAndWithoutThePicture) {
    withSocialNetworkSession();
    auto outcome = std::make_shared<Outcome>();
    RizareSocial::shareWorkoutOnFacebookFromViewControllerCompletionError(trainedWorkout(), root,
                                                                          done(outcome), failed(outcome));
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    // The compose sheet shows the application's icon.
    EXPECT_EQ(sheet()->images().size(), 1u);
    // The user writes a text, once the sheet is up.
    core::RunLoop::main().runFor(1);
    auto text = driver->findByClass<ui::TextView>();
    ASSERT_TRUE(text);
    // The tap gives the text view the focus, without which the typed characters would have nowhere
    // to go.
    ASSERT_TRUE(driver->tap(text));
    ASSERT_TRUE(driver->type("Done for today"));
    sheet()->post();
    ASSERT_TRUE(waitFor([&] { return outcome->completions + outcome->errors > 0; }));
    core::RunLoop::main().runFor(1);
    EXPECT_EQ(outcome->completions, 1);
    EXPECT_EQ(outcome->errors, 0);
    const fakews::Json sent = parametersSentTo("facebook");
    EXPECT_EQ(sent["postKey"], "Fitness.sessionCompleted");
    EXPECT_EQ(sent["parameters"]["repetitions"], 22);
    // The fraction is cut off before the conversion to milliseconds: 95.7 s become 95 and then
    // 95000, not 95700.
    EXPECT_EQ(sent["parameters"]["duration"], 95000);
    EXPECT_EQ(sent["parameters"]["message"], "Done for today");
    // A feed post with the service's parameters, no picture.
    ASSERT_EQ(graph.requestCount(), 1u);
    const auto posted = graph.requests()[0];
    EXPECT_EQ(posted.path, "/me/feed");
    // The service's post key has to arrive in the feed post itself, which shows that the content
    // fetched was passed on.
    EXPECT_NE(posted.body.find("Fitness.sessionCompleted"), std::string::npos) << posted.body;
}

// The counterpart to the workout post: the sheet's picture is a 400 by 300 chart, and it is
// published, so the request goes to the photos path instead of the feed.
TEST_F(SocialPostsTest, aPeriodGoesToTheSocialNetworkWithItsChart) {
    withSocialNetworkSession();
    auto outcome = std::make_shared<Outcome>();
    RizareSocial::sharePeriodStatsOnFacebookFromViewControllerCompletionError(monthStats(3), root,
                                                                              done(outcome), failed(outcome));
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    ASSERT_EQ(sheet()->images().size(), 1u);
    EXPECT_EQ(sheet()->images()[0]->size().width, 400);
    EXPECT_EQ(sheet()->images()[0]->size().height, 300);
    sheet()->post();
    ASSERT_TRUE(waitFor([&] { return outcome->completions + outcome->errors > 0; }));
    EXPECT_EQ(outcome->completions, 1);
    EXPECT_EQ(parametersSentTo("facebook")["postKey"], "Fitness.statisticsByMonth");
    ASSERT_EQ(graph.requestCount(), 1u);
    EXPECT_EQ(graph.requests()[0].path, "/me/photos");
}

// The sheet still comes up, as the service is asked only after the post; the failure then has to
// stop the publication, so the graph sees no request.
TEST_F(SocialPostsTest, aFailedContentRequestNeverPublishesAndCallsTheErrorCallbackOnce) {
    withSocialNetworkSession();
    service.addFault(fakews::Fault::withStatus(503));
    core::LogCapture log;
    auto outcome = std::make_shared<Outcome>();
    RizareSocial::shareLevelProgressOnFacebookFromViewControllerCompletionError(
        levelProgress(), root, done(outcome), failed(outcome));
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    sheet()->post();
    ASSERT_TRUE(waitFor([&] { return outcome->errors > 0; }));
    // Time for a second error callback or a late publication, either of which the counts below
    // would reveal.
    core::RunLoop::main().runFor(2);
    EXPECT_EQ(outcome->errors, 1);
    EXPECT_EQ(outcome->completions, 0);
    EXPECT_EQ(graph.requestCount(), 0u);
    EXPECT_TRUE(log.contains("error posting to facebook"));
}

// Runs the same invitation twice, first without a usable login and then with the kept session. The
// completion fails the test if it ever runs, so neither a failed login nor the mere showing of the
// picker may call it.
TEST_F(SocialPostsTest, theFacebookInvitationOffersTheFriendPickerOnlyAfterALogin) {
    // Without login options the login fails: nothing is shown, no callback runs.
    core::LogCapture quiet;
    RizareSocial::inviteFacebookFriendsFromViewControllerCompletion(root, [] { FAIL() << "not called"; });
    // Nothing signals that the login failed, so the test gives it two seconds and then checks that
    // no controller was presented.
    core::RunLoop::main().runFor(2);
    EXPECT_FALSE(root->presentedViewController());

    withSocialNetworkSession();
    // Set up before the second invitation, so the friends request finds an answer.
    graph.route(
        "GET", "/me/friends",
        fakehttp::Reply::json(200, R"({"data": [{"id": "7", "name": "Ben Cole", "installed": true}]})"));
    RizareSocial::inviteFacebookFriendsFromViewControllerCompletion(root, [] { FAIL() << "not called"; });
    ASSERT_TRUE(waitFor([&] { return root->presentedViewController() != nullptr; }));
    auto picker =
        std::dynamic_pointer_cast<ZVSInviteFriendsPickerViewController>(root->presentedViewController());
    ASSERT_TRUE(picker);
    const std::string shortName = FitnessApps::displayName(false);
    EXPECT_EQ(picker->message(),
              "Get the Zelvor " + shortName + " app for Android and iOS and start your training!");
    EXPECT_EQ(picker->hint(), "Tell your friends about how Zelvor " + shortName +
                                  " keeps you motivated and see if they can beat your records!");
    // Without animation the picker is gone at once, and TearDown does not meet a transition still
    // running.
    root->dismissViewControllerAnimated(false);
}
