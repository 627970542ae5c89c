// The whole board against boards of 5,000 entries: what it asks for and shows on its first
// appearance, switching scope and period while a page is on its way, pages fetched ahead
// while scrolling down and up, jumps, the pinned own row, taps, the status-bar tap, failures
// and the anonymous user.
#include "LeaderboardScreenFixture.h"

#include "app/framework/FrameworkManager.h"
#include "common/FitnessApps.h"
#include "frameworks/widgets/Views/Buttons/ModeButton.h"
#include "frameworks/widgets/Views/LoadingView.h"

#include "net/Reachability.h"
#include "support/WindowClicks.h"
#include "ui/NavigationItem.h"

using namespace leaderboard_test;

namespace {

const fakews::Json kFriendsOfTheMonth{{"year", "2021"}, {"month", "1"}, {"friendsOnly", true}};
const fakews::Json kCommunityOfTheMonth{{"year", "2021"}, {"month", "1"}};

bool isAroundTheUser(const fakews::ReceivedRequest& r) {
    return r.json.contains("ranksAroundUser");
}

class LeaderboardBoardTest : public LeaderboardScreenTest {
protected:
    // The board opened and every answer back: the friends board of the month, around the user.
    void showSettled(bool records = false) {
        showBoard(records);
        settle();
    }
    // Switched to the community board, every answer back.
    void showCommunity() {
        showSettled();
        ASSERT_TRUE(tapRightBarButton());
        settle();
        ASSERT_FALSE(board->friendsOnly());
    }
    std::shared_ptr<LoadingView> loading() const { return board->loadingView(); }
    std::shared_ptr<ModeButton> periodKey(const std::string& name) const {
        return std::dynamic_pointer_cast<ModeButton>(viewWithIdentifier("leaderboard." + name));
    }
    // Where the own row is pinned: "top", "bottom" or "" (not pinned).
    std::string pinnedAt() const {
        auto holder = board->myStickyCell()->superview();
        if (!holder) return "";
        EXPECT_FALSE(holder->isHidden());
        return holder == board->topPlaceholder()      ? "top"
               : holder == board->bottomPlaceholder() ? "bottom"
                                                      : "?";
    }
};

TEST_F(LeaderboardBoardTest, FirstAppearanceShowsTheFriendsBoardOfTheMonthAroundTheUser) {
    // The leader comes back; the ranks around the user are held until the board has been seen
    // without them.
    fake.addFault(fakews::Fault::hold(kStatistics, isAroundTheUser));
    showBoard();
    EXPECT_EQ(board->navigationItem()->title(), "FRIENDS");
    EXPECT_TRUE(periodKey("month")->isSelected());
    EXPECT_EQ(board->period(), kMonth);
    loop().runUntil([&] { return board->cache().count() > 0; });
    ASSERT_TRUE(fake.waitForHeldAnswers(1));
    EXPECT_TRUE(board->contentViewHidden()) << "below the screen until the user's ranks are in";
    EXPECT_EQ(loading()->state(), LoadingView::kStateLoading);
    fake.releaseHeldAnswers();
    settle();

    // The leader first, then the ranks around the user.
    EXPECT_EQ(boardRequests(), (std::vector<fakews::Json>{rangeBody(1, 3, kFriendsOfTheMonth),
                                                          aroundBody(kFriendsOfTheMonth)}));
    EXPECT_EQ(pageViews, std::vector<std::string>{"LeaderboardViewController"});
    EXPECT_FALSE(board->contentViewHidden());
    EXPECT_EQ(loading()->alpha(), 0);
    EXPECT_EQ(board->tableView()->numberOfRowsInSection(0), 4999);
    EXPECT_EQ(board->cache().minEntryNumber(), 50);
    EXPECT_EQ(board->cache().maxEntryNumber(), 250);

    // Entry 1 stands in the leader row, the user's own row in view in the list.
    ASSERT_FALSE(board->leaderCell()->isHidden());
    EXPECT_EQ(shownRow(*board->leaderCell()), expectedRow(1, true, kMonth));
    ASSERT_TRUE(board->mySlot());
    EXPECT_EQ(board->mySlot()->entryNumber(), 150);
    auto rows = visibleRows();
    EXPECT_TRUE(
        std::any_of(rows.begin(), rows.end(), [](auto& r) { return r.first == 150 && r.second.own; }));
    expectRowsOf(true, kMonth);
    EXPECT_EQ(pinnedAt(), "");
    // Friends boards show the overall rank under the entry number, and the invitation below.
    auto cell = std::dynamic_pointer_cast<LeaderboardCell>(
        board->tableView()->cellForRowAtIndexPath({0, rows.front().first - 2}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->overallRankLabel()->isHidden());
    EXPECT_EQ(cell->overallRankLabel()->text(), "(" + rows.front().second.rank + ")");
    EXPECT_TRUE(board->tableView()->tableFooterView());
}

TEST_F(LeaderboardBoardTest, TheRecordBoardAsksForTheRecordList) {
    showSettled(true);
    auto requests = fake.requestsTo(kRecordStatistics);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(fake.requestsTo(kStatistics).empty());
    expectRowsOf(true, kMonth, true);
}

TEST_F(LeaderboardBoardTest, SwitchingToTheCommunityWhileTheLeaderIsOnItsWayShowsOnlyTheCommunity) {
    fake.addFault(fakews::Fault::hold(kStatistics));
    showBoard();
    ASSERT_TRUE(fake.waitForHeldAnswers(1));
    ASSERT_TRUE(tapRightBarButton());
    EXPECT_EQ(board->navigationItem()->title(), "COMMUNITY");
    fake.releaseHeldAnswers();
    settle();

    // The friends leader came back after the switch and was dropped: no friends page followed.
    EXPECT_EQ(boardRequests(), (std::vector<fakews::Json>{rangeBody(1, 3, kFriendsOfTheMonth),
                                                          rangeBody(1, 3, kCommunityOfTheMonth),
                                                          aroundBody(kCommunityOfTheMonth)}));
    EXPECT_EQ(board->mySlot()->entryNumber(), kCommunity.userEntry);
    EXPECT_EQ(shownRow(*board->leaderCell()), expectedRow(1, false, kMonth));
    expectRowsOf(false, kMonth);
    EXPECT_FALSE(board->tableView()->tableFooterView()) << "no invitation on the community board";
    auto cell = std::dynamic_pointer_cast<LeaderboardCell>(board->tableView()->visibleCells().front());
    EXPECT_TRUE(cell->overallRankLabel()->isHidden());
    EXPECT_EQ(cell->rankLabel()->frame().y(), 8) << "the plain rank frame";
}

TEST_F(LeaderboardBoardTest, SwitchingThePeriodWhileTheRanksAreOnTheirWayShowsOnlyTheNewPeriod) {
    fake.addFault(fakews::Fault::hold(kStatistics, isAroundTheUser));
    showBoard();
    // The leader comes back; the ranks around the user are asked for and held.
    loop().runUntil([&] { return board->cache().count() > 0; });
    ASSERT_TRUE(fake.waitForHeldAnswers(1));
    EXPECT_TRUE(board->contentViewHidden());
    ASSERT_TRUE(driver->tap(periodKey("week")));
    EXPECT_TRUE(periodKey("week")->isSelected());
    EXPECT_FALSE(periodKey("month")->isSelected());
    fake.releaseHeldAnswers();
    settle();

    auto requests = boardRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2]["rangeTop"], "1");
    EXPECT_TRUE(requests[2]["filter"].contains("week"));
    EXPECT_TRUE(requests[3]["filter"].contains("week"));
    EXPECT_EQ(board->period(), kWeek);
    // Every row and the leader show the week's scores; nothing of the month's page is left.
    expectRowsOf(true, kWeek);
    EXPECT_EQ(shownRow(*board->leaderCell()), expectedRow(1, true, kWeek));
    EXPECT_NE(expectedRow(1, true, kWeek).score, expectedRow(1, true, kMonth).score);
}

