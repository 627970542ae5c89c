#pragma once
#include "frameworks/me-area/leaderboard/LeaderboardBaseViewController.h"
#include "ui/TableView.h"

#include <memory>

namespace sdk {
class PullToRefreshView;
}
namespace ui {
class ImageView;
class Label;
} // namespace ui
class GreenButton;
class LoadingView;
class ZVNLeaderboardLandingPage;

// The Leaderboard tab: the short repetitions board over the short record board that the
// service composes for the user, each with its first entries, the user's own row when the
// user is not among them, and a show-more row that opens the whole board. The page can be
// pulled down to refresh. A user who is not logged in sees sample boards under a dimmed
// overlay with a login panel. Main thread only.
class LeaderboardOverviewViewController : public LeaderboardBaseViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate {
    UI_OBJECT(LeaderboardOverviewViewController, LeaderboardBaseViewController)

public:
    // A page older than this is fetched again when the tab comes into view.
    static constexpr double kRefetchInterval = 300;

    static std::shared_ptr<LeaderboardOverviewViewController> loadFromNib();
    LeaderboardOverviewViewController();
    ~LeaderboardOverviewViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void fetchLandingPage();
    void reload() override;
    void cellForSlotNeedsUpdate(const std::shared_ptr<ZVNLeaderboardSlot>& slot) override;

    // ---- actions ----
    void logIn(const std::shared_ptr<ui::Object>& sender);
    void inviteFriendsClicked(const std::shared_ptr<ui::Object>& sender);
    void overallShowMore(const std::shared_ptr<ui::Object>& sender);
    void recordShowMore(const std::shared_ptr<ui::Object>& sender);
    void notifiedWorkoutUploadDidFinish(const core::Notification& notification);
    void notifiedUserDidChange(const core::Notification& notification);

    // ---- the two boards ----
    int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // ---- state ----
    const std::shared_ptr<ZVNLeaderboardLandingPage>& landingPage() const { return _landingPage; }
    bool isFriendsLeaderboard() const { return _isFriendsLeaderboard; }
    bool showDummyData() const { return _showDummyData; }
    double lastUpdate() const { return _lastUpdate; }
    const std::shared_ptr<ui::View>& overlayView() const { return _overlayView; }
    const std::shared_ptr<ui::View>& loginPanel() const { return _loginPanel; }
    const std::shared_ptr<LoadingView>& loadingView() const { return _loadingView; }
    const std::shared_ptr<ui::TableView>& overallTableView() const { return _overallTableView; }
    const std::shared_ptr<ui::TableView>& recordTableView() const { return _recordTableView; }
    const std::shared_ptr<ui::TableView>& pullToRefreshTableView() const { return _pullToRefreshTableView; }
    const std::shared_ptr<sdk::PullToRefreshView>& pullToRefreshView() const { return _pullToRefresh; }

    // Slots shown per board before the own row and the show-more row: 3 on tall phones and
    // tablets, 2 on other phones.
    static int slotsShownPerBoard();

private:
    // The slots of a board (sample slots for an anonymous user; none before the first page),
    // and the user's own slot in it.
    const std::vector<std::shared_ptr<ZVNLeaderboardSlot>>*
    slotsForTable(const ui::TableView& tableView) const;
    std::shared_ptr<ZVNLeaderboardSlot> userEntryForTable(const ui::TableView& tableView) const;
    int numberOfSlotsForTable(const ui::TableView& tableView) const;
    // Whether the board has a row of its own for the user's slot, below its first slots.
    bool showsOwnRowForTable(const ui::TableView& tableView) const;
    void updateWithLandingPage(const std::shared_ptr<ZVNLeaderboardLandingPage>& page);
    void handleLeaderboardError(const ZVNErrorResponse& response);
    void showLoading();
    void showBoards();
    void showNotLoggedInOverlay();
    void dismissNotLoggedInOverlay();
    void showInviteFriendsNavBarButton(bool show);
    void showFullBoard(bool records);
    void layoutBoards();
    void localizedUI();
    void styleUI();
    void registerNotifications();

    std::shared_ptr<ZVNLeaderboardLandingPage> _landingPage;
    std::shared_ptr<ZVNLeaderboardSlot> _userSlotRepetitions;
    std::shared_ptr<ZVNLeaderboardSlot> _userSlotRecords;
    bool _isFriendsLeaderboard = false;
    bool _showDummyData = false;
    double _lastUpdate = 0;
    std::shared_ptr<ui::View> _overlayView;

    std::shared_ptr<ui::TableView> _pullToRefreshTableView;
    std::shared_ptr<ui::View> _contentView;
    std::shared_ptr<ui::Label> _overallLabel, _recordLabel;
    std::shared_ptr<ui::TableView> _overallTableView, _recordTableView;
    std::shared_ptr<LoadingView> _loadingView;
    std::shared_ptr<ui::View> _loginPanel;
    std::shared_ptr<ui::ImageView> _loginPanelBackgroundView;
    std::shared_ptr<ui::Label> _loginPanelLabel;
    std::shared_ptr<GreenButton> _loginPanelButton;
    std::shared_ptr<sdk::PullToRefreshView> _pullToRefresh;
    std::vector<core::Observation> _observations;
};
