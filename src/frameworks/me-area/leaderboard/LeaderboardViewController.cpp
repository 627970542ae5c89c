/*
 * Shows one complete leaderboard, with the first entry in a fixed cell above a list that holds the
 * rest, so list row r stands for entry r + 2. Changing the audience or the period updates
 * _friendsOnly or _period, then calls resetLeaderboard and fetchLeader in that order, and the rows
 * are read from _cache. viewDidLoad sets up the cells, the period and the row height that the
 * first viewWillAppear needs for its one-time fetch. For an anonymous user, sample slots replace
 * the cache and fill the list from row 0, without the shift by 2.
 */
#include "frameworks/me-area/leaderboard/LeaderboardViewController.h"

#include "app/framework/FrameworkManager.h"
#include "common/FitnessApps.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/leaderboard/LeaderboardCell.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/ViewControllers/ViewControllerTimeframeSelector.h"
#include "frameworks/widgets/Views/Buttons/ModeButton.h"
#include "frameworks/widgets/Views/Buttons/SmallOrangeButton.h"
#include "frameworks/widgets/Views/LoadingView.h"
#include "frameworks/widgets/Views/ZVHairlineView.h"

#include "core/TextCase.h"
#include "ui/BarButtonItem.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/SegmentedControl.h"

UI_DEFINE_CLASS(LeaderboardViewController, "LeaderboardViewController")

void LeaderboardViewController::registerMembers(ui::ClassBuilder<LeaderboardViewController>& c) {
    using L = LeaderboardViewController;
    // The separators are held weakly, so they get a getter and setter of their own: reading locks
    // the pointer and yields null once the view is gone, writing stores it without taking
    // ownership.
    auto weakOutlet = [&c](const char* name, std::weak_ptr<ZVHairlineView> L::*member) {
        c.property(
            name, [member](const L& l) { return (l.*member).lock(); },
            [member](L& l, std::shared_ptr<ZVHairlineView> v) { l.*member = v; });
    };
    // Action names must match the strings that viewDidLoad and setupNavBarButton pass as targets,
    // since those are looked up by name.
    c.outlet("modeSwitcher", &L::_modeSwitcher)
        .outlet("weekButton", &L::_weekButton)
        .outlet("monthButton", &L::_monthButton)
        .outlet("yearButton", &L::_yearButton)
        .outlet("overallButton", &L::_overallButton)
        .outlet("loadingView", &L::_loadingView)
        .outlet("contentView", &L::_contentView)
        .outlet("tableView", &L::_tableView)
        .outlet("leaderPlaceholder", &L::_leaderPlaceholder)
        .outlet("topPlaceholder", &L::_topPlaceholder)
        .outlet("bottomPlaceholder", &L::_bottomPlaceholder)
        .outlet("topShadow", &L::_topShadow)
        .outlet("bottomShadow", &L::_bottomShadow)
        .outlet("inviteFriendsView", &L::_inviteFriendsView)
        .outlet("inviteFriendsTitleLabel", &L::_inviteFriendsTitleLabel)
        .outlet("inviteFriendsMessageLabel", &L::_inviteFriendsMessageLabel)
        .outlet("inviteFriendsButton", &L::_inviteFriendsButton)
        .property("showRecordLeaderboard", &L::showRecordLeaderboard, &L::setShowRecordLeaderboard)
        .readonly("period", &L::period)
        .readonly("friendsOnly", &L::friendsOnly)
        .method("toggleFriends:", &L::toggleFriends)
        .method("modeDidChange:", &L::modeDidChange)
        .method("leaderCellTapped:", &L::leaderCellTapped)
        .method("myCellTapped:", &L::myCellTapped)
        .method("inviteFriendsClicked:", &L::inviteFriendsClicked);
    weakOutlet("button1SeparatorView", &L::_button1SeparatorView);
    weakOutlet("button2SeparatorView", &L::_button2SeparatorView);
    weakOutlet("button3SeparatorView", &L::_button3SeparatorView);
    weakOutlet("bottomSeparatorView", &L::_bottomSeparatorView);
}

// Leaves time for the caller to set the board kind and leader: fetching begins only when the view
// first appears, not here.
std::shared_ptr<LeaderboardViewController> LeaderboardViewController::loadFromNib() {
    auto controller = std::make_shared<LeaderboardViewController>();
    controller->setNibName(DeviceUtils::isIPad() ? "LeaderboardViewController~ipad"
                                                 : "LeaderboardViewController");
    return controller;
}

