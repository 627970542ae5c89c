// The Leaderboard tab's landing page: the rows of its two short boards per device and page,
// when it fetches the page, the pull to refresh, failures, the overlay for users who are not
// logged in, and the way to the whole boards.
#include "LeaderboardScreenFixture.h"

#include "app/framework/FrameworkManager.h"
#include "app/server/WorkoutSyncNotifications.h"
#include "common/FitnessApps.h"
#include "frameworks/widgets/Views/LoadingView.h"
#include "sdk/PullToRefreshView.h"

#include "net/Reachability.h"
#include "ui/NavigationItem.h"

using namespace leaderboard_test;

namespace {

using Json = fakews::Json;

// A slot as the service sends it; `own` gives it the user's id.
Json slot(int entry, int rank, bool own = false, bool isFriend = false) {
    // The own slot takes the id 4242 and the others 9000 plus their entry, so with the small entry
    // numbers used here no entrant can be mistaken for the user. Entry and rank are set apart,
    // which lets a case send entry 9 with rank 0.
    return Json{{"userId", own ? uint64_t{4242} : uint64_t(9000 + entry)},
                {"entryNumber", entry},
                {"rank", rank},
                {"name", own ? std::string("Anna") : "Entrant " + std::to_string(entry)},
                {"score", 1000 - entry},
                {"avatarUrl", ""},
                {"isFriend", isFriend}};
}

// Adds to the fixture a landing page with chosen slots, a count of its requests and a reading of
// its rows as text. What the service should answer has to be set up before showOverview(), because
// showing the page sends the first requests.
class LeaderboardOverviewTest : public LeaderboardScreenTest {
protected:
    // The landing page the service answers from now on: both boards the same.
    void serveLandingPage(const Json& entries) {
        // The handler runs when a request arrives, possibly long after this call has returned, so
        // it keeps its own copy of the entries. Both boards get the same list, and one expectation
        // can then serve both tables.
        fake.addCall("POST", "/leaderboard/*/landingPage", true,
                     [entries](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
                         return fakews::Answer::json(200, Json{{"repetitions", {{"entries", entries}}},
                                                               {"maxRepetitions", {{"entries", entries}}}});
                     });
    }
    // A running total since the test began. Tests either compare against a count taken earlier or
    // expect the sum, such as 2, 3, 5 and 7.
    size_t landingPageRequests() const { return fake.requestsTo(kLandingPage).size(); }

    // What the rows of a board show, top to bottom: "<rank> <name>", "own <rank> <name>" or "more".
    std::vector<std::string> rowsOf(ui::TableView& table) const {
        // The cells come from the controller, not from the table's rows on screen, so a row need
        // not be in view to be read.
        std::vector<std::string> rows;
        for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
            auto cell = std::dynamic_pointer_cast<LeaderboardCell>(
                overview->tableViewCellForRowAtIndexPath(table, {0, row}));
            // A cell of another kind leaves a "?" in its place, so the rows after it keep their
            // positions and the comparison shows which one is wrong.
            if (!cell) {
                rows.push_back("?");
            } else if (!cell->moreLabel()->isHidden()) {
                rows.push_back(cell->moreLabel()->text());
            } else {
                // The own row is recognised by its background colour and the rank is the label's
                // text. Rank 42 of the user gives "own 42 Anna", a user without a rank "own -
                // Anna".
                ShownRow shown = shownRow(*cell);
                rows.push_back((shown.own ? "own " : "") + shown.rank + " " + shown.name);
            }
        }
        return rows;
    }
    // Shows the page on another screen of the stack and back: a second appearance.
    void appearAgain() {
        // The loop runs after each step, so that work queued by the page's leaving is done before
        // it comes back. Answers to a fetch started by the return still need a settle() from the
        // caller.
        navigation->pushViewController(ui::ViewController::create(), false);
        loop().runPending();
        navigation->popViewControllerAnimated(false);
        loop().runPending();
    }
    std::shared_ptr<LoadingView> loading() const { return overview->loadingView(); }
};

// One page to show: the slots the service sends and the rows expected from each board, written as
// rowsOf() writes them. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct RowsCase {
    const char* name;
    device::DeviceProfile device;
    std::vector<Json> slots;
    std::vector<std::string> rows;
};

// GoogleTest finds this overload by the argument's type. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const RowsCase& c, std::ostream* out) {
    *out << c.name;
}