// A burst of clicks through the window, as a double or triple click makes it, does what one
// click does: a period key loads its board once, the globe switches to the community and stays.
TEST_F(LeaderboardBoardTest, ABurstOfClicksOnAPeriodOrTheGlobeDoesWhatOneClickDoes) {
    showSettled();
    const auto burst = [&](ui::Point at, int count) {
        settle(ui::Window::kBurstInterval + 0.05);
        for (int i = 0; i < count; ++i) {
            if (i > 0) settle(0.03);
            testsupport::clickAt(at);
        }
        settle();
    };
    const struct {
        const char* key;
        int period;
        int clicks;
    } periods[] = {{"week", kWeek, 2}, {"year", kYear, 3}};
    for (const auto& p : periods) {
        SCOPED_TRACE(p.key);
        const size_t before = boardRequests().size();
        burst(driver->centerOf(*periodKey(p.key)), p.clicks);
        EXPECT_EQ(board->period(), p.period);
        // One click's requests: the leader and the ranks around the user.
        EXPECT_EQ(boardRequests().size(), before + 2);
    }
    auto bar = navigation->navigationBar();
    const ui::Rect frame = bar->convertRectToView(bar->bounds(), nullptr);
    burst({frame.maxX() - 22, frame.midY()}, 2);
    EXPECT_FALSE(board->friendsOnly()) << "the second click switched back to the friends";
    EXPECT_EQ(board->navigationItem()->title(), "COMMUNITY");
}

