// The gamification module's syncs against the loopback fake of the web service: what it
// sends, what it stores, what it reports, and how it treats errors, the locale and the
// return to the foreground.
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/libs/database/DatabaseFixture.h"

#include "fakes/webservice/FakeWebService.h"
#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"

#include "common/ZVURLImageLoader.h"
#include "core/DispatchQueue.h"
#include "core/Locale.h"
#include "core/UserDefaults.h"
#include "device/Application.h"

#include <algorithm>
#include <fstream>

namespace {

using fakews::Json;

// One id ties the fake's account, the network user, the stored user and the entity id of the
// badges together.
constexpr uint64_t kUserId = 4242;

// Builds a badge as the service sends it, with times in milliseconds. The category and group are
// fixed, so badges built here land in one category and one stack, and the id doubles as the
// priority within that stack. The flag sets both the state text and fulfilled. The awarded image
// address is a parameter so that a test can change it alone.
Json badge(int64_t id, int64_t timestamp, bool fulfilled, const char* awardedImage = "https://img/a") {
    return Json{{"entityType", "user"},
                {"entityId", kUserId},
                {"resourceType", "badge"},
                {"resourceId", id},
                {"resourceTimestamp", timestamp},
                {"content",
                 {{"categoryName", "situps"},
                  {"groupType", "stack"},
                  {"groupName", "Reps"},
                  {"sortOrder", 1},
                  {"groupPriority", id},
                  {"translations", {{"title", "Badge " + std::to_string(id)}}},
                  {"stateAssetBaseUrls", {{"awarded", awardedImage}, {"visible", "https://img/v"}}}}},
                {"state", {{"currentState", fulfilled ? "awarded" : "visible"}, {"fulfilled", fulfilled}}}};
}

// A record is a fulfilled badge with another resource type. It can therefore show that being
// fulfilled is not enough to be announced as a new badge.
Json record(int64_t id, int64_t timestamp) {
    Json r = badge(id, timestamp, true);
    r["resourceType"] = "record";
    return r;
}

// Keeps each announcement as it came, including the difference between an absent list and an empty
// one, which the module uses for different outcomes.
struct Delegate : ZVMGamificationModuleDelegate {
    std::vector<std::optional<ZVMGamificationBadges>> calls;
    void didReceiveNewBadgesAfterSessionUpload(const std::optional<ZVMGamificationBadges>& badges) override {
        calls.push_back(badges);
    }
};

// Connects a real engine and module to the fake service and a database on disk. Work finishes in
// later turns of the main loop, so tests start something, wait on the loop, and only then check.
// What the delegate and the observers collect adds up over a whole test.
class GamificationModuleTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The locale is fixed because the module stores it beside the sync time and compares it
        // later. The identifier en_US with the language en gives the stored text "en-US".
        core::Locale::setCurrentIdentifier(std::string("en_US"));
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        fakews::Account account;
        account.globalId = kUserId;
        account.email = "anna@example.com";
        account.password = "secret";
        fake.addAccount(account);
        fake.start();
        records = fakews::addRecordCalls(fake);
        records->update([](fakews::RecordCallsState& s) {
            // The service's clock in milliseconds. The module keeps it as the time of the last
            // update, so 1355000100000 becomes the date 1355000100.0 and goes back out with the
            // next sync.
            s.now = 1355000100000;
            s.badges = {badge(1, 1355000000000, true), badge(2, 1355000000000, false)};
            s.records = {record(9, 1355000000000)};
        });
        fake.logIn(kUserId);

        engine = ZVNetworkEngine::create();
        engine->setServerDomain(fake.serverDomain());
        engine->setAppKey(fake.options().appKey);
        engine->setAppSecret(fake.options().appSecret);
        engine->setAppVersion("1.0");
        auto networkUser = std::make_shared<ZVNetworkUser>();
        networkUser->setEmail(account.email);
        networkUser->setPassword(account.password);
        networkUser->setGlobalId(kUserId);
        engine->setUser(networkUser);

