/*
 * Fills one page with two short tables taken from a single landing page, or with sample slots
 * while the user is anonymous. Appearing, pulling down or a change of user leads to
 * fetchLandingPage; its success path stores the page, picks out the user's own slots, and then
 * reloads both tables. Row counts, heights and cells are worked out anew from that shared state on
 * every query, through slotsForTable and userEntryForTable, so the state has to be complete before
 * a reload. viewDidLoad wires the tables and hides them; showBoards brings them back.
 */
#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"

#include "app/base/ExerciseTexts.h"
#include "app/framework/FrameworkManager.h"
#include "app/server/WorkoutSyncNotifications.h"
#include "common/FitnessApps.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/leaderboard/LeaderboardCell.h"
#include "frameworks/me-area/leaderboard/LeaderboardViewController.h"
#include "frameworks/me-area/leaderboard/ZVLeaderboardModule.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPage.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/Tables.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Views/Buttons/GreenButton.h"
#include "frameworks/widgets/Views/LoadingView.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/TextCase.h"
#include "sdk/PullToRefreshView.h"
#include "ui/BarButtonItem.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(LeaderboardOverviewViewController, "LeaderboardOverviewViewController")

namespace {

constexpr char kOverviewLog[] = "Leaderboard";

const std::vector<std::shared_ptr<ZVNLeaderboardSlot>> kNoSlots;

// layoutBoards sizes the boards with this value and the height callback returns it for the rows.
// The boards don't scroll, so if the two used different heights, rows could end up outside the
// frame with no way to reach them.
double rowHeightOfBoards() {
    return DeviceUtils::isIPad() ? 63 : 38;
}

// Lower than a slot row. layoutBoards still reserves a full row height for it, which leaves a
// little slack at the foot of each board.
double showMoreRowHeight() {
    return DeviceUtils::isIPad() ? 40 : 25;
}

// Moves a view vertically only; its x and size stay as the nib or an earlier layout step left
// them.
void setFrameY(ui::View& view, double y) {
    ui::Rect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

} // namespace

// Binds the names used in the nib to members. The action names are also looked up by string, as in
// showInviteFriendsNavBarButton, so renaming one here means changing that string too.
void LeaderboardOverviewViewController::registerMembers(
    ui::ClassBuilder<LeaderboardOverviewViewController>& c) {
    using L = LeaderboardOverviewViewController;
    c.outlet("pullToRefreshTableView", &L::_pullToRefreshTableView)
        .outlet("contentView", &L::_contentView)
        .outlet("overallLabel", &L::_overallLabel)
        .outlet("recordLabel", &L::_recordLabel)
        .outlet("overallTableView", &L::_overallTableView)
        .outlet("recordTableView", &L::_recordTableView)
        .outlet("loadingView", &L::_loadingView)
        .outlet("loginPanel", &L::_loginPanel)
        .outlet("loginPanelBackgroundView", &L::_loginPanelBackgroundView)
        .outlet("loginPanelLabel", &L::_loginPanelLabel)
        .outlet("loginPanelButton", &L::_loginPanelButton)
        .readonly("showDummyData", &L::showDummyData)
        .method("logIn:", &L::logIn)
        .method("inviteFriendsClicked:", &L::inviteFriendsClicked)
        .method("overallShowMore:", &L::overallShowMore)
        .method("recordShowMore:", &L::recordShowMore);
}

// Picks the tablet or phone layout and does nothing else. Outlets are not filled here, which is
// why the methods below test them for null before use.
std::shared_ptr<LeaderboardOverviewViewController> LeaderboardOverviewViewController::loadFromNib() {
    auto controller = std::make_shared<LeaderboardOverviewViewController>();
    controller->setNibName(DeviceUtils::isIPad() ? "LeaderboardOverviewViewController~ipad"
                                                 : "LeaderboardOverviewViewController");
    return controller;
}

LeaderboardOverviewViewController::LeaderboardOverviewViewController() = default;
LeaderboardOverviewViewController::~LeaderboardOverviewViewController() = default;

// Tied to the row count in layoutBoards, which is one higher to leave room for the user's own row:
// 3 slots go with 4 rows there, 2 slots with 3. Change both together.
int LeaderboardOverviewViewController::slotsShownPerBoard() {
    return DeviceUtils::isIPhone5() || DeviceUtils::isIPad() ? 3 : 2;
}

// ---- loading and appearing ----

void LeaderboardOverviewViewController::viewDidLoad() {
    LeaderboardBaseViewController::viewDidLoad();
    for (const auto& board : {_overallTableView, _recordTableView}) {
        if (!board) continue;
        // The boards lie inside the outer list's footer; that list does the scrolling, so a drag
        // on a board has to move the whole page.
        board->setScrollEnabled(false);
        // Data source and delegate are handed over as weak references, so the tables, which this
        // controller holds, do not keep it alive in turn.
        board->setDataSource(weakAs<ui::TableViewDataSource>());
        board->setDelegate(weakAs<ui::TableViewDelegate>());
    }
    if (_pullToRefreshTableView) {
        _pullToRefreshTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        // The outer list gets no data source here. It carries the whole content as its footer and
        // lends the page its scrolling and the pull gesture.
        _pullToRefreshTableView->setTableFooterView(_contentView);
        // The controller owns the pull view, and the pull view's callback needs the controller. A
        // strong capture would tie them into a cycle that neither could leave.
        std::weak_ptr<LeaderboardOverviewViewController> weak = weakAs<LeaderboardOverviewViewController>();
        _pullToRefresh = sdk::PullToRefreshView::addToScrollView(_pullToRefreshTableView, [weak] {
            if (auto self = weak.lock()) self->fetchLandingPage();
        });
    }
    registerNotifications();
    localizedUI();
    styleUI();
    // Nothing has been fetched yet, so captions and boards stay hidden until viewWillAppear shows
    // the samples or a page arrives.
    showLoading();
}

void LeaderboardOverviewViewController::registerNotifications() {
    auto& center = core::NotificationCenter::defaultCenter();
    std::weak_ptr<LeaderboardOverviewViewController> weak = weakAs<LeaderboardOverviewViewController>();
    // An upload only marks the page as stale; a change of user, registered next, reloads at once.
    // Both observers hold the controller weakly and do nothing once it is gone.
    _observations.push_back(
        center.addObserver(WorkoutUploadDidFinishNotification, nullptr, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->notifiedWorkoutUploadDidFinish(n);
        }));
    _observations.push_back(
        center.addObserver(UserDidChangeNotification, nullptr, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->notifiedUserDidChange(n);
        }));
}

