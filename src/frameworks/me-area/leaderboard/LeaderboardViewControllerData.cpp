// The full board's pages: resets, the leader, the ranks around the user, ranges, merging into
// the slot window, and failures.
#include "frameworks/me-area/leaderboard/LeaderboardCell.h"
#include "frameworks/me-area/leaderboard/LeaderboardViewController.h"
#include "frameworks/me-area/leaderboard/ZVLeaderboardModule.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardExcerpt.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"
#include "frameworks/widgets/Views/LoadingView.h"

#include "core/Log.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

namespace {
constexpr char kDataLog[] = "Leaderboard";
}

// Leaves the controller without entries and shows the loading state, but fetches nothing itself.
// Safe to call before the views exist, since each view is tested before use.
void LeaderboardViewController::resetLeaderboard() {
    ZVLeaderboardModule::sharedZVLeaderboardModule()->cancelAllRequests();
    // Answers that still arrive in spite of the cancelling carry the old number and are dropped by
    // the callbacks.
    ++_boardGeneration;
    // The window and both slots have to be empty before reloadData below, or the list would be
    // rebuilt from the old board.
    _cache.clear();
    _mySlot.reset();
    _leaderSlot.reset();
    // Back to 0, so that a page fetched for the old board does not hold back the first prefetch of
    // the new one.
    _lastPageFetchTime = 0;
    _lastScrollOffset = 0;
    if (_loadingView) _loadingView->setState(LoadingView::kStateLoading);
    if (_myStickyCell) _myStickyCell->removeFromSuperview();
    if (_leaderCell) _leaderCell->setHidden(true);
    if (_tableView) {
        _tableView->setContentOffset({0, 0}, false);
        // Nothing of the board before may show, not even while the list slides out.
        _tableView->reloadData();
    }
    for (const auto& placeholder : {_topPlaceholder, _bottomPlaceholder})
        if (placeholder) placeholder->setHidden(true);
    if (_topShadow) _topShadow->setHidden(true);
    if (_bottomShadow) _bottomShadow->setHidden(true);
    slideContentOutIfNotHidden();
}

// First step of a load. The short range 1 to 3 fills the leader row, and its success starts the
// second request for the ranks around the user; if it fails, that request is not sent.
void LeaderboardViewController::fetchLeader() {
    ZVLeaderboardModule::sharedZVLeaderboardModule()->cancelAllRequests();
    std::weak_ptr<LeaderboardViewController> weak = weakAs<LeaderboardViewController>();
    fetchRangeCompletion(1, 3, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->updateLeaderSlot();
        self->fetchRanksAroundMe();
    });
}

void LeaderboardViewController::updateLeaderSlot() {
    if (!_leaderCell) return;
    if (!_leaderSlot) {
        _leaderCell->setHidden(true);
        return;
    }
    _leaderCell->setHidden(false);
    // The leader row has its own cell type, and the style marks it when the user leads the board.
    styleCellOfTypeStyle(*_leaderCell, kCellTypeTop, _leaderSlot->isMe() ? kCellStyleMe : kCellStyleNormal);
    if (auto separator = _leaderCell->bottomSeparatorImageView())
        separator->setImage(ui::Image::named("lbcell_line"));
    updateCellWithSlotFriendsOnly(*_leaderCell, _leaderSlot, _friendsOnly);
}

void LeaderboardViewController::fetchRanksAroundMe() {
    // With dummy data no request goes out; the list is just reloaded.
    if (_showDummyData) {
        if (_tableView) _tableView->reloadData();
        return;
    }
    std::weak_ptr<LeaderboardViewController> weak = weakAs<LeaderboardViewController>();
    const uint64_t generation = _boardGeneration;
    auto success = [weak, generation](std::shared_ptr<ZVNLeaderboardExcerpt> excerpt) {
        auto self = weak.lock();
        if (!self || !excerpt || self->_boardGeneration != generation) return;
        // Has to come first: it sets the total and the own slot from which adjustRanksAroundMe
        // computes the scroll position.
        self->updateLeaderboard(*excerpt);
        self->adjustRanksAroundMe();
    };
    auto failure = [weak, generation](std::shared_ptr<ZVNErrorResponse> response) {
        auto self = weak.lock();
        if (!self || !response || self->_boardGeneration != generation) return;
        self->handleLeaderboardError(*response);
    };
    auto module = ZVLeaderboardModule::sharedZVLeaderboardModule();
    if (_showRecordLeaderboard)
        module->recordRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
            ZVLeaderboardApplication, _period, kRanksAroundUser, _friendsOnly, success, failure);
    else
        module->repetitionRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
            ZVLeaderboardApplication, _period, kRanksAroundUser, _friendsOnly, success, failure);
}