class LandingPageRows : public LeaderboardOverviewTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(LandingPageRows, ShowTheFirstSlotsTheOwnRowAndMore) {
    // The profile has to be set before the page is shown, because showInTab() takes the window's
    // size from it.
    device::Device::current().setProfile(GetParam().device);
    // Starting from an explicit array makes the case without slots send an empty list; a default
    // Json would stay null when nothing is pushed.
    Json entries = Json::array();
    for (const Json& s : GetParam().slots)
        entries.push_back(s);
    serveLandingPage(entries);
    showOverview();
    settle();
    for (auto* table : {overview->overallTableView().get(), overview->recordTableView().get()}) {
        EXPECT_FALSE(table->isHidden());
        EXPECT_EQ(rowsOf(*table), GetParam().rows);
        const int rows = table->numberOfRowsInSection(0);
        const bool tablet = GetParam().device.idiom == device::UserInterfaceIdiom::Pad;
        // The last row is "more" and is lower than the slots. A phone's four rows measure 38 + 38
        // + 38 + 25 = 139 points, a tablet's five 4 * 63 + 40 = 292. On an empty board the single
        // row is also the last, so it has the low height.
        for (int row = 0; row < rows; ++row)
            EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).height(),
                      row == rows - 1 ? (tablet ? 40 : 25) : (tablet ? 63 : 38));
    }
}

// Five slots are more than a phone (three) or a tablet (four) shows without an own slot, so these
// cases also prove that the list is cut.
const std::vector<Json> kFiveOthers{slot(1, 1), slot(2, 2), slot(3, 3), slot(4, 4), slot(5, 5)};

