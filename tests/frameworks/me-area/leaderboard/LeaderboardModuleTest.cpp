// The leaderboard module against the fake service: what it sends for each board and period,
// which slots it marks as the user's, where results arrive, and that requests of a board
// that started again never deliver.
#include "LeaderboardFixture.h"

#include "common/ZVURLImageLoader.h"

#include <future>

using namespace leaderboard_test;

namespace {

// Each test sends requests through the module to a fake web service and checks both ends: the JSON
// bodies the service recorded, and what came back through the success and error callbacks.
// Excerpts and LandingPages objects collect those callbacks, so a test asks, waits with waitUntil
// until the expected count has arrived, and only then reads values or errors. Where nothing may
// arrive, drain comes before the checks, since a count of zero means little while work is still
// queued. The fake, the engine and the module are shared between the helpers and the test body, so
// changing the user or the engine affects the requests that follow.
class LeaderboardModuleTest : public LeaderboardFixture {
protected:
    // Reads the newest recorded request with back(), so at least one request for this call must
    // have arrived; the tests wait for the result first.
    fakews::Json lastBody(const std::string& call) const { return fake.requestsTo(call).back().json; }

    // The ranks around the user of the community repetitions board, delivered.
    std::shared_ptr<ZVNLeaderboardExcerpt> ranksAroundUser(int32_t ranks, bool friendsOnly = false) {
        auto results = Excerpts::make();
        module->repetitionRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
            ZVLeaderboardApplication, ZVLeaderboardPeriodOverall, ranks, friendsOnly, results->success(),
            results->error());
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a pointer. A failed wait therefore runs on to the last line, which
        // gives null, and callers check that with ASSERT_TRUE before they use the excerpt.
        EXPECT_TRUE(waitUntil([&] { return results->count() == 1; }));
        EXPECT_EQ(results->values.size(), 1u);
        return results->values.empty() ? nullptr : results->values[0];
    }
};

TEST_F(LeaderboardModuleTest, IsOneModuleWithItsQueueAndAMemoryOnlyAvatarLoader) {
    EXPECT_EQ(ZVLeaderboardModule::sharedZVLeaderboardModule(), module);
    EXPECT_EQ(module->queue()->label(), "com.zelvor.leaderboard.dispatchQueue");
    ASSERT_TRUE(module->imageLoader());
    EXPECT_FALSE(module->imageLoader()->diskCacheEnabled());
    EXPECT_EQ(module->imageLoader()->localImageBasePath(), std::nullopt);
    EXPECT_EQ(module->networkEngine(), engine);
}

TEST_F(LeaderboardModuleTest, BoardsAreNotRequestedWithoutAUserOrEngine) {
    auto results = Excerpts::make();
    // The four board requests are kept in one lambda because they run twice, each time with a
    // different precondition missing.
    auto ask = [&] {
        module->repetitionLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
            ZVLeaderboardApplication, ZVLeaderboardPeriodMonth, {1, 100}, true, results->success(),
            results->error());
        module->repetitionRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
            ZVLeaderboardApplication, ZVLeaderboardPeriodMonth, 100, true, results->success(),
            results->error());
        module->recordLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
            ZVLeaderboardApplication, ZVLeaderboardPeriodMonth, {1, 100}, false, results->success(),
            results->error());
        module->recordRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
            ZVLeaderboardApplication, ZVLeaderboardPeriodMonth, 100, false, results->success(),
            results->error());
    };
    ask(); // the engine has no user
    // The first round has to finish while the engine is still set; otherwise its queued requests
    // could be dropped for the missing engine instead of the missing user.
    drain();
    module->setNetworkEngine(nullptr);
    loggedIn();
    ask();
    // The landing page is asked for only in the round without an engine, because a missing user
    // alone does not stop it.
    auto pages = LandingPages::make();
    module->landingPageForApplicationSucccessError(ZVLeaderboardApplication, pages->success(),
                                                   pages->error());
    drain();
    EXPECT_EQ(fake.requestCount(), 0u);
    // The count takes in successes and errors, so zero means that a request that cannot be made is
    // dropped silently and the caller hears nothing.
    EXPECT_EQ(results->count(), 0u);
    EXPECT_EQ(pages->count(), 0u);
}