LeaderboardViewController::LeaderboardViewController() = default;
LeaderboardViewController::~LeaderboardViewController() = default;

// ---- loading ----

void LeaderboardViewController::viewDidLoad() {
    LeaderboardBaseViewController::viewDidLoad();
    std::vector<std::string> titles;
    // The order is fixed by the period numbers: week, month, year and overall sit at index 0 to 3
    // and become periods 1 to 4 in modeDidChange. modeButtons lists its buttons in the same order.
    for (auto [key, comment] : {std::pair{"week", "week"}, std::pair{"month", "month"},
                                std::pair{"year", "year"}, std::pair{"overall", "overall (total)"}})
        titles.push_back(core::TextCase::capitalized(localized(key, comment)));
    ViewControllerTimeframeSelector::setupTimeframeSelectorOrButtonsWithTitles(_modeSwitcher, modeButtons(),
                                                                               titles);
    // In place before the table gets its data source below, because the row count is taken from
    // it.
    _cache = ZVNLeaderboardCache();
    setupNavBarButton();

    // Needed before the first appearance, when performInitialFetch divides the list's height by
    // it.
    _rowHeight = DeviceUtils::isIPad() ? 64 : 38;
    if (_tableView) {
        _tableView->setScrollsToTop(true);
        _tableView->setShowsVerticalScrollIndicator(false);
        _tableView->setDataSource(weakAs<ui::TableViewDataSource>());
        _tableView->setDelegate(weakAs<ui::TableViewDelegate>());
        _tableView->setRowHeight(_rowHeight);
    }
    if (_inviteFriendsButton)
        _inviteFriendsButton->addTarget(shared_from_this(), std::string("inviteFriendsClicked:"),
                                        ui::ControlEvent::TouchUpInside);

    // The leader has a cell outside the list, so it stays in view while the list scrolls.
    _leaderCell = LeaderboardCell::loadFromNibWithOwner(shared_from_this());
    if (_leaderCell && _leaderPlaceholder) {
        styleCellOfTypeStyle(*_leaderCell, kCellTypeTop, kCellStyleNormal);
        _leaderCell->setFrame(_leaderPlaceholder->bounds());
        // The placeholder may still change size after loading; with both dimensions flexible the
        // cell follows it.
        _leaderCell->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        _leaderPlaceholder->addSubview(_leaderCell);
        // The nib may use an image view as the placeholder; its picture would otherwise show
        // behind the cell.
        if (auto image = std::dynamic_pointer_cast<ui::ImageView>(_leaderPlaceholder))
            image->setImage(nullptr);
        if (auto line = _leaderCell->bottomSeparatorView())
            line->setBackgroundColor(ui::Color(1.0, 0.831, 0.0, 1.0));
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget(shared_from_this(), std::string("leaderCellTapped:"));
        _leaderPlaceholder->addGestureRecognizer(tap);
        // In UIKit an image view takes no touches unless told to, so a placeholder of that kind
        // would not pass taps to the recogniser.
        _leaderPlaceholder->setUserInteractionEnabled(true);
    }

    // Prepared here but not yet added to a view. cellForSlotNeedsUpdate takes a superview as the
    // sign that this cell is on show.
    _myStickyCell = LeaderboardCell::loadFromNibWithOwner(shared_from_this());
    if (_myStickyCell) {
        styleCellOfTypeStyle(*_myStickyCell, kCellTypeMiddle, kCellStyleMe);
        if (auto border = _myStickyCell->thumbBorderView())
            border->setBackgroundColor(LeaderboardLightGrayColor);
        if (_topPlaceholder) _myStickyCell->setFrame(_topPlaceholder->bounds());
        _myStickyCell->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                           ui::Autoresizing::FlexibleHeight);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget(shared_from_this(), std::string("myCellTapped:"));
        // The recogniser sits on the cell, not on a placeholder as with the leader, so it goes
        // wherever the cell is placed.
        _myStickyCell->addGestureRecognizer(tap);
    }
    for (const auto& placeholder : {_topPlaceholder, _bottomPlaceholder}) {
        if (!placeholder) continue;
        // A view that accepts no touches also blocks them for its subviews, so a cell placed
        // inside would not get its tap.
        placeholder->setUserInteractionEnabled(true);
        if (auto image = std::dynamic_pointer_cast<ui::ImageView>(placeholder)) image->setImage(nullptr);
    }

    // The month is the starting choice, and three places have to agree on it: the second button,
    // segment 1 and period 2, which is the index plus one.
    if (_monthButton) _monthButton->setSelected(true);
    if (_modeSwitcher) _modeSwitcher->setSelectedSegmentIndex(1);
    _period = 2;
    if (_loadingView) _loadingView->setState(LoadingView::kStateLoading);

    registerNotifications();
    styleUI();
    localizeUI();
}