        module = ZVMGamificationModule::create();
        user = ZVDatabaseUser::createEntity();
        user->setGlobalId(kUserId);
        // The user is saved before the module gets it, so the syncs work with a user that is
        // already in the store.
        EXPECT_TRUE(user->save());
        module->setCurrentUser(user);
        module->setNetworkEngine(engine);
        module->setDelegate(delegate);
        for (const char* name :
             {kNotifyGamificationSyncForCurrentUserWillStart, kNotifyGamificationSyncForCurrentUserFinished,
              kNotifyGamificationSyncForCurrentUserFailed, kNotifyGamificationDataChanged}) {
            // Only notifications sent by this module are taken. The callbacks write into the
            // fixture, so the observations must be dropped before it goes away.
            observations.push_back(core::NotificationCenter::defaultCenter().addObserver(
                name, module.get(), [this](const core::Notification& n) {
                    posted.push_back(n.name);
                    // Overwritten by each of the four notifications, not just the finished one. It
                    // belongs to the end of a sync only when it is read after that end and before
                    // anything else is posted.
                    finishedUserObject = n.userObject();
                }));
        }
    }

    void TearDown() override {
        // The observers go first, so nothing posted during the shutdown is recorded. Requests are
        // cancelled before the service stops, and the loop runs once more while the module still
        // exists, so that callbacks already queued do not meet a destroyed one.
        observations.clear();
        engine->cancelAllRequests();
        fake.stop();
        loop().runPending();
        module.reset();
        // The locale overrides are global to the process and would otherwise carry over into the
        // next test.
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Locale::setPreferredLanguages(std::nullopt);
        DatabaseTest::TearDown();
    }

    // Syncs on request and waits for the end (finished or failed).
    void sync() {
        // Remembers how much was posted before, so that the end of an earlier sync is not taken
        // for the end of this one.
        size_t before = posted.size();
        module->syncGamificationDataForCurrentUser();
        waitFor([&] {
            for (size_t i = before; i < posted.size(); ++i) {
                if (posted[i] == kNotifyGamificationSyncForCurrentUserFinished ||
                    posted[i] == kNotifyGamificationSyncForCurrentUserFailed)
                    return true;
            }
            return false;
        });
        // Runs what is still queued behind the final notification, so the checks see the settled
        // state.
        loop().runPending();
    }

    // The time sent with the latest sync request, as text in milliseconds. "0" is what the module
    // sends when it wants everything; an empty text means there was no request or no such field.
    std::string lastSentTimestamp() const {
        auto sent = fake.requestsTo("/users/gamification/sync");
        return sent.empty() ? std::string() : sent.back().json.value("lastUpdatedAt", std::string());
    }
    size_t syncRequests() const { return fake.requestsTo("/users/gamification/sync").size(); }
    // Counts badges and records together, since both are rows of one entity. The default answer of
    // two badges and one record gives 3.
    size_t storedItems() const {
        return storedCount("ZVMCoreDataGamificationModel",
                           applicationSupportFile("ZVMCoreDataGamificationDataValue.sqlite"),
                           "ZVMCoreDataGamificationData");
    }
    // An absent list and an empty one both give no ids, so tests that care about the difference
    // check the optional itself.
    static std::vector<int64_t> ids(const std::optional<ZVMGamificationBadges>& badges) {
        std::vector<int64_t> out;
        if (badges)
            for (const auto& b : *badges)
                out.push_back(b->resourceId());
        return out;
    }

    // Members are destroyed in reverse order, so the fake, declared first, outlives the engine and
    // the module that talk to it.
    fakews::FakeWebService fake;
    std::shared_ptr<fakews::RecordCalls> records;
    std::shared_ptr<ZVNetworkEngine> engine;
    std::shared_ptr<ZVMGamificationModule> module;
    std::shared_ptr<ZVDatabaseUser> user;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::vector<core::Observation> observations;
    // The notification names in the order they were posted, over the whole test. Helpers compare
    // positions or counts from before and after instead of clearing it.
    std::vector<std::string> posted;
    core::Value finishedUserObject;
};