TEST_F(LeaderboardModuleTest, TheLandingPageIsAskedForEvenWithoutAUser) {
    auto pages = LandingPages::make();
    module->landingPageForApplicationSucccessError(ZVLeaderboardApplication, pages->success(),
                                                   pages->error());
    ASSERT_TRUE(waitUntil([&] { return pages->count() == 1; }));
    // The service wants a login, and there are no credentials to log in with.
    ASSERT_EQ(pages->errors.size(), 1u);
    // Without a user the id goes out as the text "0"; the key is not left out.
    EXPECT_EQ(fake.requestsTo(kLandingPage).at(0).json, (fakews::Json{{"userId", "0"}}));
}

TEST_F(LeaderboardModuleTest, EachBoardAndPeriodSendsItsQuery) {
    core::Locale::setCurrentIdentifier(std::string("de_DE")); // ISO weeks
    loggedIn();
    using Json = fakews::Json;
    // One row of the table: ask starts the request and reports into the collector it is given,
    // call selects the recorded requests to look at, body is the exact JSON expected and slots is
    // the number of slots in the answer.
    struct Case {
        const char* name;
        std::function<void(Excerpts&)> ask;
        const char* call;
        Json body;
        size_t slots;
    };
    auto& m = *module;
    const std::string app = ZVLeaderboardApplication;
    // The expected filters put today in the first three days of January 2021: under ISO rules
    // those days belong to week 53 of 2020, while the month and year filters say 2021. A range is
    // a start and a length, so {101, 100} goes out as 101 to 200, because 101 + 100 - 1 = 200.
    const Case cases[] = {
        {"repetitions of the week, friends, range",
         [&](Excerpts& r) {
             m.repetitionLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
                 app, ZVLeaderboardPeriodWeek, {1, 3}, true, r.success(), r.error());
         },
         kStatistics,
         Json{{"userId", "4242"},
              {"rangeTop", "1"},
              {"rangeBottom", "3"},
              {"filter", {{"year", "2020"}, {"week", "53"}, {"friendsOnly", true}}}},
         3},
        {"repetitions of the month around the user",
         [&](Excerpts& r) {
             // The user is entry 42, so 100 ranks to each side would run from -58 to 142. The list
             // starts at 1, which leaves 142 slots instead of 201.
             m.repetitionRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
                 app, ZVLeaderboardPeriodMonth, 100, false, r.success(), r.error());
         },
         kStatistics,
         Json{{"userId", "4242"}, {"ranksAroundUser", "100"}, {"filter", {{"year", "2021"}, {"month", "1"}}}},
         142},
        {"records of the year, range",
         [&](Excerpts& r) {
             m.recordLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
                 app, ZVLeaderboardPeriodYear, {101, 100}, false, r.success(), r.error());
         },
         kRecordStatistics,
         Json{
             {"userId", "4242"}, {"rangeTop", "101"}, {"rangeBottom", "200"}, {"filter", {{"year", "2021"}}}},
         100},
        {"records overall around the user, friends",
         [&](Excerpts& r) {
             // Two ranks on each side plus the user make 5 slots. An overall period adds no year,
             // so the filter holds friendsOnly alone.
             m.recordRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
                 app, ZVLeaderboardPeriodOverall, 2, true, r.success(), r.error());
         },
         kRecordStatistics,
         Json{{"userId", "4242"}, {"ranksAroundUser", "2"}, {"filter", {{"friendsOnly", true}}}}, 5},
        {"an unknown period is overall",
         [&](Excerpts& r) {
             // With no period part and no friends restriction the filter key is missing
             // altogether, not sent as an empty object.
             m.repetitionLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(app, 7, {1, 2}, false,
                                                                                     r.success(), r.error());
         },
         kStatistics, Json{{"userId", "4242"}, {"rangeTop", "1"}, {"rangeBottom", "2"}}, 2},
        {"period 0 is overall",
         [&](Excerpts& r) {
             m.repetitionLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(app, 0, {1, 2}, false,
                                                                                     r.success(), r.error());
         },
         kStatistics, Json{{"userId", "4242"}, {"rangeTop", "1"}, {"rangeBottom", "2"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new collector for each row keeps the wait for a count of 1 from being satisfied by the
        // row before.
        auto results = Excerpts::make();
        c.ask(*results);
        ASSERT_TRUE(waitUntil([&] { return results->count() == 1; }));
        ASSERT_EQ(results->values.size(), 1u);
        EXPECT_TRUE(results->allOnMainThread);
        // The whole body is compared, so an extra key, such as a friendsOnly that is false, fails
        // the row just as a missing one does.
        EXPECT_EQ(lastBody(c.call), c.body);
        EXPECT_EQ(results->values[0]->requestedSlots().size(), c.slots);
    }
}

TEST_F(LeaderboardModuleTest, TheRanksAroundTheUserWinOverARange) {
    loggedIn();
    auto results = Excerpts::make();
    bool cachedCalled = false;
    // Takes the place of the cached-result callback; the flag shows at the end that neither
    // request used it.
    auto cached = [&](std::shared_ptr<ZVNLeaderboardExcerpt>) { cachedCalled = true; };
    module
        ->dispatchLeaderboardRequestForApplicationLeaderboardUserIdPeriodRanksAroundUserRangeFriendsOnlyCachedSuccessError(
            ZVLeaderboardApplication, ZVLeaderboardRepetitions, 4242, ZVLeaderboardPeriodOverall, 5, {1, 20},
            false, cached, results->success(), results->error());
    // No ranks around the user and no range: a range query with the not-found range.
    module
        ->dispatchLeaderboardRequestForApplicationLeaderboardUserIdPeriodRanksAroundUserRangeFriendsOnlyCachedSuccessError(
            ZVLeaderboardApplication, ZVLeaderboardRepetitions, 4242, ZVLeaderboardPeriodOverall, 0,
            {ZVNLeaderboardRangeNotFound, 0}, false, cached, results->success(), results->error());
    ASSERT_TRUE(waitUntil([&] { return results->count() == 2; }));

    // Requests are told apart by their position, so this also relies on the two being sent in the
    // order they were asked for.
    auto requests = fake.requestsTo(kStatistics);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].json, (fakews::Json{{"userId", "4242"}, {"ranksAroundUser", "5"}}));
    // The not-found start is 2147483647 and the length is 0, so the bottom is 2147483647 + 0 - 1 =
    // 2147483646, one below the top. Such a range covers no entries, which is why the answer has a
    // total but no slots.
    EXPECT_EQ(requests[1].json,
              (fakews::Json{{"userId", "4242"}, {"rangeTop", "2147483647"}, {"rangeBottom", "2147483646"}}));
    ASSERT_EQ(results->values.size(), 2u);
    // Five ranks on each side and the user give 11 slots, entries 37 to 47, and not the 20 of the
    // range.
    EXPECT_EQ(results->values[0]->requestedSlots().size(), 11u);
    EXPECT_EQ(results->values[1]->totalEntries(), 250);
    EXPECT_TRUE(results->values[1]->requestedSlots().empty());
    EXPECT_FALSE(cachedCalled);
}