void LeaderboardOverviewViewController::viewWillAppear(bool animated) {
    LeaderboardBaseViewController::viewWillAppear(animated);
    // A first placement with the height known so far; viewDidLayoutSubviews repeats it when the
    // container has set the final size.
    layoutBoards();
    _showDummyData = false;
    if (currentUserIsAnonymous()) {
        // Has to be set before showBoards: the reload makes the tables ask slotsForTable, and this
        // flag decides between samples and the fetched page.
        _showDummyData = true;
        showNotLoggedInOverlay();
        // The sample boards are what the overlay dims; they stand in for the boards at once.
        showBoards();
    } else {
        dismissNotLoggedInOverlay();
        fetchLandingPage();
    }
    logPageView("LeaderboardOverviewViewController");
}

void LeaderboardOverviewViewController::viewDidAppear(bool animated) {
    LeaderboardBaseViewController::viewDidAppear(animated);
    // Age is counted from the arrival of the last page. With a page stamped at 1000, appearing at
    // 1300 fetches nothing here, since 300 is not above the limit, while 1301 does. A stamp of 0,
    // set by a finished upload, counts as long expired.
    if (!currentUserIsAnonymous() && core::now() - _lastUpdate > kRefetchInterval) fetchLandingPage();
}

// The screen's view gets its final size from its container after it was told it will appear:
// the record board's place follows the height.
void LeaderboardOverviewViewController::viewDidLayoutSubviews() {
    LeaderboardBaseViewController::viewDidLayoutSubviews();
    layoutBoards();
}