// Two syncs in a row, because the second depends on what the first one stored: the time to send,
// and which badges were already fulfilled.
TEST_F(GamificationModuleTest, theFirstSyncSendsZeroStoresEverythingAndReportsFulfilledBadges) {
    sync();
    EXPECT_EQ(lastSentTimestamp(), "0");
    EXPECT_EQ(posted, (std::vector<std::string>{kNotifyGamificationSyncForCurrentUserWillStart,
                                                kNotifyGamificationSyncForCurrentUserFinished}));
    ASSERT_EQ(delegate->calls.size(), 1u);
    // Only badge 1 is announced. Badge 2 is still open, and record 9 is fulfilled but is not a
    // badge.
    EXPECT_EQ(ids(delegate->calls[0]), std::vector<int64_t>{1});
    ASSERT_TRUE(finishedUserObject.asArray());
    EXPECT_EQ(finishedUserObject.asArray()->size(), 1u);
    EXPECT_FALSE(module->isSyncing());

    // The stored time is the service's now, 1355000100000 milliseconds, not the device's clock.
    EXPECT_EQ(user->lastGamificationDataUpdatedAt(), core::Date(1355000100.0));
    EXPECT_EQ(core::UserDefaults::standard().stringForKey(kGamificationLocaleDefaultsKey), "en-US");
    EXPECT_EQ(user->badges().size(), 2u);
    EXPECT_EQ(user->records().size(), 1u);
    EXPECT_EQ(storedItems(), 3u);
    EXPECT_EQ(storedCount("ZVMCoreDataUserGamificationAware",
                          applicationSupportFile("ZVCoreDataUserGamificationAware.sqlite"),
                          "ZVCoreDataUserGamificationAware"),
              1u);
    auto categories = module->badgeCategoriesForCurrentUser();
    ASSERT_TRUE(categories);
    // Both badges name the category "situps", so there is one category, with one of its two badges
    // fulfilled.
    ASSERT_EQ(categories->count(), 1u);
    EXPECT_EQ((*categories)[0]->fulfilledDataCount(), 1);
    EXPECT_EQ(module->recordsForCurrentUser()->count(), 1u);

    // The next sync sends the server time; an open badge that became fulfilled is new, the
    // one fulfilled before is not.
    records->update([](fakews::RecordCallsState& s) {
        s.now = 1355000200000;
        s.badges = {badge(1, 1355000150000, true), badge(2, 1355000150000, true)};
    });
    sync();
    EXPECT_EQ(lastSentTimestamp(), "1355000100000");
    ASSERT_EQ(delegate->calls.size(), 2u);
    EXPECT_EQ(ids(delegate->calls[1]), std::vector<int64_t>{2});
    // The ids are known already, so the second answer updates the three stored items and adds
    // none.
    EXPECT_EQ(storedItems(), 3u);
    EXPECT_EQ((*module->badgeCategoriesForCurrentUser())[0]->totalDataCount(), 2);
}

// Only the region changes; the preferred language stays en. The stored text becomes "en-AT", made
// from the preferred language and the region of the identifier, and that difference alone is
// enough to ask for everything again.
TEST_F(GamificationModuleTest, aLocaleChangeSendsZeroAndUpdatesInPlace) {
    sync();
    core::Locale::setCurrentIdentifier(std::string("de_AT"));
    sync();
    EXPECT_EQ(lastSentTimestamp(), "0");
    EXPECT_EQ(storedItems(), 3u);
    EXPECT_EQ(user->badges().size(), 2u);
    EXPECT_EQ(core::UserDefaults::standard().stringForKey(kGamificationLocaleDefaultsKey), "en-AT");
    // Everything came again, but nothing was new.
    ASSERT_EQ(delegate->calls.size(), 2u);
    // The list is empty because badge 1 was already stored as fulfilled. Had the items been
    // deleted and created again, it would be announced a second time.
    EXPECT_TRUE(ids(delegate->calls[1]).empty());
}

