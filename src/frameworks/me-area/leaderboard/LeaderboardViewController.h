/*
 * Declares the controller of a scrolling ranking and the steps that load it. resetLeaderboard
 * drops the slots and slides the content out; fetchLeader gets entries 1 to 3, fetchRanksAroundMe
 * the entries near the user, and adjustRanksAroundMe slides the content in and sets the scroll
 * position. scrollViewDidScroll keeps the pinned row in place and has prefetchNextPage extend the
 * window. Both kinds of answer go through updateLeaderboard, which merges them into _cache and
 * refreshes _leaderSlot and _mySlot. Requests carry the _boardGeneration they were made under, so
 * a change of board has to go through resetLeaderboard before it fetches.
 */
#pragma once
#include "frameworks/me-area/leaderboard/LeaderboardBaseViewController.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardCache.h"
#include "ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
class SegmentedControl;
} // namespace ui
class LoadingView;
class ModeButton;
class SmallOrangeButton;
class ZVHairlineView;
class ZVNLeaderboardExcerpt;

// One whole board (repetitions or records) for a period, among friends or in the community.
// Entry 1 stands in a fixed leader row; entries 2 to the last fill the list, fetched in pages
// of 100 into a window of cached slots while the user scrolls. The user's own row is pinned to
// the list's top or bottom edge while it is scrolled out of view. Opens on the friends board
// of the month. Main thread only.
class LeaderboardViewController : public LeaderboardBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
    UI_OBJECT(LeaderboardViewController, LeaderboardBaseViewController)