// Can run any number of times: each y comes from constants, the caption's height and the view's
// height, not from the previous y, so repeated layout passes do not make the boards drift.
void LeaderboardOverviewViewController::layoutBoards() {
    const bool tablet = DeviceUtils::isIPad();
    const bool tall = DeviceUtils::isIPhone5();
    const double h = rowHeightOfBoards();
    // Full-height rows to make room for: the slots of slotsShownPerBoard plus one, which is either
    // the user's own row or the extra slot shown without it.
    const double n = tall || tablet ? 4 : 3;
    // The added row is for show-more. On a tall phone this gives 38 * 5 = 190 points, while the
    // rows need at most 4 * 38 + 25 = 177; on a tablet it is 315 against 292.
    const double boardHeight = h * (n + 1);
    const double m = tablet ? 20 : tall ? 8 : 4;
    const double g = tablet ? 10 : tall ? 8 : 4;
    if (!_overallLabel || !_overallTableView || !_recordLabel || !_recordTableView) return;

    // The captions' boxes reach kCaptionRoom points above and below their lines: the display
    // face puts the accents of capitals ("RÉCORD") above the line. The lines and the boards
    // stand where they would without that room.
    constexpr double kCaptionRoom = 3;
    // On a tall phone the caption's box starts at 8 - 3 = 5, so that its line of text still starts
    // at 8.
    setFrameY(*_overallLabel, m - kCaptionRoom);
    ui::Rect overall = _overallTableView->frame();
    // Takes the room below the line off again before adding the gap. A caption 36 points high at y
    // 5 ends at 41, so the board starts at 41 - 3 + 8 = 46.
    overall.origin.y = _overallLabel->frame().maxY() - kCaptionRoom + g;
    overall.size.height = boardHeight;
    _overallTableView->setFrame(overall);

    // Repeats the first board's arrangement half a view height further down: in a view 504 points
    // high on a tall phone, the caption's box starts at 5 + 252 = 257.
    setFrameY(*_recordLabel, m - kCaptionRoom + view()->bounds().height() / 2);
    ui::Rect record = _recordTableView->frame();
    record.origin.y = _recordLabel->frame().maxY() - kCaptionRoom + g;
    record.size.height = boardHeight;
    _recordTableView->setFrame(record);

    // The content has to end where the record board ends, or the outer list would scroll too short
    // or too far. The comparison keeps layout passes that change nothing from setting the footer
    // again.
    if (_contentView && _contentView->frame().height() != _recordTableView->frame().maxY()) {
        ui::Rect content = _contentView->frame();
        content.size.height = _recordTableView->frame().maxY();
        _contentView->setFrame(content);
        // The outer list measures its footer when it is set.
        if (_pullToRefreshTableView) _pullToRefreshTableView->setTableFooterView(_contentView);
    }
}

void LeaderboardOverviewViewController::localizedUI() {
    if (_overallLabel) _overallLabel->setText(core::TextCase::upper(LocalizedExercisePlural()));
    if (_recordLabel)
        _recordLabel->setText(core::TextCase::upper(localized("Record", "(Push-ups) record (Leaderboard)")));
    if (_loadingView) {
        // The loading view gets its texts once, up front; later code only switches its state and
        // need not know the wording.
        _loadingView->setNoConnectionText(
            localized("You need an internet connection to view the leaderboard.",
                      "You need an internet connection to view the leaderboard."));
        _loadingView->setServiceNotAvailableText(
            localized("Leaderboard not available, please try again later",
                      "Leaderboard not available, please try again later"));
        _loadingView->setNoDataText(localized("No leaderboard data available - please try again later.",
                                              "No leaderboard data available - please try again later."));
    }
    // The text is a format: the app's display name goes in where %@ stands, so each translation
    // can place it where its grammar wants it. A translation that drops %@ loses the name.
    if (_loginPanelLabel)
        _loginPanelLabel->setText(ZVLocalization::sharedLocalization()->localizedFormatWithKeyComment(
            "Log in with your Zelvor account to see your and your friends ranks in the %@ leaderboard.",
            "Log in with your Zelvor account to see your and your friends ranks in the %@ leaderboard.",
            FitnessApps::displayName(false)));
    if (_loginPanelButton) _loginPanelButton->setCaption(localized("Log in", "Log in"));
}

void LeaderboardOverviewViewController::styleUI() {
    // Comes first because the loading view copies this colour from the view further down.
    view()->setBackgroundColor(ui::Color(0.835, 0.847, 0.863, 1.0));
    for (const auto& label : {_overallLabel, _recordLabel}) {
        if (!label) continue;
        label->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(30)));
        RizareGrayLabelAppearance(label);
    }
    for (const auto& board : {_overallTableView, _recordTableView})
        if (board) board->setBackgroundColor(ui::Color::clearColor());
    if (_loadingView && _loadingView->label()) RizareGrayLabelAppearance(_loadingView->label());
    // The loading view's text is as dark as the boards' rows: when it tells of a lost connection
    // over boards already shown, it stands on the page's own background, else only the words
    // that fall between the rows could be read.
    if (_loadingView) _loadingView->setBackgroundColor(view()->backgroundColor());
    if (_loginPanelLabel) RizareGrayLabelAppearance(_loginPanelLabel);
    if (_loginPanelBackgroundView) {
        auto box = ui::Image::named("not_logged_in_box");
        // The outer 5 points on each side keep their size and only the middle stretches, so the
        // box's edges are not distorted at the panel's size. If the image can't be found, the
        // background view is cleared.
        _loginPanelBackgroundView->setImage(box ? box->resizableWithCapInsets({5, 5, 5, 5}) : nullptr);
    }
}