void LeaderboardViewController::registerNotifications() {
    std::weak_ptr<LeaderboardViewController> weak = weakAs<LeaderboardViewController>();
    _userObservation = core::NotificationCenter::defaultCenter().addObserver(
        UserDidChangeNotification, nullptr, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->notifiedUserDidChange(n);
        });
}

void LeaderboardViewController::viewWillAppear(bool animated) {
    LeaderboardBaseViewController::viewWillAppear(animated);
    logPageView("LeaderboardViewController");
    // Read again on each appearance, ahead of the early return, since the user may have logged in
    // or out while another screen was in front.
    _showDummyData = currentUserIsAnonymous();
    // The rest runs once. Coming back from another screen keeps the loaded entries and the scroll
    // position instead of fetching again.
    if (_viewInitialized) return;
    _viewInitialized = true;
    if (_contentView) {
        // The resting frame is saved before the content moves out of sight. In a view 480 points
        // high it goes to y = 576, below the bottom edge, and the saved frame is what can bring it
        // back.
        _contentViewFrame = _contentView->frame();
        ui::Rect hidden = _contentViewFrame;
        hidden.origin.y = 1.2 * view()->bounds().height();
        _contentView->setFrame(hidden);
    }
    _contentViewHidden = true;
    performInitialFetch();
}

void LeaderboardViewController::performInitialFetch() {
    const double listHeight = _tableView ? _tableView->bounds().height() : 0;
    // Whole rows only: a list 400 points high with rows of 38 gives 10. Without a positive row
    // height the count is 1, which avoids dividing by zero.
    _numberOfVisibleRows = _rowHeight > 0 ? static_cast<int32_t>(listHeight / _rowHeight) : 1;
    // toggleFriends flips the flag, so starting from false makes the friends' board the first one
    // shown, through the same steps as a later tap.
    _friendsOnly = false;
    toggleFriends(nullptr);
}

// Returns nothing when a segmented control exists, so callers work with one kind of selector at a
// time. Entries can be null if the layout lacks a button, and callers test for that.
std::vector<std::shared_ptr<ModeButton>> LeaderboardViewController::modeButtons() const {
    if (_modeSwitcher) return {};
    return {_weekButton, _monthButton, _yearButton, _overallButton};
}

void LeaderboardViewController::setupNavBarButton() {
    auto buttonImage = ui::Image::named("button_invite");
    auto pressedImage = ui::Image::named("button_invite_pressed");
    if (buttonImage) buttonImage = buttonImage->resizableWithCapInsets({16, 8, 16, 8});
    if (pressedImage) pressedImage = pressedImage->resizableWithCapInsets({16, 8, 16, 8});
    // The icon names the board a tap would lead to, not the current one: a globe while only
    // friends are shown. toggleFriends therefore builds the button anew after each flip.
    auto icon = ui::Image::named(_friendsOnly ? "icon_globe" : "icon_friends");
    navigationItem()->setRightBarButtonItem(setupNavBarButtonWithButtonImage(
        buttonImage, pressedImage, icon, shared_from_this(), "toggleFriends:"));
}

void LeaderboardViewController::localizeUI() {
    if (_loadingView) {
        _loadingView->setNoConnectionText(
            localized("You need an internet connection to view the leaderboard.",
                      "You need an internet connection to view the leaderboard."));
        _loadingView->setServiceNotAvailableText(
            localized("Leaderboard not available, please try again later",
                      "Leaderboard not available, please try again later"));
        _loadingView->setNoDataText(localized("No leaderboard data available - please try again later.",
                                              "No leaderboard data available - please try again later."));
        // Passes no text for the loading state, while the other states get a message.
        _loadingView->setLoadingText(std::nullopt);
    }
    if (_inviteFriendsTitleLabel)
        _inviteFriendsTitleLabel->setText(localized("Tell your friends!", "Tell your friends!"));
    if (_inviteFriendsMessageLabel)
        _inviteFriendsMessageLabel->setText(
            ZVLocalization::sharedLocalization()->localizedFormatWithKeyComment(
                "Training together is more fun. Invite your friends to try Zelvor %@!",
                "Training together is more fun. Invite your friends to try Zelvor %@!",
                FitnessApps::displayName()));
    if (_inviteFriendsButton) _inviteFriendsButton->setCaption(localized("Invite friends", "invite friends"));
}

