// The engine's two leaderboard calls over real HTTP: path, body and the typed answers.
#include "LeaderboardFixture.h"

#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPageRequest.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLeaderboard.h"
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardLandingPageSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardSuccessResponse.h"

#include <future>

using namespace leaderboard_test;

namespace {

using Answers = Results<ZVNLeaderboardSuccessResponse>;
using LandingAnswers = Results<ZVNLeaderboardLandingPageSuccessResponse>;

// Sends board and landing page calls through the engine to the fake service, then checks the
// request that arrived and the typed answer that came back. Each test logs in first and collects
// the callbacks in a shared Results object, turning the main run loop until the expected number
// has been delivered. Two of the tests register an answer of their own with the fake, one to
// change the status and one to hold a call back.
class LeaderboardCallsTest : public LeaderboardFixture {};

TEST_F(LeaderboardCallsTest, ABoardCallPostsItsQueryAndReadsTheList) {
    loggedIn();
    // The range becomes rangeTop and rangeBottom, and 2021 the year filter. The two zeros after it
    // stand for filters not set and must leave no key in the body.
    auto request = ZVNLeaderboardRequest::createWithRange(ZVLeaderboardApplication, ZVLeaderboardRepetitions,
                                                          kUserId, {1, 20}, 2021, 0, 0, true);
    auto answers = Answers::make();
    engine->leaderboardForRequestSuccessError(request, answers->success(), answers->error());
    ASSERT_TRUE(waitUntil([&] { return answers->count() == 1; }));
    ASSERT_EQ(answers->values.size(), 1u);

    // The latest request is the board call, whatever the service received before it.
    fakews::ReceivedRequest received = fake.requests().back();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.call, kStatistics);
    EXPECT_EQ(received.query, "version=1");
    // Ids, ranks and the year travel as strings, friendsOnly as a boolean. The whole body is
    // compared, so an extra key would fail as well.
    EXPECT_EQ(received.json, (fakews::Json{{"userId", "4242"},
                                           {"rangeTop", "1"},
                                           {"rangeBottom", "20"},
                                           {"filter", {{"year", "2021"}, {"friendsOnly", true}}}}));

    auto excerpt = answers->values[0]->leaderboardExerpt();
    ASSERT_TRUE(excerpt);
    EXPECT_EQ(excerpt->totalEntries(), 12); // the friends list
    // Twenty ranks were asked for, but the list ends after 12, so 12 slots come back without
    // padding.
    ASSERT_EQ(excerpt->requestedSlots().size(), 12u);
    const ZVNLeaderboardSlot& first = *excerpt->requestedSlots()[0];
    EXPECT_EQ(first.entryNumber(), 1);
    EXPECT_EQ(first.rank(), 1);
    EXPECT_EQ(first.name(), "Entrant 1");
    // The lower 32 bits equal the user's own id: 101 * 2^32 + 4242 is 433791701138. Cut to 32
    // bits, this entrant would be taken for the user.
    EXPECT_EQ(first.globalUserId(), (uint64_t{101} << 32) | kUserId);
    EXPECT_FLOAT_EQ(first.score(), 39850.0f);
    EXPECT_TRUE(first.isFriend());
    const ZVNLeaderboardSlot& own = *excerpt->requestedSlots()[4];
    EXPECT_EQ(own.globalUserId(), kUserId);
    EXPECT_EQ(own.name(), "Anna");
    EXPECT_FALSE(own.isMe()) << "marking is the module's";
}

TEST_F(LeaderboardCallsTest, OnlyA200AnswerCarriesAList) {
    loggedIn();
    fake.addCall(
        "POST", "/leaderboard/*/*/statistics", true,
        [](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
            // The body holds a well-formed entry, so the missing list below can only be due to the
            // status 201.
            return fakews::Answer::json(
                201, fakews::Json{{"totalEntries", 1}, {"entries", {{{"userId", 1}, {"entryNumber", 1}}}}});
        });
    auto answers = Answers::make();
    engine->leaderboardForRequestSuccessError(
        ZVNLeaderboardRequest::createWithRanksAroundUser(ZVLeaderboardApplication, ZVLeaderboardRepetitions,
                                                         kUserId, 10, 0, 0, 0, false),
        answers->success(), answers->error());
    ASSERT_TRUE(waitUntil([&] { return answers->count() == 1; }));
    // A 201 still arrives through the success callback, with a response that has a status but no
    // list.
    ASSERT_EQ(answers->values.size(), 1u);
    EXPECT_EQ(answers->values[0]->httpStatusCode(), 201);
    EXPECT_EQ(answers->values[0]->leaderboardExerpt(), nullptr);
}