// ---- the page ----

void LeaderboardOverviewViewController::fetchLandingPage() {
    // Both callbacks may come after the controller is gone. They hold it weakly, so a late answer
    // is dropped instead of keeping the screen alive.
    std::weak_ptr<LeaderboardOverviewViewController> weak = weakAs<LeaderboardOverviewViewController>();
    ZVLeaderboardModule::sharedZVLeaderboardModule()->landingPageForApplicationSucccessError(
        ZVLeaderboardApplication,
        [weak](std::shared_ptr<ZVNLeaderboardLandingPage> page) {
            if (auto self = weak.lock()) self->updateWithLandingPage(page);
        },
        [weak](std::shared_ptr<ZVNErrorResponse> response) {
            auto self = weak.lock();
            if (self && response) self->handleLeaderboardError(*response);
        });
}

// Hides the boards before asking, so that after a change of user the former user's entries are not
// on view while the new page is under way.
void LeaderboardOverviewViewController::reload() {
    showLoading();
    fetchLandingPage();
}

void LeaderboardOverviewViewController::updateWithLandingPage(
    const std::shared_ptr<ZVNLeaderboardLandingPage>& page) {
    _landingPage = page;
    // Cleared before the walk: a new page may hold no slot of the user, and the slot from the page
    // before would then live on as the own row.
    _userSlotRepetitions.reset();
    _userSlotRecords.reset();
    // Starts as true, and one slot in either board that belongs to neither a friend nor the user
    // turns it false for both. Two friends and the user keep it true; a single stranger in the
    // record board alone is enough to clear it.
    _isFriendsLeaderboard = true;
    // Goes through the whole list, not just the part on show, because the user's slot may lie far
    // below the rows displayed. If several slots were marked as the user's, the last one would be
    // kept.
    auto walk = [this](const std::vector<std::shared_ptr<ZVNLeaderboardSlot>>& slots,
                       std::shared_ptr<ZVNLeaderboardSlot>& own) {
        for (const auto& slot : slots) {
            if (!slot) continue;
            if (slot->isMe()) own = slot;
            if (!slot->isFriend() && !slot->isMe()) _isFriendsLeaderboard = false;
        }
    };
    if (page) {
        walk(page->repetitionSlots(), _userSlotRepetitions);
        walk(page->recordSlots(), _userSlotRecords);
    }
    if (_pullToRefresh) _pullToRefresh->stopAnimating();
    if (_loadingView) _loadingView->setState(LoadingView::kStateIdle);
    showInviteFriendsNavBarButton(true);
    // Stamped on arrival, not on request, so a slow answer does not count as old already.
    _lastUpdate = core::now();
    showBoards();
}

// Leaves _landingPage, _lastUpdate and the boards untouched: after a failed refresh the earlier
// rows remain, with the message over them. Before the first page the boards are still hidden and
// only the message shows.
void LeaderboardOverviewViewController::handleLeaderboardError(const ZVNErrorResponse& response) {
    if (_pullToRefresh) _pullToRefresh->stopAnimating();
    if (!_loadingView) return;
    // A lost connection is tested first, as it has its own text. Of the rest, status 200 brings no
    // message, while 503, for instance, reports the service as not available.
    if (isNotConnectedError(response))
        _loadingView->setState(LoadingView::kStateNoConnection);
    else
        _loadingView->setState(response.httpStatusCode() == 200 ? LoadingView::kStateIdle
                                                                : LoadingView::kStateServiceNotAvailable);
}

void LeaderboardOverviewViewController::showLoading() {
    // The list's type is spelled out because labels and tables are different pointer types, which
    // can't be deduced to one; here each converts to a plain view.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             _overallLabel, _recordLabel, _overallTableView, _recordTableView})
        if (view) view->setHidden(true);
    if (_loadingView) {
        _loadingView->setHidden(false);
        _loadingView->setState(LoadingView::kStateLoading);
    }
}