TEST_F(LeaderboardBoardTest, ScrollingDownAndUpFetchesPagesAheadAndReachesTheTop) {
    showCommunity();
    const size_t requestsBefore = boardRequests().size();
    const int start = firstVisibleRow();

    // Down through three pages, a screen at a time.
    for (int row = start; row < start + 300; row += 7) {
        scrollListToRow(row);
        settle(0.6);
        expectRowsOf(false, kMonth);
    }
    auto requests = boardRequests();
    ASSERT_GE(requests.size(), requestsBefore + 3);
    EXPECT_EQ(requests[requestsBefore], rangeBody(2446, 2545, kCommunityOfTheMonth));
    EXPECT_EQ(requests[requestsBefore + 1], rangeBody(2546, 2645, kCommunityOfTheMonth));
    EXPECT_EQ(board->cache().minEntryNumber(), 2245);

    // Up to the top: each page ends right before the window; the last one starts at entry 1.
    for (int row = firstVisibleRow(); row >= 0; row -= 7) {
        scrollListToRow(row);
        settle(0.6);
        expectRowsOf(false, kMonth);
    }
    scrollListToRow(0);
    settle(0.6);
    expectRowsOf(false, kMonth);
    EXPECT_EQ(board->cache().minEntryNumber(), 1);
    EXPECT_EQ(board->cache().count(), 1000u) << "the window keeps its capacity";
    requests = boardRequests();
    EXPECT_EQ(requests.back(), rangeBody(1, 44, kCommunityOfTheMonth));
    EXPECT_EQ(requests[requests.size() - 2], rangeBody(45, 144, kCommunityOfTheMonth));
    // No page is asked for twice, and none starts before entry 1.
    for (size_t i = requestsBefore; i < requests.size(); ++i) {
        EXPECT_GE(std::stoi(requests[i]["rangeTop"].get<std::string>()), 1);
        for (size_t j = requestsBefore; j < i; ++j)
            EXPECT_NE(requests[i], requests[j]);
    }
}

TEST_F(LeaderboardBoardTest, PagesAreAskedForAtMostEveryHalfSecond) {
    showCommunity();
    const size_t before = boardRequests().size();
    scrollListToRow(2420);
    settle(0.1);
    EXPECT_EQ(boardRequests().size(), before + 1);
    // Far beyond the new page at once, but within half a second of the last page.
    scrollListToRow(2600);
    settle(0.1);
    EXPECT_EQ(boardRequests().size(), before + 1);
    settle(0.5);
    scrollListToRow(2601);
    settle(0.1);
    EXPECT_EQ(boardRequests().size(), before + 2);
}

TEST_F(LeaderboardBoardTest, AJumpOfMoreThan200RowsReturnsToTheEdgeOfTheNewPage) {
    showCommunity();
    EXPECT_EQ(board->cache().maxEntryNumber(), 2445);
    scrollListToRow(3000);
    settle();
    EXPECT_EQ(boardRequests().back(), rangeBody(2446, 2545, kCommunityOfTheMonth));
    EXPECT_EQ(board->cache().maxEntryNumber(), 2545);
    // Row 2544 (entry 2546) stands at the bottom edge: the new page's end is in view.
    auto& list = *board->tableView();
    EXPECT_DOUBLE_EQ(list.contentOffset().y + list.bounds().height(), 2545 * board->rowHeight());
    auto rows = visibleRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().first, 2546);
    EXPECT_EQ(rows[rows.size() - 2].second, expectedRow(2545, false, kMonth));

    // The same upward.
    const size_t before = boardRequests().size();
    scrollListToRow(1800);
    settle();
    ASSERT_EQ(boardRequests().size(), before + 1);
    EXPECT_EQ(boardRequests().back(), rangeBody(2145, 2244, kCommunityOfTheMonth));
    EXPECT_DOUBLE_EQ(list.contentOffset().y + list.bounds().height(),
                     2144 * board->rowHeight() + board->rowHeight());
}