// Both entries come in one answer, so the second must find the item made for the first even though
// it was not in the store when the sync began.
TEST_F(GamificationModuleTest, twoEntriesWithOneIdGiveOneBadge) {
    records->update([](fakews::RecordCallsState& s) {
        s.badges = {badge(5, 1355000000000, false), badge(5, 1355000000000, true)};
        s.records = {};
    });
    sync();
    EXPECT_EQ(user->badges().size(), 1u);
    EXPECT_EQ(module->allBadges()->count(), 1u);
    EXPECT_EQ((*module->badgeCategoriesForCurrentUser())[0]->totalDataCount(), 1);
}

// Both answers end as finished, but the delegate can tell them apart: 204 gives no list at all,
// 503 gives an empty one. Neither sets the time of the last update, so the next sync still asks
// for everything.
TEST_F(GamificationModuleTest, nothingNewAndABusyServiceEndAsSuccesses) {
    fake.addFault(fakews::Fault::withStatus(204, "/users/gamification/sync"));
    sync();
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_FALSE(delegate->calls[0]);
    EXPECT_TRUE(finishedUserObject.isNull());
    EXPECT_FALSE(user->lastGamificationDataUpdatedAt());

    fake.addFault(fakews::Fault::withStatus(503, "/users/gamification/sync"));
    sync();
    ASSERT_EQ(delegate->calls.size(), 2u);
    ASSERT_TRUE(delegate->calls[1]);
    EXPECT_TRUE(delegate->calls[1]->empty());
    EXPECT_EQ(posted.back(), kNotifyGamificationSyncForCurrentUserFinished);
    EXPECT_FALSE(user->lastGamificationDataUpdatedAt());
    // The fake still holds its three items, but neither faulted answer delivered them.
    EXPECT_EQ(storedItems(), 0u);
    EXPECT_FALSE(module->isSyncing());
}

// After an ordinary error the module must look as it did after the last good sync, except for the
// failed notification.
TEST_F(GamificationModuleTest, otherErrorsKeepTheDataAndTheTimes) {
    sync();
    const core::Date finished = module->lastTimeGamificationSyncFinished();
    // Moves the clock so that a finish time wrongly set by the failed sync would differ from the
    // remembered one.
    clock->advance(100);
    fake.addFault(fakews::Fault::withStatus(500, "/users/gamification/sync"));
    sync();
    EXPECT_EQ(posted.back(), kNotifyGamificationSyncForCurrentUserFailed);
    // Still the one call from the first sync: a failure does not reach the delegate.
    EXPECT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(module->lastTimeGamificationSyncFinished(), finished);
    EXPECT_EQ(user->lastGamificationDataUpdatedAt(), core::Date(1355000100.0));
    EXPECT_EQ(module->allBadges()->count(), 2u);
    EXPECT_FALSE(module->isSyncing());
}

// The order inside the module matters here: the time, the locale and the announcement may follow
// only once the store has accepted the data. If the time were kept although the commit failed, the
// next sync would ask only for later changes and the refused items would be missed.
TEST_F(GamificationModuleTest, anAnswerTheStoreRefusesFailsTheSyncAndIsAskedForAgain) {
    auto file = ZVDatabase::persistentStoreCoordinatorForKey("ZVMCoreDataGamificationModel");
    ASSERT_TRUE(file);
    // The hook lets other writes pass and refuses only the commit, so the error comes at the last
    // step, when the answer has already been turned into items.
    file->setFaultHook([](store::PersistentStore::Write write) -> std::optional<core::Error> {
        if (write != store::PersistentStore::Write::Commit) return std::nullopt;
        return store::makeError(store::ErrorCode::Database, "disk I/O error");
    });
    sync();
    // Nothing announced, no sync time or locale marked as synced, nothing stored.
    EXPECT_EQ(posted.back(), kNotifyGamificationSyncForCurrentUserFailed);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_FALSE(user->lastGamificationDataUpdatedAt());
    EXPECT_FALSE(core::UserDefaults::standard().stringForKey(kGamificationLocaleDefaultsKey));
    EXPECT_EQ(storedItems(), 0u);
    EXPECT_FALSE(module->isSyncing());

    // The next sync asks for everything again and announces the badge then.
    file->setFaultHook(nullptr);
    sync();
    EXPECT_EQ(lastSentTimestamp(), "0");
    EXPECT_EQ(posted.back(), kNotifyGamificationSyncForCurrentUserFinished);
    ASSERT_EQ(delegate->calls.size(), 1u);
    // Badge 1 counts as new again, because the refused commit left no fulfilled badge behind.
    EXPECT_EQ(ids(delegate->calls[0]), std::vector<int64_t>{1});
    EXPECT_EQ(storedItems(), 3u);
    EXPECT_EQ(user->badges().size(), 2u);
}