// Leaves the loading view alone; updateWithLandingPage sets that to idle beforehand. Both tables
// are reloaded because the number of rows may have changed since they last asked.
void LeaderboardOverviewViewController::showBoards() {
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             _overallLabel, _recordLabel, _overallTableView, _recordTableView})
        if (view) view->setHidden(false);
    if (_overallTableView) _overallTableView->reloadData();
    if (_recordTableView) _recordTableView->reloadData();
}

// Ignores which slot changed: the same user can stand in both boards, or in an own row, and with
// so few rows reloading both is cheap.
void LeaderboardOverviewViewController::cellForSlotNeedsUpdate(const std::shared_ptr<ZVNLeaderboardSlot>&) {
    if (_overallTableView) _overallTableView->reloadData();
    if (_recordTableView) _recordTableView->reloadData();
}

// Sends no request itself. The zero makes the age test in viewDidAppear succeed the next time the
// page comes into view.
void LeaderboardOverviewViewController::notifiedWorkoutUploadDidFinish(const core::Notification&) {
    _lastUpdate = 0;
}

// Requests under way were made for the former user. They are cancelled before reload starts its
// own, which a later cancel would stop as well.
void LeaderboardOverviewViewController::notifiedUserDidChange(const core::Notification&) {
    ZVLeaderboardModule::sharedZVLeaderboardModule()->cancelAllRequests();
    reload();
}

// ---- the two boards ----

const std::vector<std::shared_ptr<ZVNLeaderboardSlot>>*
LeaderboardOverviewViewController::slotsForTable(const ui::TableView& tableView) const {
    // Boards are told apart by address; a table other than the record board is treated as the
    // repetitions board.
    const bool records = &tableView == _recordTableView.get();
    if (_showDummyData)
        return records ? &FitnessApps::recordLeaderboardDummySlots()
                       : &FitnessApps::repetitionLeaderboardDummySlots();
    // Null means no page yet and gives a board without rows. An empty list is different: it still
    // gets its show-more row. The pointer returned below refers into the page, so it must not be
    // kept once a new page may have replaced it.
    if (!_landingPage) return nullptr;
    return records ? &_landingPage->recordSlots() : &_landingPage->repetitionSlots();
}

std::shared_ptr<ZVNLeaderboardSlot>
LeaderboardOverviewViewController::userEntryForTable(const ui::TableView& tableView) const {
    // Samples have no own entry, even when a page fetched earlier left one behind; the sample
    // boards therefore use the extra slot instead of an own row.
    if (_showDummyData) return nullptr;
    return &tableView == _recordTableView.get() ? _userSlotRecords : _userSlotRepetitions;
}

// With 3 slots per board and 10 in the list, a user with an own slot sees 3 and one without sees
// 4. With just 2 in the list the result is 2 either way, because the last step cuts it back to
// what exists.
int LeaderboardOverviewViewController::numberOfSlotsForTable(const ui::TableView& tableView) const {
    const auto* slots = slotsForTable(tableView);
    const int count = slots ? static_cast<int>(slots->size()) : 0;
    const int k = std::min(count, slotsShownPerBoard());
    // Without an own row the board shows one more slot.
    const int shown = userEntryForTable(tableView) ? k : k + 1;
    return std::min(count, shown);
}

// Decides whether the user's slot needs a row below the others. With 3 slots shown, rank 57 gets
// one; a user already among the 3 does not, or the same entry would appear twice.
bool LeaderboardOverviewViewController::showsOwnRowForTable(const ui::TableView& tableView) const {
    auto own = userEntryForTable(tableView);
    const auto* slots = slotsForTable(tableView);
    if (!own || !slots) return false;
    const int shown = numberOfSlotsForTable(tableView);
    for (int i = 0; i < shown; ++i)
        if ((*slots)[static_cast<size_t>(i)] && (*slots)[static_cast<size_t>(i)]->isMe()) return false;
    // A user without a rank yet (0) is shown too, below the others.
    return own->rank() == 0 || own->rank() > shown;
}