TEST_F(LeaderboardModuleTest, MarksOnlyTheUsersOwnSlotsByTheWhole64BitId) {
    // The fake's other entrants share the low 32 bits of the user's id.
    for (uint64_t userId : {uint64_t{4242}, uint64_t{0x0000138800001092ULL}}) {
        SCOPED_TRACE(userId);
        // The engine's user and the login at the fake must carry the same id, so both are changed
        // together in each round.
        auto user = accountUser();
        user->setGlobalId(userId);
        engine->setUser(user);
        fake.logIn(userId);

        auto community = ranksAroundUser(3);
        ASSERT_TRUE(community);
        ASSERT_EQ(community->requestedSlots().size(), 7u);
        for (const auto& slot : community->requestedSlots()) {
            EXPECT_EQ(slot->isMe(), slot->entryNumber() == 42) << slot->description();
            // 0x0000138800001092 has the low half 0x1092, which is 4242. This check makes sure
            // that the slots really do collide in 32 bits; without that, a comparison of shortened
            // ids could pass the test unnoticed.
            EXPECT_EQ(static_cast<uint32_t>(slot->globalUserId()), static_cast<uint32_t>(userId));
        }
        // Among friends the user stands at entry 5 instead of 42, so the mark has to follow the id
        // and not a remembered position.
        auto friends = ranksAroundUser(3, true);
        ASSERT_TRUE(friends);
        for (const auto& slot : friends->requestedSlots())
            EXPECT_EQ(slot->isMe(), slot->entryNumber() == 5) << slot->description();

        auto pages = LandingPages::make();
        module->landingPageForApplicationSucccessError(ZVLeaderboardApplication, pages->success(),
                                                       pages->error());
        ASSERT_TRUE(waitUntil([&] { return pages->count() == 1; }));
        ASSERT_EQ(pages->values.size(), 1u);
        EXPECT_TRUE(pages->allOnMainThread);
        const ZVNLeaderboardLandingPage& page = *pages->values[0];
        // Both lists of the landing page are marked, and the user is entry 42 in each, so one loop
        // covers them.
        for (const auto* slots : {&page.repetitionSlots(), &page.recordSlots()}) {
            ASSERT_EQ(slots->size(), 4u);
            for (const auto& slot : *slots)
                EXPECT_EQ(slot->isMe(), slot->entryNumber() == 42) << slot->description();
        }
        EXPECT_EQ(lastBody(kLandingPage), (fakews::Json{{"userId", std::to_string(userId)}}));
    }
}