TEST_F(LeaderboardBoardTest, TheOwnRowIsPinnedWhileScrolledOutOfViewAndTakesTaps) {
    showCommunity();
    const int ownRow = kCommunity.userEntry - 2;
    EXPECT_EQ(pinnedAt(), "");

    scrollListToRow(ownRow - 20); // the own row is below the list
    EXPECT_EQ(pinnedAt(), "bottom");
    EXPECT_EQ(shownRow(*board->myStickyCell()), expectedRow(kCommunity.userEntry, false, kMonth));
    EXPECT_TRUE(board->topPlaceholder()->isHidden());
    scrollListToRow(ownRow - 3); // in view
    EXPECT_EQ(pinnedAt(), "");
    EXPECT_TRUE(board->topPlaceholder()->isHidden());
    EXPECT_TRUE(board->bottomPlaceholder()->isHidden());
    scrollListToRow(ownRow + 1); // above the list
    EXPECT_EQ(pinnedAt(), "top");
    settle();

    // A tap on the pinned row brings the own row to the middle of the list.
    ASSERT_TRUE(driver->tap(board->myStickyCell()));
    settle();
    EXPECT_EQ(pinnedAt(), "");
    auto& list = *board->tableView();
    const double middle = list.contentOffset().y + list.bounds().height() / 2;
    EXPECT_NEAR(middle, (ownRow + 0.5) * board->rowHeight(), 1);

    // After the status-bar tap the window holds the top of the board only; a tap on the
    // pinned row asks for the ranks around the user again.
    EXPECT_FALSE(list.scrollToTop());
    settle();
    EXPECT_EQ(list.contentOffset().y, 0);
    EXPECT_EQ(board->cache().minEntryNumber(), 1);
    EXPECT_EQ(board->cache().maxEntryNumber(), 100);
    EXPECT_EQ(boardRequests().back(), rangeBody(1, 100, kCommunityOfTheMonth));
    EXPECT_EQ(pinnedAt(), "bottom");
    ASSERT_TRUE(driver->tap(board->myStickyCell()));
    settle();
    EXPECT_EQ(boardRequests().back(), aroundBody(kCommunityOfTheMonth));
    EXPECT_EQ(board->cache().minEntryNumber(), 2245);
    EXPECT_EQ(pinnedAt(), "");
    expectRowsOf(false, kMonth);
}

TEST_F(LeaderboardBoardTest, TappingTheLeaderRowGoesToTheTopOfTheBoard) {
    showCommunity();
    // The window lies far below the top: the first page is fetched, then the list goes up.
    ASSERT_TRUE(driver->tap(viewWithIdentifier("leaderboard.leader")));
    settle();
    EXPECT_EQ(boardRequests().back(), rangeBody(1, 100, kCommunityOfTheMonth));
    EXPECT_EQ(board->tableView()->contentOffset().y, 0);
    expectRowsOf(false, kMonth);

    // With the top in the window, only the list moves.
    const size_t before = boardRequests().size();
    scrollListToRow(30);
    settle();
    ASSERT_TRUE(driver->tap(viewWithIdentifier("leaderboard.leader")));
    settle();
    EXPECT_EQ(board->tableView()->contentOffset().y, 0);
    EXPECT_EQ(boardRequests().size(), before);
}

class NearTheTop : public LeaderboardBoardTest, public ::testing::WithParamInterface<int64_t> {};

TEST_P(NearTheTop, TheOwnRowIsNeverPinned) {
    const int64_t userEntry = GetParam();
    boards->update([&](fakews::LeaderboardCallsState& s) { s.friends = {5000, userEntry}; });
    showSettled();
    for (int row : {0, 40, 180}) {
        scrollListToRow(row);
        settle(0.6);
        EXPECT_EQ(pinnedAt(), "") << row;
    }
    EXPECT_EQ(board->leaderCell()->backgroundColor().red() > 0.9, userEntry == 1) << "the leader row is own";
}

INSTANTIATE_TEST_SUITE_P(Entries, NearTheTop, ::testing::Values(1, 2, 3));

