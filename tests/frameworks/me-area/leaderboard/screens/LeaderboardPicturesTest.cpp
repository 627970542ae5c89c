// The leaderboard screens drawn on a phone, a tall phone and a tablet, in English and in
// German: the landing page, the login overlay, the friends board with the own row pinned and
// the community board. The pictures go to the build folder for review; the checks look at
// what would go wrong first (rows under the leader row, the pinned row over the list).
#include "LeaderboardScreenFixture.h"
#include "net/Reachability.h"

#include "frameworks/widgets/Views/LoadingView.h"

#include "core/Locale.h"
#include "support/PictureFolder.h"
#include "ui/Image.h"
#include "ui/Renderer.h"

#include <filesystem>

using namespace leaderboard_test;

namespace {

struct Look {
    const char* name;
    device::DeviceProfile device;
    const char* language;
};

void PrintTo(const Look& look, std::ostream* out) {
    *out << look.name;
}

class LeaderboardPicturesTest : public LeaderboardScreenTest, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override {
        LeaderboardScreenTest::SetUp();
        device::Device::current().setProfile(GetParam().device);
        const std::string language = GetParam().language;
        core::Locale::setPreferredLanguages(std::vector<std::string>{language});
        core::Locale::setCurrentIdentifier(language == "de" ? std::string("de_DE") : std::string("en_US"));
    }
    std::string file(const std::string& what) const {
        const std::filesystem::path dir = testsupport::pictureFolder("leaderboard");
        return (dir / (std::string(GetParam().name) + "-" + what + ".png")).string();
    }
    std::shared_ptr<ui::Image> picture(const std::string& what) const {
        auto image = driver->screenshot(GetParam().device.scale);
        EXPECT_TRUE(image);
        if (image) image->writePNG(file(what));
        return image;
    }
    // The rectangle of a view in screen points.
    ui::Rect onScreen(const ui::View& view) const { return view.convertRectToView(view.bounds(), nullptr); }
};

TEST_P(LeaderboardPicturesTest, TheLandingPageOfflineOverItsBoards) {
    showOverview();
    settle();
    ASSERT_FALSE(overview->overallTableView()->isHidden());
    // The connection goes while the boards are shown; the application's monitor says so.
    auto monitor = net::Reachability::reachabilityForInternetConnection();
    monitor->startNotifier();
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    settle();
    auto loading = overview->loadingView();
    ASSERT_EQ(loading->state(), LoadingView::kStateNoConnection);
    auto shot = picture("offline");
    ASSERT_TRUE(shot);
    // The whole message stands on the page's background, not over the boards' rows, which are
    // as dark as its text: just below its lines, at both ends, the page's own colour shows.
    EXPECT_EQ(loading->label()->text(), loading->noConnectionText());
    const ui::Rect text = onScreen(*loading->label());
    const double scale = GetParam().device.scale;
    for (const ui::Point at :
         {ui::Point{text.x() + 3, text.maxY() + 6}, ui::Point{text.maxX() - 3, text.maxY() + 6}}) {
        const ui::Color pixel = shot->pixelAt(static_cast<int>(at.x * scale), static_cast<int>(at.y * scale));
        const ui::Color page = overview->view()->backgroundColor();
        EXPECT_NEAR(pixel.red(), page.red(), 0.01) << at.x << "," << at.y;
        EXPECT_NEAR(pixel.green(), page.green(), 0.01) << at.x << "," << at.y;
        EXPECT_NEAR(pixel.blue(), page.blue(), 0.01) << at.x << "," << at.y;
    }
    monitor->stopNotifier();
}

TEST_P(LeaderboardPicturesTest, TheLandingPage) {
    showOverview();
    settle();
    picture("landing");
    auto overall = overview->overallTableView();
    auto record = overview->recordTableView();
    EXPECT_FALSE(overall->isHidden());
    // The boards keep apart and stay above the tab bar.
    EXPECT_LE(onScreen(*overall).maxY(), onScreen(*record).y());
    const ui::Rect tabBar = onScreen(*tabs->tabBar());
    EXPECT_LE(onScreen(*record).y() +
                  record->rectForRowAtIndexPath({0, record->numberOfRowsInSection(0) - 1}).maxY(),
              tabBar.y());
}

TEST_P(LeaderboardPicturesTest, TheLoginOverlay) {
    anonymous = true;
    engine->setUser(nullptr);
    showOverview();
    settle();
    picture("login");
    const ui::Rect panel = onScreen(*overview->loginPanel());
    EXPECT_GE(panel.y(), 0);
    EXPECT_LE(panel.maxY(), onScreen(*tabs->tabBar()).y());
}

TEST_P(LeaderboardPicturesTest, TheFriendsBoardWithTheOwnRowPinned) {
    showBoard();
    settle();
    picture("friends");
    // Scrolled on, the own row stays at the top edge under the leader row.
    scrollListToRow(kFriends.userEntry + 3);
    settle();
    picture("friends-pinned");
    ASSERT_EQ(board->myStickyCell()->superview(), board->topPlaceholder());
    EXPECT_EQ(onScreen(*board->myStickyCell()).y(), onScreen(*board->tableView()).y());
    EXPECT_EQ(onScreen(*board->leaderCell()).maxY(), onScreen(*board->tableView()).y());
    // The end of the list with the invitation.
    auto& list = *board->tableView();
    boards->update([](fakews::LeaderboardCallsState& s) { s.friends = {20, 5}; });
    board->reload();
    settle();
    list.setContentOffset(list.maximumContentOffset(), false);
    settle();
    picture("friends-invitation");
}

TEST_P(LeaderboardPicturesTest, AShortFriendsBoardFromItsSecondEntryOn) {
    // Twelve friends, the user fifth: the list shows entry 2 right under the leader row.
    boards->update([](fakews::LeaderboardCallsState& s) { s.friends = {12, 5}; });
    showBoard();
    settle();
    picture("friends-short");
    auto& list = *board->tableView();
    auto second = list.cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(second);
    EXPECT_EQ(shownRow(*std::dynamic_pointer_cast<LeaderboardCell>(second)).rank, "2");
    EXPECT_EQ(onScreen(*second).y(), onScreen(*board->leaderCell()).maxY());
    EXPECT_EQ(onScreen(list).y(), onScreen(*board->leaderCell()).maxY());
}

TEST_P(LeaderboardPicturesTest, TheCommunityBoardOfTheYearAndItsLoadingView) {
    showBoard();
    settle();
    ASSERT_TRUE(tapRightBarButton());
    ASSERT_TRUE(driver->tap(viewWithIdentifier("leaderboard.year")));
    settle();
    scrollListToRow(kCommunity.userEntry - 30);
    settle();
    picture("community-year");
    EXPECT_EQ(board->myStickyCell()->superview(), board->bottomPlaceholder());

    fake.addFault(fakews::Fault::withStatus(503));
    ASSERT_TRUE(driver->tap(viewWithIdentifier("leaderboard.overall")));
    settle();
    EXPECT_EQ(board->loadingView()->state(), LoadingView::kStateServiceNotAvailable);
    picture("unavailable");
}

INSTANTIATE_TEST_SUITE_P(Devices, LeaderboardPicturesTest,
                         ::testing::Values(Look{"phone", device::DeviceProfile::phone(2.0), "en"},
                                           Look{"tall-phone-de", device::DeviceProfile::tallPhone(2.0), "de"},
                                           Look{"tablet", device::DeviceProfile::tablet(1.0), "en"},
                                           Look{"tablet-de", device::DeviceProfile::tablet(1.0), "de"}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