TEST_F(GamificationModuleTest, aChangedImageAddressDropsBothCachedSizes) {
    sync();
    auto loader = module->imageLoader();
    // Puts a file where the loader would keep the image for this address. The folders are made
    // first, as ofstream does not create them, and the temporary stream closes at the end of its
    // statement, so the file is complete on return.
    auto cache = [&](const std::string& url) {
        std::string path = loader->imagePathFromURL(url);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "jpeg";
        return path;
    };
    const std::string awardedPhone = cache("https://img/a_iphone@2x.jpg");
    const std::string awardedTablet = cache("https://img/a_ipad@2x.jpg");
    const std::string visiblePhone = cache("https://img/v_iphone@2x.jpg");

    records->update([](fakews::RecordCallsState& s) {
        // Only the awarded address changes, from a to a2. The visible address stays the same, so
        // its cached file must survive.
        s.badges = {badge(1, 1355000150000, true, "https://img/a2")};
        s.records = {};
    });
    sync();
    EXPECT_FALSE(std::filesystem::exists(awardedPhone));
    EXPECT_FALSE(std::filesystem::exists(awardedTablet));
    EXPECT_TRUE(std::filesystem::exists(visiblePhone));
    EXPECT_EQ(module->allBadges()->objectForKey(1)->imageBaseUrlAwarded(), "https://img/a2");
}

// The gamification part of an upload's answer: its time, and badge 7 fulfilled.
core::Dictionary uploadAnswerWithBadgeSeven() {
    // Built from core types rather than Json, because the tests hand it straight to the module
    // without going through the fake. The badge has no group type or state text, only what is
    // needed to store it and count it as fulfilled.
    return core::Dictionary{
        {"now", 1355000300000LL},
        {"badges",
         core::Array{core::Value(core::Dictionary{{"resourceType", "badge"},
                                                  {"resourceId", 7},
                                                  {"content", core::Dictionary{{"categoryName", "situps"}}},
                                                  {"state", core::Dictionary{{"fulfilled", true}}}})}}};
}