void LeaderboardViewController::styleUI() {
    view()->setBackgroundColor(ui::Color(0.835, 0.847, 0.863, 1.0));
    if (_tableView) _tableView->setBackgroundColor(ui::Color::clearColor());
    // A separator missing from the layout, or already gone, fails to lock and is skipped.
    for (const auto& weak :
         {_button1SeparatorView, _button2SeparatorView, _button3SeparatorView, _bottomSeparatorView})
        if (auto separator = weak.lock())
            separator->setBackgroundColor(ui::Color::blackColor().withAlpha(0.07));
    if (_inviteFriendsTitleLabel) RizareGrayLabelAppearance(_inviteFriendsTitleLabel);
    if (_loadingView && _loadingView->label()) RizareGrayLabelAppearance(_loadingView->label());
}

// ---- actions ----

void LeaderboardViewController::toggleFriends(const std::shared_ptr<ui::Object>&) {
    // Flipped first, because the button's icon and the title below are chosen from the new value.
    _friendsOnly = !_friendsOnly;
    setupNavBarButton();
    setTitle(core::TextCase::upper(_friendsOnly ? localized("Friends", "Friends")
                                                : localized("Community", "Community")));
    // The entries held so far belong to the other audience, so they are reset before the new
    // leader is requested.
    resetLeaderboard();
    fetchLeader();
}

// Serves taps as well as reload, which passes no sender. In that case the buttons keep their
// selection and the period is simply read from them again.
void LeaderboardViewController::modeDidChange(const std::shared_ptr<ui::Object>& sender) {
    if (_modeSwitcher) {
        _period = _modeSwitcher->selectedSegmentIndex() + 1;
    } else {
        auto buttons = modeButtons();
        // Makes the buttons act as a group: the tapped one becomes selected and the others are
        // cleared, so the search below finds just that one.
        if (sender)
            for (const auto& button : buttons)
                if (button) button->setSelected(button == sender);
        // The first selected button sets the period, so the third gives 3. If none is selected,
        // the period stays as it was.
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i] && buttons[i]->isSelected()) {
                _period = static_cast<int32_t>(i) + 1;
                break;
            }
        }
    }
    resetLeaderboard();
    fetchLeader();
}

void LeaderboardViewController::reload() {
    modeDidChange(nullptr);
}

void LeaderboardViewController::leaderCellTapped(const std::shared_ptr<ui::Object>&) {
    // If the loaded entries reach up to the first one, scrolling is enough. Row 0 holds entry 2,
    // as the leader is in its own cell. The row count is checked because scrolling to a row that
    // doesn't exist is an error in UIKit.
    if (_cache.minEntryNumber() == 1) {
        if (_tableView && _tableView->numberOfRowsInSection(0) >= 1)
            _tableView->scrollToRowAtIndexPath({0, 0}, ui::TableViewScrollPosition::Top, true);
        return;
    }
    std::weak_ptr<LeaderboardViewController> weak = weakAs<LeaderboardViewController>();
    // The top is not loaded, so the first page is fetched and the scroll waits for its completion.
    // The controller is held weakly there, as the user may have left by then.
    fetchRangeCompletion(1, kPageSize, [weak] {
        auto self = weak.lock();
        if (self && self->_tableView && self->_tableView->numberOfRowsInSection(0) >= 1)
            self->_tableView->scrollToRowAtIndexPath({0, 0}, ui::TableViewScrollPosition::Top, true);
    });
}

void LeaderboardViewController::myCellTapped(const std::shared_ptr<ui::Object>&) {
    // Scrolls only if the user's entry lies within the loaded range: with entries 1 to 50 loaded,
    // entry 37 is row 35. An entry outside it, or an unknown own slot, leads to fetching the ranks
    // around the user.
    if (_mySlot && _cache.minEntryNumber() <= _mySlot->entryNumber() &&
        _mySlot->entryNumber() <= _cache.maxEntryNumber()) {
        scrollRowToPosition(_mySlot->entryNumber() - 2, ui::TableViewScrollPosition::Middle, true);
        return;
    }
    fetchRanksAroundMe();
}