TEST_F(LeaderboardModuleTest, AnswersOtherThan200GiveEmptyResults) {
    loggedIn();
    // The body claims a total of 3 although the status is 201, so a total of 0 in the result shows
    // that the body was not read.
    auto created = [](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
        return fakews::Answer::json(201,
                                    fakews::Json{{"totalEntries", 3}, {"entries", fakews::Json::array()}});
    };
    fake.addCall("POST", "/leaderboard/*/*/statistics", true, created);
    fake.addCall("POST", "/leaderboard/*/landingPage", true, created);
    auto excerpt = ranksAroundUser(3);
    ASSERT_TRUE(excerpt);
    EXPECT_EQ(excerpt->totalEntries(), 0);
    EXPECT_TRUE(excerpt->requestedSlots().empty());

    auto pages = LandingPages::make();
    module->landingPageForApplicationSucccessError(ZVLeaderboardApplication, pages->success(),
                                                   pages->error());
    ASSERT_TRUE(waitUntil([&] { return pages->count() == 1; }));
    // The answer still arrives as a success with a page object in it. Callers get empty lists
    // rather than a null page or an error.
    ASSERT_EQ(pages->values.size(), 1u);
    EXPECT_TRUE(pages->values[0]->repetitionSlots().empty());
    EXPECT_TRUE(pages->values[0]->recordSlots().empty());
}

TEST_F(LeaderboardModuleTest, FailuresReachTheCallerUnchangedOnTheMainQueue) {
    loggedIn();
    // The fault is limited to the statistics call, so the 503 can only come from the board
    // request.
    fake.addFault(fakews::Fault::withStatus(503, kStatistics));
    auto results = Excerpts::make();
    module->repetitionRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
        ZVLeaderboardApplication, ZVLeaderboardPeriodWeek, 100, false, results->success(), results->error());
    ASSERT_TRUE(waitUntil([&] { return results->count() == 1; }));
    ASSERT_EQ(results->errors.size(), 1u);
    EXPECT_EQ(results->errors[0]->httpStatusCode(), 503);
    EXPECT_TRUE(results->allOnMainThread);

    // Offline: the screens show "no connection" for the transport error -1009.
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    auto offline = Excerpts::make();
    module->recordLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
        ZVLeaderboardApplication, ZVLeaderboardPeriodWeek, {1, 3}, false, offline->success(),
        offline->error());
    auto pages = LandingPages::make();
    module->landingPageForApplicationSucccessError(ZVLeaderboardApplication, pages->success(),
                                                   pages->error());
    // Both results are awaited together, because the landing page request is queued behind the
    // board request and fails as a consequence of it.
    ASSERT_TRUE(waitUntil([&] { return offline->count() == 1 && pages->count() == 1; }));
    ASSERT_EQ(offline->errors.size(), 1u);
    const auto& error = offline->errors[0];
    // No HTTP answer was received, so the status is 0 and the cause has to be read from the nested
    // transport error.
    EXPECT_EQ(error->httpStatusCode(), 0);
    ASSERT_TRUE(error->error());
    EXPECT_EQ(error->error()->domain, "URLErrorDomain");
    EXPECT_EQ(error->error()->code, -1009);
    EXPECT_TRUE(offline->allOnMainThread);
    // The engine gives up on what waited behind the failed call; the landing page hears so.
    ASSERT_EQ(pages->errors.size(), 1u);
    EXPECT_EQ(pages->errors[0]->httpStatusCode(), 0);
}

