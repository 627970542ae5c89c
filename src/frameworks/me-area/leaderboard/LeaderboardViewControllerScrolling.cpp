// The full board while it scrolls: pages fetched ahead, the user's own row pinned to the
// list's edges, the status-bar tap, and the content sliding in and out.
#include "frameworks/me-area/leaderboard/LeaderboardCell.h"
#include "frameworks/me-area/leaderboard/LeaderboardViewController.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"
#include "frameworks/widgets/Views/LoadingView.h"

#include "core/Clock.h"
#include "core/RunLoop.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Entries fetched ahead of the visible rows, downward and upward.
constexpr int64_t kLookAheadDown = 34;
constexpr int64_t kLookAheadUp = 32;
// A page that starts farther than this from the first visible row is a jump.
constexpr int64_t kJumpRows = 200;

// Sets both images each time, clearing the unwanted one with null, since the same cell moves
// between the top and the bottom edge.
void setSeparatorImages(LeaderboardCell& cell, bool lineAbove, bool lineBelow) {
    auto line = ui::Image::named("lbcell_line");
    if (auto top = cell.topSeparatorImageView()) top->setImage(lineAbove ? line : nullptr);
    if (auto bottom = cell.bottomSeparatorImageView()) bottom->setImage(lineBelow ? line : nullptr);
}

} // namespace

bool LeaderboardViewController::listScrolls() const {
    // Content exactly as high as the list does not scroll.
    return _tableView && _tableView->contentSize().height > _tableView->bounds().height();
}

void LeaderboardViewController::scrollRowToPosition(int64_t row, ui::TableViewScrollPosition position,
                                                    bool animated) {
    // Rows outside the list are ignored, so a row number computed from the window needs no check
    // by the caller.
    if (!_tableView || row < 0 || row >= _tableView->numberOfRowsInSection(0)) return;
    _tableView->scrollToRowAtIndexPath({0, static_cast<int>(row)}, position, animated);
}

// Decides from the current offset whether the own row is pinned, and to which edge. It can be
// called at any time, as it derives everything anew and keeps no state but the cell's place in the
// view tree.
void LeaderboardViewController::repositionMySlotCell() {
    if (!_tableView || !_topPlaceholder || !_bottomPlaceholder || !_myStickyCell) return;
    const double y = _tableView->contentOffset().y;
    bool top = false, bottom = false;
    if (_mySlot) {
        // The own row's top and the offset at which its bottom leaves the list's bottom edge.
        const double c = offsetForRow(_mySlot->entryNumber() - 2);
        // Entry 12 stands in row 10. With rows and cell 38 high and a list of 300, c is 380 and d
        // is 380 - 300 + 38 = 118. Up to offset 118 the row is pinned at the bottom, from 380 on
        // at the top, and in between the list shows it. At both limits the pinned cell lies
        // exactly over the real row, so the change is not seen as a jump.
        const double d = c - _tableView->bounds().height() + _myStickyCell->bounds().height();
        top = y >= c;
        bottom = y <= d;
    }
    if (_topShadow) _topShadow->setHidden(!listScrolls());
    if (_bottomShadow) _bottomShadow->setHidden(!bottom);
    if (_topShadow)
        _topShadow->setFrame({_topShadow->frame().x(), _topPlaceholder->frame().y(),
                              _topShadow->frame().width(), _topShadow->frame().height()});

    // Entries 1 to 3 are not pinned: the leader has the fixed row, and 2 and 3 are the first two
    // rows of the list.
    const bool pinned =
        _mySlot && !(_leaderSlot && _leaderSlot->isMe()) && _mySlot->entryNumber() > 3 && (top || bottom);
    std::shared_ptr<ui::View> holder;
    if (pinned) {
        holder = bottom ? _bottomPlaceholder : _topPlaceholder;
        // This runs on every scroll, so the cell is moved only when its edge changes.
        if (_myStickyCell->superview() != holder) {
            _myStickyCell->setFrame(holder->bounds());
            holder->addSubview(_myStickyCell);
        }
        // The line goes on the side that faces the list: below the cell at the top edge, above it
        // at the bottom.
        if (holder == _topPlaceholder)
            setSeparatorImages(*_myStickyCell, false, true);
        else
            setSeparatorImages(*_myStickyCell, true, false);
    } else {
        _myStickyCell->removeFromSuperview();
    }
    // A holder without the own row stays out of the way of the rows beneath it.
    _topPlaceholder->setHidden(holder != _topPlaceholder);
    // When nothing is pinned the holder is null and differs from both placeholders, so both are
    // hidden.
    _bottomPlaceholder->setHidden(holder != _bottomPlaceholder);
    if (_bottomShadow) _bottomShadow->setHidden(holder != _bottomPlaceholder);
    // A row pinned at the top pushes the shadow down to its lower edge; otherwise the shadow stays
    // at the placeholder's top, as set above.
    if (_topShadow && holder == _topPlaceholder)
        _topShadow->setFrame({_topShadow->frame().x(), _topPlaceholder->frame().maxY(),
                              _topShadow->frame().width(), _topShadow->frame().height()});
}

void LeaderboardViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != _tableView.get()) return;
    repositionMySlotCell();
    const double y = scrollView.contentOffset().y;
    const double previous = _lastScrollOffset;
    _lastScrollOffset = y;
    // Bouncing is off within the first screenful and on farther down.
    scrollView.setBounces(y > _numberOfVisibleRows * _rowHeight);
    // Decided after the scroll callback returns, one at a time in the order of the scrolls.
    std::weak_ptr<LeaderboardViewController> weak = weakAs<LeaderboardViewController>();
    // A reset between the scroll and the posted call makes the direction worthless, so the call is
    // then skipped.
    const uint64_t generation = _boardGeneration;
    // Has to be worked out now, since _lastScrollOffset already holds the new offset. An unchanged
    // offset counts as upward.
    const bool down = y > previous;
    core::RunLoop::main().async([weak, generation, down] {
        auto self = weak.lock();
        if (self && self->_boardGeneration == generation) self->prefetchNextPage(down);
    });
}

// Fetches one page next to the cached window when the visible rows come near its edge. The offset
// is read when this runs, not when the scroll was reported, so several queued calls all work with
// the latest position.
void LeaderboardViewController::prefetchNextPage(bool down) {
    if (!_tableView || !listScrolls()) return;
    const double now = core::now();
    if (now - _lastPageFetchTime < kPrefetchInterval) return;
    if (_tableView->numberOfRowsInSection(0) < 3) return;

    const double y = _tableView->contentOffset().y;
    // First visible row; the fraction is cut off, so offset 100 with rows of 38 gives row 2.
    const int64_t r = _rowHeight > 0 ? static_cast<int64_t>(y / _rowHeight) : 0;
    const int64_t total = _cache.totalNumberOfEntries();
    const int64_t lowest = _cache.minEntryNumber();
    const int64_t highest = _cache.maxEntryNumber();
    int64_t first = 0;
    int64_t count = kPageSize;
    if (down) {
        // With entries up to 100 cached and 10 visible rows, nothing is fetched while r + 10 + 34
        // is at most 100. From row 57 on, the page starting at 101 is requested. The total caps
        // the limit, so at the end of the board fetching stops.
        if (highest >= std::min<int64_t>(total, r + _numberOfVisibleRows + kLookAheadDown)) return;
        first = highest + 1;
    } else {
        // With a window starting at entry 201, the page before it is fetched once r - 32 falls
        // below 201, that is from row 232 upward.
        if (std::max<int64_t>(r - kLookAheadUp, 1) >= lowest) return;
        // The page ends right before the window, so it joins it; near the top it starts at
        // entry 1 and is shorter.
        first = std::max<int64_t>(1, lowest - kPageSize);
        // Lowest 201 gives entries 101 to 200, a full page; lowest 51 gives first 1 and count 50.
        count = lowest - first;
    }
    // Set only when a page is really requested, so scrolls that need none do not delay the next
    // one.
    _lastPageFetchTime = now;
    // Row 400 and a page starting at 101 are 299 apart, which is a jump. For nearer pages the
    // completion does nothing more, since updateLeaderboard has already reloaded the list.
    const bool jump = std::llabs(r - first) > kJumpRows;

    std::weak_ptr<LeaderboardViewController> weak = weakAs<LeaderboardViewController>();
    fetchRangeCompletion(static_cast<uint32_t>(first), static_cast<uint32_t>(count), [weak, jump, down] {
        auto self = weak.lock();
        if (!self || !jump || !self->_tableView) return;
        const int64_t edge = down ? self->_cache.maxEntryNumber() - 1 : self->_cache.minEntryNumber() - 1;
        self->scrollRowToPosition(edge, ui::TableViewScrollPosition::Bottom, false);
        self->_tableView->reloadData();
    });
}