public:
    static constexpr uint32_t kPageSize = 100;
    static constexpr int32_t kRanksAroundUser = 100;
    // Least number of seconds between two pages fetched by scrolling. The leader, the ranks around
    // the user and the jump to the top do not wait for it.
    static constexpr double kPrefetchInterval = 0.5;
    static constexpr double kSlideDuration = 0.45;

    static std::shared_ptr<LeaderboardViewController> loadFromNib();
    LeaderboardViewController();
    ~LeaderboardViewController() override;

    bool showRecordLeaderboard() const { return _showRecordLeaderboard; }
    // Just stores the choice, which is read when a request is sent. Entries already loaded stay
    // until the board is reset and fetched again.
    void setShowRecordLeaderboard(bool show) { _showRecordLeaderboard = show; }
    const std::shared_ptr<ZVNLeaderboardSlot>& leaderSlot() const { return _leaderSlot; }
    // Does not redraw the leader row; updateLeaderSlot does. The next answer that holds entry 1
    // replaces this slot, and a reset drops it.
    void setLeaderSlot(std::shared_ptr<ZVNLeaderboardSlot> slot) { _leaderSlot = std::move(slot); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- actions ----
    void toggleFriends(const std::shared_ptr<ui::Object>& sender);
    void modeDidChange(const std::shared_ptr<ui::Object>& sender);
    void leaderCellTapped(const std::shared_ptr<ui::Object>& sender);
    void myCellTapped(const std::shared_ptr<ui::Object>& sender);
    void inviteFriendsClicked(const std::shared_ptr<ui::Object>& sender);
    void reload() override;
    void cellForSlotNeedsUpdate(const std::shared_ptr<ZVNLeaderboardSlot>& slot) override;
    void notifiedUserDidChange(const core::Notification& notification);

    // ---- list ----
    int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    bool scrollViewShouldScrollToTop(ui::ScrollView& scrollView) override;

    // ---- state ----
    int32_t period() const { return _period; }
    bool friendsOnly() const { return _friendsOnly; }
    bool showDummyData() const { return _showDummyData; }
    const ZVNLeaderboardCache& cache() const { return _cache; }
    const std::shared_ptr<ZVNLeaderboardSlot>& mySlot() const { return _mySlot; }
    double rowHeight() const { return _rowHeight; }
    int32_t numberOfVisibleRows() const { return _numberOfVisibleRows; }
    bool contentViewHidden() const { return _contentViewHidden; }
    const std::shared_ptr<ui::TableView>& tableView() const { return _tableView; }
    const std::shared_ptr<LoadingView>& loadingView() const { return _loadingView; }
    const std::shared_ptr<LeaderboardCell>& leaderCell() const { return _leaderCell; }
    const std::shared_ptr<LeaderboardCell>& myStickyCell() const { return _myStickyCell; }
    const std::shared_ptr<ui::View>& topPlaceholder() const { return _topPlaceholder; }
    const std::shared_ptr<ui::View>& bottomPlaceholder() const { return _bottomPlaceholder; }

    // The y of a list row (rows show entries 2, 3, ...); 0 outside the board.
    double offsetForRow(int64_t row) const;
    int cellTypeForRow(int row) const;

private:
    // Loading, pages and errors (LeaderboardViewControllerData.cpp).
    void performInitialFetch();
    void resetLeaderboard();
    void fetchLeader();
    void updateLeaderSlot();
    void fetchRanksAroundMe();
    void fetchRangeCompletion(uint32_t first, uint32_t count, std::function<void()> completion);
    void updateLeaderboard(const ZVNLeaderboardExcerpt& excerpt);
    void adjustRanksAroundMe();
    void handleLeaderboardError(const ZVNErrorResponse& response);
    // Scrolling, prefetch and the pinned row (LeaderboardViewControllerScrolling.cpp).
    void repositionMySlotCell();
    void prefetchNextPage(bool down);
    bool listScrolls() const;
    void scrollRowToPosition(int64_t row, ui::TableViewScrollPosition position, bool animated);
    void slideContentInIfHidden(std::function<void()> completion);
    void slideContentOutIfNotHidden();
    // Set-up.
    void layoutForDevice();
    void setupNavBarButton();
    void localizeUI();
    void styleUI();
    void registerNotifications();
    std::vector<std::shared_ptr<ModeButton>> modeButtons() const;

    bool _showRecordLeaderboard = false;
    std::shared_ptr<ZVNLeaderboardSlot> _leaderSlot;
    int32_t _period = 2;
    bool _friendsOnly = false;
    bool _showDummyData = false;
    ZVNLeaderboardCache _cache;
    // Null until an answer holds the user's entry. It is kept apart from _cache, so the pinned row
    // still has its entry number after the window is emptied for a jump to the top.
    std::shared_ptr<ZVNLeaderboardSlot> _mySlot;
    double _lastPageFetchTime = 0;
    // Compared with the new offset to tell the scroll direction, then overwritten with it.
    double _lastScrollOffset = 0;
    bool _viewInitialized = false;
    // The resting frame of the content. Both slides start or end here, so it has to be set before
    // either of them runs.
    ui::Rect _contentViewFrame;
    // Flips when a slide starts, not when it ends, so a second call during the animation does not
    // start the same slide again.
    bool _contentViewHidden = false;
    // Turns offsets into rows and back, so it has to match the real height of the list's rows;
    // otherwise the pinned row and the prefetch work with the wrong entries.
    double _rowHeight = 38;
    int32_t _numberOfVisibleRows = 1;
    // Counts resets: a page asked for before the last reset belongs to another board.
    uint64_t _boardGeneration = 0;

    std::shared_ptr<ui::SegmentedControl> _modeSwitcher;
    std::shared_ptr<ModeButton> _weekButton, _monthButton, _yearButton, _overallButton;
    std::shared_ptr<LoadingView> _loadingView;
    std::shared_ptr<ui::View> _contentView;
    std::shared_ptr<ui::TableView> _tableView;
    std::shared_ptr<ui::View> _leaderPlaceholder, _topPlaceholder, _bottomPlaceholder;
    std::shared_ptr<ui::View> _topShadow, _bottomShadow;
    std::shared_ptr<ui::View> _inviteFriendsView;
    std::shared_ptr<ui::Label> _inviteFriendsTitleLabel, _inviteFriendsMessageLabel;
    std::shared_ptr<SmallOrangeButton> _inviteFriendsButton;
    std::weak_ptr<ZVHairlineView> _button1SeparatorView, _button2SeparatorView, _button3SeparatorView;
    std::weak_ptr<ZVHairlineView> _bottomSeparatorView;
    std::shared_ptr<LeaderboardCell> _leaderCell;
    std::shared_ptr<LeaderboardCell> _myStickyCell;
    core::Observation _userObservation;
};
