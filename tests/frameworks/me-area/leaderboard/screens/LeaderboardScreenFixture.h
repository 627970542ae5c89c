#pragma once
// The leaderboard screens as the Leaderboard tab shows them, talking through the shared
// module to a loopback fake of the service that serves boards of 5,000 entries. Time is the
// manual clock's: turning the run loop for a while lets every request in flight come back
// before the clock moves on, and a held answer (Fault::hold) arrives only when the test lets
// it go.
#include "frameworks/me-area/leaderboard/LeaderboardFixture.h"

#include "fakes/webservice/LeaderboardCalls.h"
#include "frameworks/me-area/leaderboard/LeaderboardBaseViewController.h"
#include "frameworks/me-area/leaderboard/LeaderboardCell.h"
#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"
#include "frameworks/me-area/leaderboard/LeaderboardViewController.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"

#include "core/Format.h"
#include "frameworks/widgets/Styling/UI.h"
#include "sdk/RewardsService.h"
#include "ui/AutomationDriver.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace leaderboard_test {

// What one row shows.
struct ShownRow {
    std::string rank;
    std::string name;
    std::string score;
    bool own = false;
    bool operator==(const ShownRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownRow& row) {
    return out << "{" << row.rank << " " << row.name << " " << row.score << (row.own ? " own" : "") << "}";
}

inline ShownRow shownRow(LeaderboardCell& cell) {
    ShownRow row;
    row.rank = cell.rankLabel() ? cell.rankLabel()->text() : "";
    row.name = cell.nameLabel() ? cell.nameLabel()->text() : "";
    row.score = cell.scoreLabel() ? cell.scoreLabel()->text() : "";
    // The own row is drawn on the accent colour.
    row.own = cell.backgroundColor().red() > 0.9;
    return row;
}

class LeaderboardScreenTest : public LeaderboardFixture {
protected:
    static constexpr int kWeek = 1, kMonth = 2, kYear = 3, kOverall = 4;
    // The user stands at 150 among friends and at 2345 in the community.
    static constexpr fakews::LeaderboardList kFriends{5000, 150};
    static constexpr fakews::LeaderboardList kCommunity{5000, 2345};

    void SetUp() override {
        LeaderboardFixture::SetUp();
        ui::View::setAnimationsEnabled(true);
        boards = fakews::addLeaderboardCalls(fake);
        boards->update([](fakews::LeaderboardCallsState& s) {
            s.friends = kFriends;
            s.community = kCommunity;
            s.varied = true;
        });
        sdk::RewardsService::shared().reset();
        LeaderboardScreenHooks hooks;
        hooks.currentUserIsAnonymous = [this] { return anonymous; };
        hooks.showLoginView = [this] { ++loginViewsShown; };
        hooks.inviteFacebookFriends = [this](const std::shared_ptr<ui::ViewController>& presenter) {
            invitationPresenters.push_back(presenter.get());
        };
        hooks.logPageView = [this](const std::string& screen) { pageViews.push_back(screen); };
        hooks.logEvent = [this](const std::string& event) { events.push_back(event); };
        LeaderboardBaseViewController::setHooks(hooks);
        loggedIn();
    }

    void TearDown() override {
        fake.releaseHeldAnswers();
        driver.reset();
        window.reset();
        tabs.reset();
        navigation.reset();
        board.reset();
        overview.reset();
        // Slides, scroll animations and late answers run out on the test's clock.
        loop().runFor(30);
        LeaderboardBaseViewController::setHooks({});
        sdk::RewardsService::shared().reset();
        LeaderboardFixture::TearDown();
    }

    static core::RunLoop& loop() { return core::RunLoop::main(); }

    // The Leaderboard tab's navigation stack in a tab screen of the device's size, showing
    // `root`.
    void showInTab(const std::shared_ptr<ui::ViewController>& root) {
        navigation = ui::NavigationController::create(root);
        // The bar as the application's appearance draws it.
        auto bar = navigation->navigationBar();
        bar->setBarTintColor(ui::Color::rgb255(37, 37, 41));
        bar->setTintColor(RizareViewController::accentColor());
        bar->setTranslucent(false);
        ui::TextAttributes title;
        title.textColor = ui::Color::whiteColor();
        title.font = ui::Font::named(DefaultUIFontName, 28);
        bar->setTitleTextAttributes(title);
        tabs = ui::TabBarController::create();
        tabs->tabBar()->setBarTintColor(ui::Color::rgb255(37, 37, 41));
        tabs->setViewControllers({navigation});
        const auto size = device::Device::current().profile().screen;
        window = ui::Window::create({0, 0, size.width, size.height});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        loop().runPending();
        driver = std::make_unique<ui::AutomationDriver>(window);
    }