// An upload's answer can carry gamification data and then acts as a sync without a request of its
// own. The test follows the stored time through each step, since both uploads and syncs send it.
TEST_F(GamificationModuleTest, anUploadAnswerStoresItsTimeWithTheLocale) {
    // An answer without a gamification part, like a null one, is turned down with false and starts
    // nothing, so no notification follows.
    EXPECT_FALSE(module->parseAndHandleGamificationDataResponse(
        std::make_shared<ZVNSuccessResponse>(200, core::Dictionary{{"id", 1}})));
    EXPECT_FALSE(module->parseAndHandleGamificationDataResponse(nullptr));
    EXPECT_TRUE(posted.empty());
    // Nothing synced yet: an upload sends no time.
    EXPECT_FALSE(ZVMGamificationModule::lastGamificationDataUpdatedAtToSend(*user));

    const core::Dictionary part = uploadAnswerWithBadgeSeven();
    ASSERT_TRUE(module->parseAndHandleGamificationDataResponse(
        std::make_shared<ZVNSuccessResponse>(200, core::Dictionary{{"gamification", part}})));
    // The call returns with the sync already marked as running; the handling ends in a later turn
    // of the loop, hence the wait.
    EXPECT_TRUE(module->isSyncing());
    waitFor([&] { return !module->isSyncing(); });
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(ids(delegate->calls[0]), std::vector<int64_t>{7});
    EXPECT_EQ(user->lastGamificationDataUpdatedAt(), core::Date(1355000300.0));
    EXPECT_EQ(core::UserDefaults::standard().stringForKey(kGamificationLocaleDefaultsKey), "en-US");
    // The time may be sent because the stored locale "en-US" still matches the current one.
    EXPECT_EQ(ZVMGamificationModule::lastGamificationDataUpdatedAtToSend(*user), core::Date(1355000300.0));

    // The next requested sync asks from the upload's time.
    sync();
    EXPECT_EQ(lastSentTimestamp(), "1355000300000");

    // 204 from an upload: the time is kept, nothing is new.
    ASSERT_TRUE(module->parseAndHandleGamificationDataResponse(std::make_shared<ZVNSuccessResponse>(
        204, core::Dictionary{{"gamification", core::Dictionary{{"now", 1355000900000LL}}}})));
    // Although nothing is new, the part's now of 1355000900000 replaces the stored time. The 204
    // to a requested sync brings no such part and sets none.
    waitFor([&] { return !module->isSyncing(); });
    EXPECT_FALSE(delegate->calls.back());
    EXPECT_EQ(user->lastGamificationDataUpdatedAt(), core::Date(1355000900.0));

    // In another language the stored time is not sent: every item is needed in it.
    core::Locale::setPreferredLanguages(std::vector<std::string>{"de"});
    EXPECT_FALSE(ZVMGamificationModule::lastGamificationDataUpdatedAtToSend(*user));
}

// A logout that comes between the handling of an answer and the announcement of its badges (the
// module is told in a later turn of the main loop): the badges go to nobody.
TEST_F(GamificationModuleTest, badgesWhoseUserLoggedOutOnTheirWayAreAnnouncedToNobody) {
    const core::Dictionary part = uploadAnswerWithBadgeSeven();
    ASSERT_TRUE(module->parseAndHandleGamificationDataResponse(
        std::make_shared<ZVNSuccessResponse>(200, core::Dictionary{{"gamification", part}})));
    // Queued rather than called directly, so the logout happens in a turn after the answer has
    // been accepted.
    core::DispatchQueue::main()->async([this] { module->setCurrentUser(nullptr); });
    waitFor([&] { return !module->isSyncing(); });
    // The delegate is still called and the sync still ends as finished, only without badges.
    // Whoever waits for the end is not left hanging.
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_FALSE(delegate->calls[0]);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), kNotifyGamificationSyncForCurrentUserFinished), 1);
    EXPECT_TRUE(finishedUserObject.isNull());
}