struct FirstShowing {
    fakews::LeaderboardList friends;
    int64_t firstEntry;      // the entry of the list's first row, all of it in view (0: scrolled)
    const char* pinnedAtTop; // where the own row is pinned with the list at its top
};

void PrintTo(const FirstShowing& c, std::ostream* out) {
    *out << c.friends.userEntry << " of " << c.friends.entries;
}

class FirstShowings : public LeaderboardBoardTest, public ::testing::WithParamInterface<FirstShowing> {
protected:
    // The list's top edge lies right under the leader row, and its first row there shows
    // `entry`, all of it.
    void expectListStartsAt(int64_t entry, const char* when) {
        auto& list = *board->tableView();
        const double listTop = list.convertRectToView(list.bounds(), nullptr).y();
        const auto& leader = *board->leaderCell();
        EXPECT_EQ(leader.convertRectToView(leader.bounds(), nullptr).maxY(), listTop) << when;
        ASSERT_EQ(std::fmod(list.contentOffset().y, board->rowHeight()), 0) << when << ": a row cut short";
        const auto rows = visibleRows();
        ASSERT_FALSE(rows.empty()) << when;
        EXPECT_EQ(rows.front().first, entry) << when;
        auto cell = list.cellForRowAtIndexPath({0, static_cast<int>(entry - 2)});
        ASSERT_TRUE(cell) << when;
        EXPECT_EQ(cell->convertRectToView(cell->bounds(), nullptr).y(), listTop) << when;
    }
};

TEST_P(FirstShowings, NoEntryHidesUnderTheLeaderRow) {
    const FirstShowing c = GetParam();
    boards->update([&](fakews::LeaderboardCallsState& s) { s.friends = c.friends; });
    showSettled();
    ASSERT_FALSE(board->contentViewHidden());
    EXPECT_EQ(shownRow(*board->leaderCell()), expectedRow(1, true, kMonth));
    // The own row in view, not pinned.
    auto rows = visibleRows();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [&](auto& r) { return r.first == c.friends.userEntry && r.second.own; }));
    EXPECT_EQ(pinnedAt(), "");
    if (c.firstEntry == 2) {
        expectListStartsAt(2, "first showing");
    } else {
        EXPECT_GT(board->tableView()->contentOffset().y, 0) << "brought towards the middle";
    }
    expectRowsOf(true, kMonth);

    // To the end and back to the top by hand: entry 2 right under the leader row again.
    auto& list = *board->tableView();
    const ui::Point middle = driver->centerOf(list);
    for (int i = 0; i < 3; ++i) {
        driver->drag(middle, {middle.x, middle.y - 200});
        settle();
    }
    EXPECT_GT(list.contentOffset().y, 0);
    for (int i = 0; i < 4; ++i) {
        driver->drag(middle, {middle.x, middle.y + 200});
        settle();
    }
    expectListStartsAt(2, "back at the top");
    EXPECT_EQ(pinnedAt(), c.pinnedAtTop);
    expectRowsOf(true, kMonth);
}

// A short friends list; the own row at the last place the list shows it from its top on a
// phone; one place lower, where it is brought towards the middle (and, back at the top, pinned
// to the bottom edge).
INSTANTIATE_TEST_SUITE_P(Entries, FirstShowings,
                         ::testing::Values(FirstShowing{{12, 5}, 2, ""}, FirstShowing{{40, 8}, 2, ""},
                                           FirstShowing{{40, 9}, 0, "bottom"}));

struct ShortBoard {
    int64_t entries;
    int rows;
    bool slidIn;
    int32_t state;
};

class ShortBoards : public LeaderboardBoardTest, public ::testing::WithParamInterface<ShortBoard> {};

TEST_P(ShortBoards, ShowTheirRowsOrNoData) {
    const ShortBoard c = GetParam();
    boards->update([&](fakews::LeaderboardCallsState& s) { s.friends = {c.entries, 0}; });
    showSettled();
    EXPECT_EQ(board->tableView()->numberOfRowsInSection(0), c.rows);
    EXPECT_EQ(!board->contentViewHidden(), c.slidIn);
    EXPECT_EQ(loading()->state(), c.state);
    EXPECT_EQ(board->leaderCell()->isHidden(), c.entries == 0);
    if (c.rows == 1) {
        EXPECT_EQ(board->cellTypeForRow(0), LeaderboardBaseViewController::kCellTypeBottom);
    }
}