    // The whole board, pushed over a screen of the tab as the landing page pushes it. The
    // requests are sent; nothing has come back yet.
    void showBoard(bool records = false, std::shared_ptr<ZVNLeaderboardSlot> leader = nullptr) {
        showInTab(ui::ViewController::create());
        board = LeaderboardViewController::loadFromNib();
        board->setShowRecordLeaderboard(records);
        board->setLeaderSlot(std::move(leader));
        navigation->pushViewController(board, false);
        loop().runPending();
    }

    void showOverview() {
        overview = LeaderboardOverviewViewController::loadFromNib();
        showInTab(overview);
    }

    // Lets every answer in flight come back and `seconds` of the clock pass.
    void settle(double seconds = 1.0) { loop().runFor(seconds); }

    // What the fake sends for an entry of a board.
    fakews::Json entry(int64_t number, bool friendsOnly, int period, bool records = false) const {
        return fakews::LeaderboardCalls::entry(boards->snapshot(), records, friendsOnly, period, kUserId,
                                               "Anna", number);
    }
    // The row an entry should show.
    ShownRow expectedRow(int64_t number, bool friendsOnly, int period, bool records = false) const {
        fakews::Json json = entry(number, friendsOnly, period, records);
        const bool own = json["userId"].get<uint64_t>() == kUserId;
        return {LeaderboardBaseViewController::formattedRank(number), json["name"].get<std::string>(),
                core::format("%.0f", json["score"].get<double>()), own};
    }

    // The list's rows in view, top to bottom, with the entry each stands for.
    std::vector<std::pair<int, ShownRow>> visibleRows() const {
        std::vector<std::pair<int, ShownRow>> rows;
        auto& list = *board->tableView();
        for (const auto& path : list.indexPathsForVisibleRows()) {
            auto cell = std::dynamic_pointer_cast<LeaderboardCell>(list.cellForRowAtIndexPath(path));
            if (cell) rows.push_back({path.row + 2, shownRow(*cell)});
        }
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
        return rows;
    }
    // Every row in view shows its entry of that board.
    void expectRowsOf(bool friendsOnly, int period, bool records = false) const {
        auto rows = visibleRows();
        ASSERT_FALSE(rows.empty());
        for (const auto& [number, row] : rows)
            EXPECT_EQ(row, expectedRow(number, friendsOnly, period, records)) << "entry " << number;
    }

    // Bodies of the board requests sent so far.
    std::vector<fakews::Json> boardRequests() const {
        std::vector<fakews::Json> bodies;
        for (const auto& call : {kStatistics, kRecordStatistics})
            for (const auto& r : fake.requestsTo(call))
                bodies.push_back(r.json);
        return bodies;
    }
    static fakews::Json rangeBody(int top, int bottom, const fakews::Json& filter) {
        fakews::Json body{
            {"userId", "4242"}, {"rangeTop", std::to_string(top)}, {"rangeBottom", std::to_string(bottom)}};
        if (!filter.empty()) body["filter"] = filter;
        return body;
    }
    static fakews::Json aroundBody(const fakews::Json& filter) {
        fakews::Json body{{"userId", "4242"}, {"ranksAroundUser", "100"}};
        if (!filter.empty()) body["filter"] = filter;
        return body;
    }

    // The list scrolled so that `row` is its first row; the decisions it causes run.
    void scrollListToRow(int row) {
        board->tableView()->setContentOffset({0, row * board->rowHeight()}, false);
        loop().runPending();
    }
    int firstVisibleRow() const {
        return static_cast<int>(board->tableView()->contentOffset().y / board->rowHeight());
    }

    // Taps at the right end of the navigation bar, where the screen's bar button sits.
    bool tapRightBarButton() {
        auto bar = navigation->navigationBar();
        ui::Rect frame = bar->convertRectToView(bar->bounds(), nullptr);
        return driver->tapAt({frame.maxX() - 22, frame.midY()});
    }
    std::shared_ptr<ui::View> viewWithIdentifier(const std::string& identifier) const {
        auto all =
            driver->findAll([&](const ui::View& v) { return v.accessibilityIdentifier() == identifier; });
        return all.empty() ? nullptr : all.front();
    }

    std::shared_ptr<fakews::LeaderboardCalls> boards;
    bool anonymous = false;
    int loginViewsShown = 0;
    std::vector<const void*> invitationPresenters;
    std::vector<std::string> pageViews;
    std::vector<std::string> events;

    std::shared_ptr<LeaderboardViewController> board;
    std::shared_ptr<LeaderboardOverviewViewController> overview;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ui::TabBarController> tabs;
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::AutomationDriver> driver;
};

} // namespace leaderboard_test