// A phone has room for two first slots, the own row and "more"; a tall phone for one slot more.
// Without an own slot, the next slot takes the own row's place. If the user is second, the phone
// stops after "own 2 Anna", and the third slot is left out although it was sent. Missing slots are
// not padded: two slots on a tall phone give two rows and "more".
INSTANTIATE_TEST_SUITE_P(
    Pages, LandingPageRows,
    ::testing::Values(RowsCase{"PhoneWithOwnSlot",
                               device::DeviceProfile::phone(),
                               {slot(1, 1), slot(2, 2), slot(3, 3), slot(42, 42, true)},
                               {"1 Entrant 1", "2 Entrant 2", "own 42 Anna", "more"}},
                      RowsCase{"TallPhoneWithOwnSlot",
                               device::DeviceProfile::tallPhone(),
                               {slot(1, 1), slot(2, 2), slot(3, 3), slot(42, 42, true)},
                               {"1 Entrant 1", "2 Entrant 2", "3 Entrant 3", "own 42 Anna", "more"}},
                      // Without an own slot one more slot shows.
                      RowsCase{"PhoneWithoutOwnSlot",
                               device::DeviceProfile::phone(),
                               kFiveOthers,
                               {"1 Entrant 1", "2 Entrant 2", "3 Entrant 3", "more"}},
                      RowsCase{"TabletWithoutOwnSlot",
                               device::DeviceProfile::tablet(),
                               kFiveOthers,
                               {"1 Entrant 1", "2 Entrant 2", "3 Entrant 3", "4 Entrant 4", "more"}},
                      // Among the first slots: no row of its own.
                      RowsCase{"PhoneUserAmongTheFirst",
                               device::DeviceProfile::phone(),
                               {slot(1, 1), slot(2, 2, true), slot(3, 3)},
                               {"1 Entrant 1", "own 2 Anna", "more"}},
                      // Without a rank yet, further down: the own row shows the user, not the next slot.
                      RowsCase{"PhoneOwnSlotWithoutRank",
                               device::DeviceProfile::phone(),
                               {slot(1, 1), slot(2, 2), slot(3, 3), slot(4, 4), slot(9, 0, true)},
                               {"1 Entrant 1", "2 Entrant 2", "own - Anna", "more"}},
                      RowsCase{"TallPhoneFewerSlotsThanRoom",
                               device::DeviceProfile::tallPhone(),
                               {slot(1, 1), slot(2, 2)},
                               {"1 Entrant 1", "2 Entrant 2", "more"}},
                      RowsCase{"EmptyBoard", device::DeviceProfile::phone(), {}, {"more"}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

TEST_F(LeaderboardOverviewTest, BeforeTheFirstPageTheBoardsAreHiddenAndEmpty) {
    // The hold must be in place before the page appears and asks. It stretches the moment between
    // request and answer, so the hidden, empty boards can be checked.
    fake.addFault(fakews::Fault::hold(kLandingPage));
    showOverview();
    EXPECT_TRUE(overview->overallTableView()->isHidden());
    EXPECT_EQ(overview->overallTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(loading()->state(), LoadingView::kStateLoading);
    // Waiting until the fake really holds an answer keeps the release from coming before there is
    // anything to let go.
    ASSERT_TRUE(fake.waitForHeldAnswers(1));
    fake.releaseHeldAnswers();
    settle();
    EXPECT_FALSE(overview->overallTableView()->isHidden());
    EXPECT_EQ(loading()->state(), LoadingView::kStateIdle);
    // The fake's community boards: the first three and the user at 2345.
    EXPECT_EQ(rowsOf(*overview->overallTableView()).size(), 4u);
    EXPECT_EQ(overview->navigationItem()->rightBarButtonItem() != nullptr, true) << "the invitation";
    EXPECT_FALSE(overview->isFriendsLeaderboard());
}

TEST_F(LeaderboardOverviewTest, AFriendsPageShowsOverallRanks) {
    // Entry numbers 1 to 3 are the places among friends, and 4, 9 and 12 the overall ranks, so
    // "(4)" on the first row can come only from the rank. The user's own slot is not marked as a
    // friend, and the page still counts as a friends board.
    serveLandingPage(Json::array({slot(1, 4, false, true), slot(2, 9, true), slot(3, 12, false, true)}));
    showOverview();
    settle();
    EXPECT_TRUE(overview->isFriendsLeaderboard());
    auto cell = std::dynamic_pointer_cast<LeaderboardCell>(
        overview->tableViewCellForRowAtIndexPath(*overview->overallTableView(), {0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->overallRankLabel()->isHidden());
    EXPECT_EQ(cell->overallRankLabel()->text(), "(4)");
}

TEST_F(LeaderboardOverviewTest, FetchesOnEveryAppearanceAndOnceMoreWhenStaleOrAfterAnUpload) {
    showOverview();
    settle();
    // The first appearance finds no page younger than five minutes: it asks twice.
    EXPECT_EQ(landingPageRequests(), 2u);
    EXPECT_EQ(pageViews, std::vector<std::string>{"LeaderboardOverviewViewController"});

    // Two minutes keep the page younger than five minutes, so this appearance adds one request: 2
    // + 1 = 3.
    settle(120);
    appearAgain();
    settle();
    EXPECT_EQ(landingPageRequests(), 3u);

    // A finished upload makes the next appearance ask twice.
    core::NotificationCenter::defaultCenter().post(WorkoutUploadDidFinishNotification, nullptr);
    // The zero is already there without a turn of the loop, so the notification is handled inside
    // post(). It marks the page as stale, and the total goes from 3 to 5.
    EXPECT_EQ(overview->lastUpdate(), 0);
    appearAgain();
    settle();
    EXPECT_EQ(landingPageRequests(), 5u);

    // So does one more than five minutes after the last page.
    settle(301);
    appearAgain();
    settle();
    EXPECT_EQ(landingPageRequests(), 7u);
}

TEST_F(LeaderboardOverviewTest, PullingThePageDownFetchesItAgain) {
    showOverview();
    settle();
    // The first appearance has already sent requests, so the pull is measured against this count.
    const size_t before = landingPageRequests();
    // Added after the first page has come in, so that the hold catches the request of the pull and
    // keeps the view in its loading state for the checks.
    fake.addFault(fakews::Fault::hold(kLandingPage));
    driver->drag({160, 120}, {160, 420}, 0.3, 12);
    ASSERT_TRUE(fake.waitForHeldAnswers(1));
    EXPECT_EQ(landingPageRequests(), before + 1);
    EXPECT_EQ(overview->pullToRefreshView()->state(), sdk::PullToRefreshView::State::Loading);
    fake.releaseHeldAnswers();
    settle();
    EXPECT_EQ(overview->pullToRefreshView()->state(), sdk::PullToRefreshView::State::Stopped);
    EXPECT_EQ(overview->pullToRefreshTableView()->contentOffset().y, 0);
}

TEST_F(LeaderboardOverviewTest, FailuresShowInTheLoadingView) {
    // The first appearance asks twice, so both answers must fail. One good answer would fill the
    // boards and show them.
    fake.addFault(fakews::Fault::withStatus(503, kLandingPage), 2);
    showOverview();
    settle();
    EXPECT_EQ(loading()->state(), LoadingView::kStateServiceNotAvailable);
    EXPECT_TRUE(overview->overallTableView()->isHidden());

    // A user change starts again; without a connection it says so.
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    // The connection has to be gone before this post, which starts the new attempt. The change
    // from "not available" to "no connection" proves that the page tried again.
    core::NotificationCenter::defaultCenter().post(UserDidChangeNotification, nullptr);
    settle();
    EXPECT_EQ(loading()->state(), LoadingView::kStateNoConnection);
    EXPECT_TRUE(overview->overallTableView()->isHidden());
}

TEST_F(LeaderboardOverviewTest, AUserWhoIsNotLoggedInSeesSampleBoardsUnderTheLoginPanel) {
    // The page asks the hook, which reads this flag, so it is set before showing, together with
    // the engine's missing user.
    anonymous = true;
    engine->setUser(nullptr);
    showOverview();
    settle();
    EXPECT_EQ(landingPageRequests(), 0u);
    EXPECT_TRUE(overview->showDummyData());
    ASSERT_TRUE(overview->overlayView());
    EXPECT_EQ(overview->overlayView()->superview(), overview->view());
    EXPECT_EQ(overview->overlayView()->alpha(), 1);
    const auto panel = overview->loginPanel()->frame();
    EXPECT_EQ(overview->overlayView()->frame(), (ui::Rect{0, 0, 320, 480})) << "as large as the screen";
    // A third of the free height lies above the panel: one 240 points high would start at (480 -
    // 240) / 3 = 80.
    EXPECT_EQ(panel.y(), std::round((480 - panel.height()) / 3));
    EXPECT_EQ(panel.midX(), 160);
    EXPECT_FALSE(overview->navigationItem()->rightBarButtonItem()) << "no invitation";
    // The sample boards stand under the overlay.
    EXPECT_FALSE(overview->overallTableView()->isHidden());
    const auto& samples = FitnessApps::repetitionLeaderboardDummySlots();
    auto rows = rowsOf(*overview->overallTableView());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "1 " + samples[0]->name());
    EXPECT_EQ(rows[3], "more");

    ASSERT_TRUE(driver->tap(viewWithIdentifier("leaderboard.logIn")));
    // The login view must come between 0.4 and 0.6 seconds after the tap, once the panel has slid
    // out over the top edge.
    settle(0.4);
    EXPECT_EQ(loginViewsShown, 0) << "the panel leaves first";
    settle(0.2);
    EXPECT_EQ(loginViewsShown, 1);
    EXPECT_LT(overview->loginPanel()->frame().maxY(), 0);

    // Logged in, the next appearance lets the overlay go and fetches the page.
    anonymous = false;
    loggedIn();
    appearAgain();
    settle();
    // The overlay object still exists after the login; it has just been taken out of the view
    // tree.
    EXPECT_FALSE(overview->overlayView()->superview());
    EXPECT_FALSE(overview->showDummyData());
    EXPECT_GE(landingPageRequests(), 1u);
    EXPECT_EQ(rowsOf(*overview->overallTableView()).size(), 4u);
    // Two first slots come before the own row, which puts it at index 2. The rank label groups
    // thousands, hence "2,345".
    EXPECT_EQ(rowsOf(*overview->overallTableView())[2], "own 2,345 Anna");
}

TEST_F(LeaderboardOverviewTest, ARowOpensTheWholeBoard) {
    showOverview();
    settle();
    // The driver needs the cell that is on screen, so it is taken from the table and not built
    // through the controller as in rowsOf().
    auto recordRow = overview->recordTableView()->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(recordRow);
    ASSERT_TRUE(driver->tap(recordRow));
    settle();
    auto pushed = std::dynamic_pointer_cast<LeaderboardViewController>(navigation->topViewController());
    ASSERT_TRUE(pushed);
    EXPECT_TRUE(pushed->showRecordLeaderboard());
    // The slot is filled from the board's answer, hence the settle() before. Entry 150 is the
    // user's place among friends, so the whole board opens on the friends list.
    EXPECT_EQ(pushed->mySlot()->entryNumber(), kFriends.userEntry);
    EXPECT_EQ(fake.requestsTo(kRecordStatistics).size(), 2u);

    // Going back is another appearance and fetches the page again. The cell to tap is looked up
    // after that has settled, since new rows may replace the old cells.
    navigation->popViewControllerAnimated(false);
    settle();
    auto more = overview->overallTableView()->cellForRowAtIndexPath(
        {0, overview->overallTableView()->numberOfRowsInSection(0) - 1});
    ASSERT_TRUE(driver->tap(more));
    settle();
    pushed = std::dynamic_pointer_cast<LeaderboardViewController>(navigation->topViewController());
    ASSERT_TRUE(pushed);
    EXPECT_FALSE(pushed->showRecordLeaderboard());
}

} // namespace