TEST_F(LeaderboardCallsTest, TheLandingPageCallReadsBothLists) {
    loggedIn();
    auto answers = LandingAnswers::make();
    engine->leaderboardLandingPageForRequestSuccessError(
        ZVNLeaderboardLandingPageRequest::create(ZVLeaderboardApplication, kUserId), answers->success(),
        answers->error());
    ASSERT_TRUE(waitUntil([&] { return answers->count() == 1; }));
    ASSERT_EQ(answers->values.size(), 1u);
    EXPECT_EQ(fake.requests().back().call, kLandingPage);
    auto page = answers->values[0]->landingPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->repetitionSlots().size(), 4u);
    ASSERT_EQ(page->recordSlots().size(), 4u);
    // The two top scores differ widely, so lists that were swapped or read from the same key would
    // be noticed.
    EXPECT_FLOAT_EQ(page->repetitionSlots()[0]->score(), 39850.0f);
    EXPECT_FLOAT_EQ(page->recordSlots()[0]->score(), 499.0f);
    EXPECT_EQ(page->recordSlots()[3]->globalUserId(), kUserId);
}

TEST_F(LeaderboardCallsTest, CancellingBoardCallsLeavesOtherCallsRunning) {
    loggedIn();
    // The landing page is answered only when the test says so; until then the board calls
    // wait in the engine's queue behind it.
    auto gate = std::make_shared<std::promise<void>>();
    // A shared future can be copied into the handler and waited on more than once.
    std::shared_future<void> opened = gate->get_future().share();
    // Opens the gate even when an ASSERT leaves the test early. The handler would otherwise wait
    // forever and keep its thread from ending.
    struct Opener {
        std::shared_ptr<std::promise<void>> gate;
        ~Opener() {
            // On the normal path the gate is open already and a second set_value throws. An
            // exception leaving a destructor would end the program.
            try {
                gate->set_value();
            } catch (const std::future_error&) {
            }
        }
    } opener{gate};
    fake.addCall("POST", "/leaderboard/*/landingPage", true,
                 [opened](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
                     // Blocks the thread that answers, which keeps the landing page call
                     // unfinished and the board calls queued.
                     opened.wait();
                     return fakews::Answer::json(200, fakews::Json::object());
                 });

    auto landing = LandingAnswers::make();
    auto cancelled = Answers::make();
    auto later = Answers::make();
    auto board = ZVNLeaderboardRequest::createWithRange(ZVLeaderboardApplication, ZVLeaderboardRepetitions,
                                                        kUserId, {1, 3}, 0, 0, 0, false);
    engine->leaderboardLandingPageForRequestSuccessError(
        ZVNLeaderboardLandingPageRequest::create(ZVLeaderboardApplication, kUserId), landing->success(),
        landing->error());
    engine->leaderboardForRequestSuccessError(board, cancelled->success(), cancelled->error());
    // Both calls report to the same Results, so a single count covers them.
    engine->leaderboardForRequestSuccessError(board, cancelled->success(), cancelled->error());
    // Cancelling must wait until the landing page request has arrived. Only then is one call under
    // way while the two board calls are still queued.
    ASSERT_TRUE(fake.waitForRequests(1));
    engine->cancelAllRequestsOfKind<ZVServerRequestLeaderboard>();
    // Uses the same request object after the cancel, to show that cancelling affects the calls
    // already made and not later ones of that kind.
    engine->leaderboardForRequestSuccessError(board, later->success(), later->error());
    gate->set_value();

    ASSERT_TRUE(waitUntil([&] { return landing->count() == 1 && later->count() == 1; }));
    EXPECT_EQ(landing->values.size(), 1u);
    EXPECT_EQ(later->values.size(), 1u);
    // A cancelled call reports nothing at all, neither success nor error.
    EXPECT_EQ(cancelled->count(), 0u);
    // Of the three board calls only the later one reached the service; the cancelled two were
    // never sent.
    EXPECT_EQ(fake.requestsTo(kStatistics).size(), 1u);
}

} // namespace