// Slots, then the own row if there is one, then show-more. On a tall phone with enough slots: 3 +
// 1 + 1 = 5 for a user further down, 3 + 0 + 1 = 4 for one among the first three, 4 + 0 + 1 = 5
// without an own slot.
int LeaderboardOverviewViewController::tableViewNumberOfRowsInSection(ui::TableView& tableView, int) {
    if (!slotsForTable(tableView)) return 0;
    return numberOfSlotsForTable(tableView) + (showsOwnRowForTable(tableView) ? 1 : 0) + 1;
}

std::shared_ptr<ui::TableViewCell>
LeaderboardOverviewViewController::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<LeaderboardCell>(
        tableView.dequeueReusableCellWithIdentifier(LEADERBOARD_CELL_IDENTIFIER));
    if (!cell) cell = LeaderboardCell::loadFromNibWithOwner(shared_from_this());
    if (!cell) return nullptr;
    const int rows = tableViewNumberOfRowsInSection(tableView, 0);
    const int row = indexPath.row;
    // The row just above show-more gets a line over the full width, setting the entries apart from
    // it; the others are indented. When show-more is the only row, rows - 2 is -1 and matches
    // nothing.
    cell->setSeparatorInsetLeft(row == rows - 2 ? 0 : (DeviceUtils::isIPad() ? 20 : 12));
    // Show-more has no slot behind it, so it is finished here, before a row number is used as an
    // index into the slots.
    if (row == rows - 1) {
        styleCellOfTypeStyle(*cell, kCellTypeBottom, kCellStyleMore);
        return cell;
    }
    std::shared_ptr<ZVNLeaderboardSlot> slot;
    const auto* slots = slotsForTable(tableView);
    const int shown = numberOfSlotsForTable(tableView);
    // With 3 slots and an own row, rows 0 to 2 index the list directly and row 3 takes the user's
    // slot; row 4 was show-more and has already returned.
    if (row < shown && slots)
        slot = (*slots)[static_cast<size_t>(row)];
    else if (row == shown && showsOwnRowForTable(tableView))
        slot = userEntryForTable(tableView);
    const int type = Tables::cellTypeForRowWithNumberOfRows(row, rows);
    styleCellOfTypeStyle(*cell, type, slot && slot->isMe() ? kCellStyleMe : kCellStyleNormal);
    updateCellWithSlotFriendsOnly(*cell, slot, _isFriendsLeaderboard);
    return cell;
}

std::optional<double>
LeaderboardOverviewViewController::tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    // Asked while the board lays its rows out: the count comes from the data, not the board.
    return indexPath.row == tableViewNumberOfRowsInSection(tableView, 0) - 1 ? showMoreRowHeight()
                                                                             : rowHeightOfBoards();
}

// Each row opens the full board, not only show-more. The selection is cleared first so that the
// row is not still highlighted on return. The actions ignore their sender, hence the null.
void LeaderboardOverviewViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    if (&tableView == _recordTableView.get())
        recordShowMore(nullptr);
    else if (&tableView == _overallTableView.get())
        overallShowMore(nullptr);
}

// ---- actions ----

void LeaderboardOverviewViewController::overallShowMore(const std::shared_ptr<ui::Object>&) {
    showFullBoard(false);
}

void LeaderboardOverviewViewController::recordShowMore(const std::shared_ptr<ui::Object>&) {
    showFullBoard(true);
}

// Board kind and leader are set before the push, so the new screen has them when it loads and
// appears. Without a page, or with an empty list, the leader stays null; front() on an empty
// vector would be undefined.
void LeaderboardOverviewViewController::showFullBoard(bool records) {
    auto board = LeaderboardViewController::loadFromNib();
    board->setShowRecordLeaderboard(records);
    std::shared_ptr<ZVNLeaderboardSlot> leader;
    if (_landingPage) {
        const auto& slots = records ? _landingPage->recordSlots() : _landingPage->repetitionSlots();
        if (!slots.empty()) leader = slots.front();
    }
    board->setLeaderSlot(leader);
    if (auto navigation = navigationController()) navigation->pushViewController(board, true);
}

void LeaderboardOverviewViewController::inviteFriendsClicked(const std::shared_ptr<ui::Object>&) {
    inviteFacebookFriends();
}