TEST_F(LeaderboardModuleTest, RequestsOfABoardThatStartedAgainNeverDeliver) {
    loggedIn();
    // The same collector is used for the abandoned request of all three stages, so a late delivery
    // from any of them shows up in the final count.
    auto stale = Excerpts::make();
    auto ask = [&](const std::shared_ptr<Excerpts>& results, ZVNLeaderboardRange range) {
        module->repetitionLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
            ZVLeaderboardApplication, ZVLeaderboardPeriodOverall, range, false, results->success(),
            results->error());
    };

    // 1. Still waiting on the module's queue when the board starts again: never sent.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // This block holds up the module's queue until the gate opens, so the requests asked for below
    // cannot be sent before the cancel. It captures a shared_future because that can be copied
    // along with the block, which a plain future cannot.
    module->queue()->async([opened] { opened.wait(); });
    ask(stale, {1, 100});
    module->cancelAllRequests();
    auto fresh = Excerpts::make();
    ask(fresh, {1, 3});
    gate.set_value();
    ASSERT_TRUE(waitUntil([&] { return fresh->count() == 1; }));
    // One request in total, with a bottom of 3 (1 + 3 - 1) and not 100, shows that the cancelled
    // request never left the queue and the later one did.
    ASSERT_EQ(fake.requestsTo(kStatistics).size(), 1u);
    EXPECT_EQ(fake.requestsTo(kStatistics)[0].json["rangeBottom"], "3");

    // 2. Held by the engine (the service is slow to answer): cancelled there.
    fake.addFault(fakews::Fault::slow(30.0, kStatistics));
    ask(stale, {101, 100});
    // The count includes the request of stage 1, so 2 means that the slow request has reached the
    // service. Cancelling earlier would only repeat the first stage.
    ASSERT_TRUE(fake.waitForRequests(2));
    module->cancelAllRequests();
    auto second = Excerpts::make();
    ask(second, {1, 3});
    ASSERT_TRUE(waitUntil([&] { return second->count() == 1; }));

    // 3. Answered, and the answer already on its way to the main queue. The engine delivers
    // on a queue of its own here, so that the only block reaching the main queue is the
    // module's hop with the stale answer.
    engine->setCallback_queue(core::DispatchQueue::createSerial("leaderboard-test.engine-callbacks"));
    // The main queue must be empty here; otherwise the wait below could end on an unrelated block.
    ASSERT_EQ(core::RunLoop::main().pendingCount(), 0u);
    ask(stale, {201, 50});
    // The wait must not turn the main run loop, because that would run the pending block and
    // deliver the stale answer before the cancel.
    ASSERT_TRUE(testsupport::waitWithoutTurning([] { return core::RunLoop::main().pendingCount() > 0; },
                                                "the stale answer's hop to the main queue"));
    ASSERT_EQ(core::RunLoop::main().pendingCount(), 1u);
    module->cancelAllRequests();
    auto third = Excerpts::make();
    ask(third, {1, 3});
    // This wait does turn the main loop, so the stale block gets its chance to run as well and has
    // to drop its answer by itself.
    ASSERT_TRUE(waitUntil([&] { return third->count() == 1; }));
    engine->setCallback_queue(nullptr);

    // Whatever is still queued has to run before the stale count is read, or a late delivery would
    // be missed.
    drain();
    EXPECT_EQ(stale->count(), 0u);
    EXPECT_EQ(fresh->values.size(), 1u);
    EXPECT_EQ(second->values.size(), 1u);
    EXPECT_EQ(third->values.size(), 1u);
}

} // namespace