// Answers the status-bar tap itself and returns false to stop the built-in scroll: the cached
// window may lie far down the board, so entries 1 to 100 are fetched first and the list is then
// set to the top without animation.
bool LeaderboardViewController::scrollViewShouldScrollToTop(ui::ScrollView&) {
    _cache.clear();
    std::weak_ptr<LeaderboardViewController> weak = weakAs<LeaderboardViewController>();
    fetchRangeCompletion(1, kPageSize, [weak] {
        auto self = weak.lock();
        if (!self || !self->_tableView) return;
        self->_tableView->setContentOffset({0, 0}, false);
        self->repositionMySlotCell();
    });
    return false;
}

// Raises the content from below the view and fades the loading view out. The completion runs at
// once when there is nothing to slide, else after the animation, whether or not that finished.
void LeaderboardViewController::slideContentInIfHidden(std::function<void()> completion) {
    if (!_contentViewHidden || !_contentView) {
        if (completion) completion();
        return;
    }
    _contentViewHidden = false;
    ui::Rect below = _contentViewFrame;
    // A view 500 high puts the content's top at 600, below the visible area.
    below.origin.y = 1.2 * view()->bounds().height();
    _contentView->setFrame(below);
    // Swapped while the content is still out of sight, so the invitation under the friends board
    // does not appear or vanish before the user's eyes.
    if (_tableView) _tableView->setTableFooterView(_friendsOnly ? _inviteFriendsView : nullptr);
    if (_bottomShadow) _bottomShadow->setHidden(true);
    // The animation blocks hold the views themselves and not the controller, so they stay valid if
    // the controller goes away meanwhile.
    auto contentView = _contentView;
    auto loadingView = _loadingView;
    const ui::Rect shown = _contentViewFrame;
    ui::View::animate(
        kSlideDuration, 0, ui::AnimationOption::AllowUserInteraction,
        [contentView, loadingView, shown] {
            if (loadingView) loadingView->setAlpha(0);
            contentView->setFrame(shown);
        },
        [completion = std::move(completion)](bool) {
            if (completion) completion();
        });
}

void LeaderboardViewController::slideContentOutIfNotHidden() {
    if (_contentViewHidden || !_contentView) return;
    // Set before the animation, so that a load finishing during the slide can bring the content
    // back in.
    _contentViewHidden = true;
    auto contentView = _contentView;
    auto loadingView = _loadingView;
    ui::Rect below = _contentViewFrame;
    below.origin.y = 1.2 * view()->bounds().height();
    ui::View::animate(kSlideDuration, 0, ui::AnimationOption::AllowUserInteraction,
                      [contentView, loadingView, below] {
                          if (loadingView) loadingView->setAlpha(1);
                          contentView->setFrame(below);
                      });
}