void LeaderboardViewController::inviteFriendsClicked(const std::shared_ptr<ui::Object>&) {
    inviteFacebookFriends();
}

void LeaderboardViewController::notifiedUserDidChange(const core::Notification&) {
    _showDummyData = currentUserIsAnonymous();
    if (_showDummyData) {
        auto navigation = navigationController();
        // Pops only if this screen is on top, since a pop would otherwise remove a different one.
        // When it is covered, the list is reloaded instead and shows the samples once it is
        // visible again.
        if (navigation && navigation->topViewController().get() == this) {
            navigation->popViewControllerAnimated(true);
        } else if (_tableView) {
            _tableView->reloadData();
        }
        return;
    }
    resetLeaderboard();
    fetchLeader();
}

void LeaderboardViewController::cellForSlotNeedsUpdate(const std::shared_ptr<ZVNLeaderboardSlot>& slot) {
    if (!slot) return;
    // Entry 1 has no row in the list, so its change has to go to the leader cell.
    if (slot->entryNumber() == 1) updateLeaderSlot();
    // Compared by entry number, not by pointer, so another slot object for the same entry still
    // matches. The update is skipped while the cell is in no view.
    if (_mySlot && slot->entryNumber() == _mySlot->entryNumber() && _myStickyCell &&
        _myStickyCell->superview())
        updateCellWithSlotFriendsOnly(*_myStickyCell, slot, _friendsOnly);
}

// ---- list ----

int LeaderboardViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    // The samples all go into the list, including the first, so nothing is taken off their count.
    if (_showDummyData) {
        const auto& samples = _showRecordLeaderboard ? FitnessApps::recordLeaderboardDummySlots()
                                                     : FitnessApps::repetitionLeaderboardDummySlots();
        return static_cast<int>(samples.size());
    }
    // One less than the total, as the leader is shown separately. An empty board would give -1,
    // which is raised to 0.
    return std::max(0, _cache.totalNumberOfEntries() - 1);
}

// Row r is entry r + 2, so with 20 entries row 18 is the last and gets the bottom style. No row is
// given the top style here; the leader cell has it.
int LeaderboardViewController::cellTypeForRow(int row) const {
    return row + 2 == _cache.totalNumberOfEntries() ? kCellTypeBottom : kCellTypeMiddle;
}

std::shared_ptr<ui::TableViewCell>
LeaderboardViewController::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                          const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<LeaderboardCell>(
        tableView.dequeueReusableCellWithIdentifier(LEADERBOARD_CELL_IDENTIFIER));
    if (!cell) cell = LeaderboardCell::loadFromNibWithOwner(shared_from_this());
    if (!cell) return nullptr;
    const int row = indexPath.row;
    std::shared_ptr<ZVNLeaderboardSlot> slot;
    int type = kCellTypeMiddle;
    if (_showDummyData) {
        const auto& samples = _showRecordLeaderboard ? FitnessApps::recordLeaderboardDummySlots()
                                                     : FitnessApps::repetitionLeaderboardDummySlots();
        // A row outside the samples leaves the slot null and falls through to the missing-entry
        // cell, instead of reading past the end.
        if (row >= 0 && static_cast<size_t>(row) < samples.size()) slot = samples[static_cast<size_t>(row)];
        const int last = static_cast<int>(samples.size()) - 1;
        // The top is tested first, so a single sample is styled as top and not as bottom.
        type = row == 0 ? kCellTypeTop : row == last ? kCellTypeBottom : kCellTypeMiddle;
    } else {
        // May yield no slot for an entry that isn't loaded yet. The row is then drawn as missing,
        // with its entry number passed along, so the list can have its full length before all the
        // data is there.
        slot = _cache.slotAtEntryNumber(row + 2);
        type = cellTypeForRow(row);
    }
    styleCellOfTypeStyle(*cell, type, slot && slot->isMe() ? kCellStyleMe : kCellStyleNormal);
    if (slot)
        updateCellWithSlotFriendsOnly(*cell, slot, _friendsOnly);
    else
        updateCellWithMissingEntryNumberFriendsOnly(*cell, row + 2, _friendsOnly);
    return cell;
}