// Empty: the no-data state and the list never slides in. One entry: the leader row and an
// empty list. Two: one row, the bottom one.
INSTANTIATE_TEST_SUITE_P(Entries, ShortBoards,
                         ::testing::Values(ShortBoard{0, 0, false, LoadingView::kStateNoData},
                                           ShortBoard{1, 0, true, LoadingView::kStateLoading},
                                           ShortBoard{2, 1, true, LoadingView::kStateLoading}));

TEST_F(LeaderboardBoardTest, RangesStopAtTheEndOfTheBoard) {
    boards->update([](fakews::LeaderboardCallsState& s) { s.community = {350, 200}; });
    showCommunity();
    EXPECT_EQ(board->cache().maxEntryNumber(), 300);
    // The page that would pass the end is shortened to end at the last entry...
    scrollListToRow(270);
    settle();
    EXPECT_EQ(boardRequests().back(), rangeBody(301, 350, kCommunityOfTheMonth));
    // ...and nothing is asked for beyond it.
    const size_t before = boardRequests().size();
    auto& list = *board->tableView();
    list.setContentOffset(list.maximumContentOffset(), false);
    loop().runPending();
    settle();
    EXPECT_EQ(boardRequests().size(), before);
    expectRowsOf(false, kMonth);
    EXPECT_EQ(board->cellTypeForRow(348), LeaderboardBaseViewController::kCellTypeBottom);
    EXPECT_EQ(board->cellTypeForRow(347), LeaderboardBaseViewController::kCellTypeMiddle);
}

TEST_F(LeaderboardBoardTest, WithoutAConnectionAndWhenTheServiceFails) {
    auto monitor = net::Reachability::reachabilityForInternetConnection();
    monitor->startNotifier();
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    showSettled();
    EXPECT_EQ(loading()->state(), LoadingView::kStateNoConnection);
    EXPECT_TRUE(board->contentViewHidden());
    EXPECT_EQ(fake.requestCount(), 0u);

    // The connection comes back: the board starts again.
    net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
    settle();
    EXPECT_FALSE(board->contentViewHidden());
    expectRowsOf(true, kMonth);

    // The service fails: the board starts again and the loading view says so.
    fake.addFault(fakews::Fault::withStatus(503, kStatistics));
    ASSERT_TRUE(driver->tap(periodKey("year")));
    settle();
    EXPECT_EQ(loading()->state(), LoadingView::kStateServiceNotAvailable);
    EXPECT_TRUE(board->contentViewHidden());
    monitor->stopNotifier();
}

TEST_F(LeaderboardBoardTest, TheInvitationBelowTheFriendsCountsAndHandsTheScreenOn) {
    boards->update([](fakews::LeaderboardCallsState& s) { s.friends = {30, 5}; });
    showSettled();
    auto& list = *board->tableView();
    list.setContentOffset(list.maximumContentOffset(), false);
    settle();
    ASSERT_TRUE(driver->tap(viewWithIdentifier("leaderboard.invite")));
    EXPECT_EQ(events, std::vector<std::string>{"Leaderboard.InviteFacebook.Opened"});
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(),
              std::vector<std::string>{"invite_friends_via_facebook"});
    EXPECT_EQ(invitationPresenters, std::vector<const void*>{board.get()});
}

TEST_F(LeaderboardBoardTest, AnAnonymousUserSeesSamplesAndIsTakenBackOnLogout) {
    anonymous = true;
    engine->setUser(nullptr);
    showSettled();
    EXPECT_EQ(fake.requestCount(), 0u) << "the module asks for nothing without a user";
    EXPECT_TRUE(board->showDummyData());
    EXPECT_EQ(board->tableView()->numberOfRowsInSection(0),
              static_cast<int>(FitnessApps::repetitionLeaderboardDummySlots().size()));

    // Logged in: the board starts again; logged out while on top: it is taken off the stack.
    anonymous = false;
    loggedIn();
    core::NotificationCenter::defaultCenter().post(UserDidChangeNotification, nullptr);
    settle();
    EXPECT_FALSE(board->contentViewHidden());
    EXPECT_EQ(board->mySlot()->entryNumber(), kFriends.userEntry);
    anonymous = true;
    core::NotificationCenter::defaultCenter().post(UserDidChangeNotification, nullptr);
    settle();
    EXPECT_NE(navigation->topViewController(), board);
}

} // namespace