// Fetches entries first to first + count - 1 and merges them. The completion runs only after a
// successful answer for the same board; a refused range, a failure or a reset in between drops it
// without notice, so callers must not rely on it for clean-up.
void LeaderboardViewController::fetchRangeCompletion(uint32_t first, uint32_t count,
                                                     std::function<void()> completion) {
    // Entries count from 1, so 0 cannot start a range.
    if (first == 0 || first == ZVNLeaderboardRangeNotFound || count == 0) return;
    // While no total is known it is below 1, and the range goes out as asked; that is how the
    // first request of a board gets through.
    const int32_t total = _cache.totalNumberOfEntries();
    if (total >= 1 && first > static_cast<uint32_t>(total)) return;
    // Cuts the range at the last entry: with 150 entries, first 101 and count 100, 201 >= 150
    // gives 150 + 1 - 101 = 50, which is entries 101 to 150. A range ending one short of the last
    // entry grows by one to include it.
    if (total >= 1 && first + count >= static_cast<uint32_t>(total))
        count = static_cast<uint32_t>(total) + 1 - first;

    std::weak_ptr<LeaderboardViewController> weak = weakAs<LeaderboardViewController>();
    const uint64_t generation = _boardGeneration;
    auto success = [weak, generation,
                    completion = std::move(completion)](std::shared_ptr<ZVNLeaderboardExcerpt> excerpt) {
        auto self = weak.lock();
        if (!self || !excerpt || self->_boardGeneration != generation) return;
        self->updateLeaderboard(*excerpt);
        if (completion) completion();
    };
    auto failure = [weak, generation](std::shared_ptr<ZVNErrorResponse> response) {
        auto self = weak.lock();
        if (!self || !response || self->_boardGeneration != generation) return;
        if (const auto& error = response->error()) core::logError(kDataLog, "%@", error->description());
        self->handleLeaderboardError(*response);
    };
    auto module = ZVLeaderboardModule::sharedZVLeaderboardModule();
    const ZVNLeaderboardRange range{first, count};
    if (_showRecordLeaderboard)
        module->recordLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
            ZVLeaderboardApplication, _period, range, _friendsOnly, success, failure);
    else
        module->repetitionLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
            ZVLeaderboardApplication, _period, range, _friendsOnly, success, failure);
}

void LeaderboardViewController::updateLeaderboard(const ZVNLeaderboardExcerpt& excerpt) {
    // An empty board only changes the loading view; the window and the slots stay as they were.
    if (excerpt.totalEntries() == 0) {
        if (_loadingView) _loadingView->setState(LoadingView::kStateNoData);
        return;
    }
    for (const auto& slot : excerpt.requestedSlots()) {
        if (!slot) continue;
        // Tested before isMe, because the loop ends at the user's slot: when the user leads, both
        // members have to point to that slot. An answer without entry 1 or without the user keeps
        // the slots found earlier.
        if (slot->entryNumber() == 1) _leaderSlot = slot;
        if (slot->isMe()) {
            _mySlot = slot;
            break;
        }
    }
    _cache.cache(excerpt);
    if (_leaderCell) _leaderCell->setHidden(!_leaderSlot);
    // The pinned cell is not one of the list's rows, so reloadData does not refresh it.
    if (_mySlot && _myStickyCell) updateCellWithSlotFriendsOnly(*_myStickyCell, _mySlot, _friendsOnly);
    core::logDebug(kDataLog, "------ reload table");
    if (_tableView) _tableView->reloadData();
}

// Last step of a load: brings the content in, then places the list around the own row. The placing
// waits for the slide to end, or happens at once if the content is already in.
void LeaderboardViewController::adjustRanksAroundMe() {
    // An empty board is not slid in, so the no-data state of the loading view is not covered by an
    // empty list.
    if (_cache.totalNumberOfEntries() == 0) return;
    std::weak_ptr<LeaderboardViewController> weak = weakAs<LeaderboardViewController>();
    const uint64_t generation = _boardGeneration;
    slideContentInIfHidden([weak, generation] {
        auto self = weak.lock();
        // The slide takes time, and a reset during it makes this position meaningless for the new
        // board.
        if (!self || !self->_tableView || self->_boardGeneration != generation) return;
        auto& list = *self->_tableView;
        list.reloadData();
        // Aims half a list height below the own row, because scrolling down stops once the target
        // touches the bottom edge. For entry 50, rows of 38 and a list 380 high, y is 49 * 38 +
        // 190 = 2052; the offset becomes 2052 + 38 - 380 = 1710, and the own row at 48 * 38 = 1824
        // appears 114 below the top. Without an own slot the target is the top.
        const double y =
            self->_mySlot ? self->offsetForRow(self->_mySlot->entryNumber() - 1) + list.bounds().height() / 2
                          : 0;
        // The own row is brought towards the middle of the list, unless the list shows it from
        // its top already: scrolling then would only hide the entries right under the leader
        // row, which the user would take for missing.
        const bool ownRowShownAtTop =
            self->_mySlot &&
            self->offsetForRow(self->_mySlot->entryNumber() - 2) + self->_rowHeight <= list.bounds().height();
        if (ownRowShownAtTop)
            list.setContentOffset({0, 0}, false);
        else
            list.scrollRectToVisible({0, y, list.bounds().width(), self->_rowHeight}, false);
        const bool scrolls = self->listScrolls();
        list.setScrollEnabled(scrolls);
        // The list may bounce only when the target lies beyond the first screenful;
        // scrollViewDidScroll decides it anew on each scroll.
        list.setBounces(y > self->_rowHeight * self->_numberOfVisibleRows);
        if (auto background = list.backgroundView())
            background->setHidden(!scrolls || list.tableFooterView());
        // Needs the final offset, so it comes after the scrolling above.
        self->repositionMySlotCell();
    });
}

// Only sets the state of the loading view. After the content has slid in, that view has alpha 0,
// so a later page that fails leaves the visible entries alone.
void LeaderboardViewController::handleLeaderboardError(const ZVNErrorResponse& response) {
    if (!_loadingView) return;
    // Tested first, or a lost connection with a status other than 200 would be reported as an
    // unavailable service.
    if (isNotConnectedError(response)) {
        _loadingView->setState(LoadingView::kStateNoConnection);
    } else if (response.httpStatusCode() != 200) {
        _loadingView->setState(LoadingView::kStateServiceNotAvailable);
    }
}

double LeaderboardViewController::offsetForRow(int64_t row) const {
    if (row == 0) return 0;
    // Also lets row -1 through, which callers get for the leader as entry 1 - 2: the result is one
    // row above the list's start, so the leader counts as shown at the top.
    if (row < _cache.totalNumberOfEntries()) return static_cast<double>(row) * _rowHeight;
    return 0;
}