void LeaderboardOverviewViewController::showInviteFriendsNavBarButton(bool show) {
    if (!show) {
        navigationItem()->setRightBarButtonItem(nullptr);
        return;
    }
    auto item = ui::BarButtonItem::createWithImage(ui::Image::named("invite_friend_icon"),
                                                   ui::BarButtonItemStyle::Plain);
    item->setTintColor(ui::Color(1.0, 0.831, 0.0, 1.0));
    // The action is found by name and must match the one given in registerMembers.
    item->setTarget(shared_from_this(), std::string("inviteFriendsClicked:"));
    navigationItem()->setRightBarButtonItem(item);
}

// ---- the overlay for users who are not logged in ----

void LeaderboardOverviewViewController::showNotLoggedInOverlay() {
    // Reached on each appearance while the user is anonymous. The overlay is built once and
    // reused; whether it has a superview tells whether it is up.
    if (!_loginPanel) return;
    // The overlay dims as much as the screen holds; the tab bar stays in front of it.
    const ui::Rect screen = ui::Screen::bounds();
    const double panelHeight = _loginPanel->frame().height();
    // Leaves a third of the free height above the panel and two thirds below, in whole points: on
    // a screen 568 high, a panel of 200 rests at 368 / 3, rounded to 123.
    const double shownY = std::round((screen.height() - panelHeight) / 3);
    auto panel = _loginPanel;
    if (_overlayView && _overlayView->superview()) {
        // The overlay is up, but logIn has slid the panel out. If the user comes back still
        // anonymous, only the panel has to return.
        if (_loginPanel->frame().y() < 0)
            ui::View::animate(0.5, 0, ui::AnimationOption::AllowUserInteraction,
                              [panel, shownY] { setFrameY(*panel, shownY); });
        return;
    }
    showInviteFriendsNavBarButton(false);
    if (_loadingView) _loadingView->setState(LoadingView::kStateIdle);
    if (!_overlayView) {
        _overlayView = ui::View::create({0, 0, screen.width(), screen.height()});
        _overlayView->setBackgroundColor(ui::Color::blackColor().withAlpha(0.7));
    }
    _overlayView->setAlpha(0);
    ui::Rect frame = _loginPanel->frame();
    // Parks the panel two heights above the top edge, at -400 for a height of 200, so that it
    // slides in from outside. The same negative y is how the branch above recognises a panel that
    // is out.
    frame.origin = {std::round((screen.width() - frame.width()) / 2), -2 * panelHeight};
    _loginPanel->setFrame(frame);
    _overlayView->addSubview(_loginPanel);
    view()->addSubview(_overlayView);
    auto overlay = _overlayView;
    ui::View::animate(0.5, 0, ui::AnimationOption::AllowUserInteraction, [overlay, panel, shownY] {
        overlay->setAlpha(1);
        setFrameY(*panel, shownY);
    });
}

// Does nothing when no overlay is up, so viewWillAppear can call it for every logged-in user
// without checking.
void LeaderboardOverviewViewController::dismissNotLoggedInOverlay() {
    if (!_overlayView || !_overlayView->superview() || !_loginPanel) return;
    auto overlay = _overlayView;
    auto panel = _loginPanel;
    const double hiddenY = -2 * panel->frame().height();
    std::weak_ptr<LeaderboardOverviewViewController> weak = weakAs<LeaderboardOverviewViewController>();
    ui::View::animate(
        0.4, 0, ui::AnimationOption::LayoutSubviews,
        [overlay, panel, hiddenY] {
            overlay->setAlpha(0);
            setFrameY(*panel, hiddenY);
        },
        [weak, overlay](bool finished) {
            if (finished) overlay->removeFromSuperview();
            auto self = weak.lock();
            if (!self) return;
            self->showInviteFriendsNavBarButton(true);
            self->_showDummyData = false;
            self->showLoading();
            self->fetchLandingPage();
        });
}

// Moves only the panel away and leaves the page dimmed behind the login screen. The dimming goes
// when the page next appears with a logged-in user.
void LeaderboardOverviewViewController::logIn(const std::shared_ptr<ui::Object>&) {
    if (!_loginPanel) return;
    auto panel = _loginPanel;
    const double hiddenY = -2 * panel->frame().height();
    ui::View::animate(
        0.5, 0, ui::AnimationOption::LayoutSubviews, [panel, hiddenY] { setFrameY(*panel, hiddenY); },
        [](bool) {
            // The login screen is supplied through a hook. When the hook is empty, the tap ends in
            // a log line.
            if (const auto& show = hooks().showLoginView) {
                show();
            } else {
                core::logInfo(kOverviewLog, "no login flow in this build");
            }
        });
}