// The module marks itself as syncing within the call that starts a sync, so further triggers in
// the same turn find it busy and start nothing.
TEST_F(GamificationModuleTest, requestsWithinOneTurnOfTheLoopMakeOneSync) {
    struct Case {
        const char* name;
        std::function<void()> inOneTurn;
        // How many requests must reach the service. An upload's answer brings its own data, so
        // that case expects 0 although a sync was asked for as well.
        size_t requests;
    };
    const core::Dictionary uploadAnswer{{"gamification", core::Dictionary{{"now", 1355000300000LL}}}};
    for (const Case& c : {
             Case{"two requests",
                  [&] {
                      module->syncGamificationDataForCurrentUser();
                      module->syncGamificationDataForCurrentUser();
                  },
                  1},
             Case{"a request and the return to the foreground",
                  [&] {
                      module->syncGamificationDataForCurrentUser();
                      device::Application::shared().enterBackground();
                      device::Application::shared().enterForeground();
                  },
                  1},
             Case{"an upload's answer and a request",
                  [&] {
                      EXPECT_TRUE(module->parseAndHandleGamificationDataResponse(
                          std::make_shared<ZVNSuccessResponse>(200, uploadAnswer)));
                      module->syncGamificationDataForCurrentUser();
                  },
                  0},
         }) {
        SCOPED_TRACE(c.name);
        // Twelve hours on: the return to the foreground would sync on its own.
        clock->advance(ZVMGamificationModule::kForegroundSyncInterval + 1);
        // The cases share one fixture and its counts keep growing, so each case is measured
        // against the numbers from just before it.
        const size_t before = syncRequests();
        const size_t startsBefore =
            std::count(posted.begin(), posted.end(), kNotifyGamificationSyncForCurrentUserWillStart);
        c.inOneTurn();
        // Checked before the loop runs again: the sync has to be under way by the time the calls
        // return.
        EXPECT_TRUE(module->isSyncing());
        waitFor([&] { return !module->isSyncing(); });
        loop().runPending();
        EXPECT_EQ(syncRequests(), before + c.requests);
        // One start is announced in each case, also for the upload's answer that sends no request.
        // The cast matches the signed type that std::count returns.
        EXPECT_EQ(std::count(posted.begin(), posted.end(), kNotifyGamificationSyncForCurrentUserWillStart),
                  static_cast<std::ptrdiff_t>(startsBefore + 1));
    }
}

TEST_F(GamificationModuleTest, theForegroundSyncsAfterTwelveHours) {
    // Nothing has synced yet, so the first return to the foreground syncs without any waiting
    // period.
    device::Application::shared().enterBackground();
    device::Application::shared().enterForeground();
    loop().runPending();
    // Both conditions are needed: not syncing is also true before the sync has begun.
    waitFor([&] { return syncRequests() == 1 && !module->isSyncing(); });
    loop().runPending();

    clock->advance(43200);
    device::Application::shared().enterBackground();
    device::Application::shared().enterForeground();
    loop().runPending();
    // Exactly 43200 seconds are not enough; the interval has to be exceeded, so the count stays at
    // 1.
    EXPECT_EQ(syncRequests(), 1u);

    clock->advance(1);
    sync();
    EXPECT_EQ(syncRequests(), 2u);
}

// Goes through three kinds of user in turn: none, one without a global id, and the original one
// again. The request count stays at 1, from the first sync.
TEST_F(GamificationModuleTest, noUserOrALocalUserSyncsNothingAndALogoutDropsTheData) {
    sync();
    module->userChanged(nullptr);
    // A logout empties what the module holds in memory and announces the change. The stored items
    // stay, which the last part of the test relies on.
    EXPECT_FALSE(module->badgeCategoriesForCurrentUser());
    EXPECT_FALSE(module->recordsForCurrentUser());
    EXPECT_EQ(posted.back(), kNotifyGamificationDataChanged);

    module->syncGamificationDataForCurrentUser();
    // Loading without a user, and without a callback, must be harmless and must not bring the old
    // data back.
    module->loadLocalGamificationData(nullptr);
    loop().runPending();
    EXPECT_EQ(syncRequests(), 1u);
    EXPECT_FALSE(module->badgeCategoriesForCurrentUser());

    // No global id is set, which makes this a local user that the service does not know.
    auto local = ZVDatabaseUser::createEntity();
    module->userChanged(local);
    module->syncGamificationDataForCurrentUser();
    loop().runPending();
    EXPECT_EQ(syncRequests(), 1u);

    // Logging in again loads the stored data.
    module->userChanged(user);
    bool loaded = false;
    // The load reports back through the callback. It captures a local variable by reference, so
    // the test has to wait for it before leaving.
    module->loadLocalGamificationData([&] { loaded = true; });
    waitFor([&] { return loaded; });
    // The two badges and the record come from the store, as no sync was requested after logging in
    // again.
    EXPECT_EQ(module->allBadges()->count(), 2u);
    EXPECT_EQ(module->recordsForCurrentUser()->count(), 1u);
}

} // namespace
