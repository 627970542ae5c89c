/*
 * Styles and fills leaderboard rows and holds what the leaderboard screens share: the
 * application's hooks, rank texts, logging and the reload when the network returns. A row is first
 * styled for its place and kind, which resets what an earlier use left on it, and then filled
 * either from a slot or as an entry that has not arrived. Filling also manages the row's avatar
 * load, cancelling the one before. Analytics, invitations and the anonymous-user check ask the
 * process-wide hooks first and fall back when a hook is unset.
 */
#include "frameworks/me-area/leaderboard/LeaderboardBaseViewController.h"

#include "app/framework/FrameworkManager.h"
#include "frameworks/me-area/leaderboard/LeaderboardCell.h"
#include "frameworks/me-area/leaderboard/ZVLeaderboardModule.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"

#include "common/ZVURLImageLoader.h"

#include "core/Format.h"
#include "core/Locale.h"
#include "core/Log.h"
#include "core/NumberFormat.h"
#include "net/Error.h"
#include "net/Reachability.h"
#include "sdk/Analytics.h"
#include "sdk/RewardsService.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/MainThreadCheck.h"
#include "ui/Reflection.h"

#include <optional>

UI_DEFINE_CLASS(LeaderboardBaseViewController, "LeaderboardBaseViewController")

namespace {

constexpr char kComponent[] = "Leaderboard";
constexpr char kPlaceholderAvatar[] = "default_friend_photo";

// Dark, because the user's own row has a bright yellow background on which the usual light grey
// would be hard to read.
const ui::Color kOwnRowTextColor = ui::Color::rgb255(58, 59, 61);
// Used both for the score text and for the avatar border that marks a friend.
const ui::Color kScoreColor = ui::Color(1.0, 0.808, 0.0, 1.0);

// One set for the whole process, built on first use, so it does not depend on the order in which
// static objects of other files are initialised.
LeaderboardScreenHooks& sharedHooks() {
    static LeaderboardScreenHooks hooks;
    return hooks;
}

// The rank frames: plain when the row shows no overall rank, raised above it when it does.
ui::Rect rankFrame(bool raised) {
    // The raised frame makes room for the overall rank below: on a tablet it spans 10 to 40, and
    // the cell places the overall rank label at 40.
    if (DeviceUtils::isIPad()) return raised ? ui::Rect{20, 10, 70, 30} : ui::Rect{20, 17, 70, 30};
    return raised ? ui::Rect{12, 2, 38, 21} : ui::Rect{12, 8, 38, 21};
}

// The row's labels and views are weak outlets, so a missing one is skipped instead of being
// dereferenced.
void setShown(const std::shared_ptr<ui::View>& view, bool shown) {
    if (view) view->setHidden(!shown);
}

void setTextColor(const std::shared_ptr<ui::Label>& label, const ui::Color& color) {
    if (label) label->setTextColor(color);
}

} // namespace

void LeaderboardBaseViewController::registerMembers(ui::ClassBuilder<LeaderboardBaseViewController>&) {}

// Replaces the whole set: a hook left empty in the new one is unset afterwards, even if it was set
// before.
void LeaderboardBaseViewController::setHooks(LeaderboardScreenHooks hooks) {
    sharedHooks() = std::move(hooks);
}

const LeaderboardScreenHooks& LeaderboardBaseViewController::hooks() {
    return sharedHooks();
}

LeaderboardBaseViewController::LeaderboardBaseViewController() = default;
LeaderboardBaseViewController::~LeaderboardBaseViewController() = default;

void LeaderboardBaseViewController::viewDidLoad() {
    RizareViewController::viewDidLoad();
    _reachability = net::Reachability::reachabilityForInternetConnection();
    // The observer holds the screen weakly; a strong capture would form a cycle, since the screen
    // itself keeps the observation.
    std::weak_ptr<LeaderboardBaseViewController> weak = weakAs<LeaderboardBaseViewController>();
    _reachabilityObservation = core::NotificationCenter::defaultCenter().addObserver(
        net::kNetworkReachabilityChangedNotification, nullptr, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->notifiedReachabilityChanged(n);
        });
}

std::string LeaderboardBaseViewController::formattedRank(int64_t rank) {
    // Made again only when the user's locale changes, so the separators follow it. Only the
    // screens' rows ask, on the main thread.
    ui::checkMainThread("the leaderboard's rank texts");
    static std::optional<core::NumberFormatter> formatter;
    static std::string formatterLocale;
    const std::string locale = core::Locale::current().identifier();
    if (!formatter || formatterLocale != locale) {
        formatter =
            core::NumberFormatter::decimal().setUsesGroupingSeparator(true).setMaximumFractionDigits(0);
        formatterLocale = locale;
    }
    return formatter->string(rank);
}

// The place of the row has no influence: the user's own row is yellow and all other kinds share
// the dark grey.
ui::Color LeaderboardBaseViewController::cellBackgroundColorForTypeStyle(int, int style) const {
    return style == kCellStyleMe ? ui::Color(1.0, 0.831, 0.0, 1.0) : ui::Color(0.145, 0.145, 0.161, 1.0);
}

std::shared_ptr<ui::Image> LeaderboardBaseViewController::cellBackgroundForTypeStyle(int type,
                                                                                     int style) const {
    // The image name is the place plus the kind: a friend's row at the bottom of its group gives
    // "lbcell_bottom_friend", a normal one just "lbcell_bottom". An unknown place gives no image,
    // while an unknown kind falls back to the plain name.
    const char* base = nullptr;
    switch (type) {
    case kCellTypeTop:
        base = "lbcell_top";
        break;
    case kCellTypeMiddle:
        base = "lbcell_middle";
        break;
    case kCellTypeBottom:
        base = "lbcell_bottom";
        break;
    case kCellTypeSingle:
        base = "lbcell_single";
        break;
    default:
        return nullptr;
    }
    const char* suffix = style == kCellStyleMe       ? "_me"
                         : style == kCellStyleFriend ? "_friend"
                         : style == kCellStyleMore   ? "_more"
                                                     : "";
    return ui::Image::named(std::string(base) + suffix);
}

// Sets visibility, fonts and colours afresh for every kind, because a reused row may last have
// been a show-more row or the user's own. Filling comes second, since it may show the overall rank
// that is hidden here.
void LeaderboardBaseViewController::styleCellOfTypeStyle(LeaderboardCell& cell, int type, int style) {
    cell.setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell.setBackgroundColor(cellBackgroundColorForTypeStyle(type, style));

    const bool more = style == kCellStyleMore;
    setShown(cell.rankLabel(), !more);
    setShown(cell.nameLabel(), !more);
    setShown(cell.scoreLabel(), !more);
    setShown(cell.thumbBorderView(), !more);
    setShown(cell.thumbView(), !more);
    setShown(cell.moreLabel(), more);
    setShown(cell.overallRankLabel(), false);
    setShown(cell.proBadge(), false);
    if (auto name = cell.nameLabel()) name->setTextAlignment(ui::TextAlignment::Left);

    // The tablet factor applies after scaling: a scaled size of 20 becomes 18 there. This font
    // replaces the one the cell gave its rank label on loading.
    const double rankSize = UI::scaledFontSize(13) * (DeviceUtils::isIPad() ? 0.9 : 1.0);
    if (auto rank = cell.rankLabel()) {
        rank->setFont(style == kCellStyleMe ? ui::Font::boldSystemFont(rankSize)
                                            : ui::Font::systemFont(rankSize));
        rank->setAdjustsFontSizeToFitWidth(true);
        // Long ranks shrink down to 40 percent of the font size to fit the narrow label before
        // they are cut off.
        rank->setMinimumScaleFactor(0.4);
        rank->setTextColor(LeaderboardLightGrayColor);
    }
    if (auto overall = cell.overallRankLabel()) {
        overall->setTextColor(LeaderboardMediumGrayColor);
        overall->setAdjustsFontSizeToFitWidth(true);
        overall->setMinimumScaleFactor(0.4);
    }
    setTextColor(cell.nameLabel(), LeaderboardLightGrayColor);
    setTextColor(cell.moreLabel(), LeaderboardLightGrayColor);
    setTextColor(cell.scoreLabel(), kScoreColor);
    if (auto border = cell.thumbBorderView()) border->setBackgroundColor(ui::Color::whiteColor());

    // Has to follow the general colours above, which would otherwise overwrite those of the user's
    // own row.
    if (style == kCellStyleMe) {
        setTextColor(cell.rankLabel(), kOwnRowTextColor);
        setTextColor(cell.overallRankLabel(), kOwnRowTextColor);
        setTextColor(cell.nameLabel(), kOwnRowTextColor);
        setTextColor(cell.scoreLabel(), kOwnRowTextColor);
        if (auto border = cell.thumbBorderView()) border->setBackgroundColor(LeaderboardLightGrayColor);
    }
}

// The entry number is the position on the board shown, the slot's rank the overall one. On a
// friends board, entry 3 with rank 1234 reads "3" above "(1,234)" in an English locale; on other
// boards the overall text is set too, but its label stays hidden.
void LeaderboardBaseViewController::updateCellWithSlotFriendsOnly(
    LeaderboardCell& cell, const std::shared_ptr<ZVNLeaderboardSlot>& slot, bool friendsOnly) {
    if (!slot) return;
    cell.setEntryNumber(slot->entryNumber());
    auto rank = cell.rankLabel();
    if (rank) rank->setText(formattedRank(slot->entryNumber()));
    setShown(cell.overallRankLabel(), friendsOnly);
    if (rank) rank->setFrame(rankFrame(friendsOnly));
    if (auto overall = cell.overallRankLabel())
        overall->setText(core::format("(%@)", formattedRank(slot->rank())));
    // Set before the load starts, so the row does not keep the former entry's avatar meanwhile,
    // and an image delivered during the call is not overwritten.
    if (auto thumb = cell.thumbView()) thumb->setImage(ui::Image::named(kPlaceholderAvatar));
    if (auto border = cell.thumbBorderView())
        border->setBackgroundColor(slot->isFriend() ? kScoreColor : ui::Color::whiteColor());
    if (auto name = cell.nameLabel()) name->setText(slot->name());
    // Whole number without grouping separators, unlike the ranks: 12345 stays "12345".
    if (auto score = cell.scoreLabel())
        score->setText(core::format("%.0f", static_cast<double>(slot->score())));
    // A rank below 1 counts as unranked, and the dash replaces the entry number. It must come
    // after the number was written above.
    if (slot->rank() < 1 && rank) rank->setText("-");

    // The row may be reused while its former avatar is still loading; without the cancel that
    // image could arrive late and appear beside the new name.
    if (auto previous = cell.imageLoaderOperation()) previous->cancel();
    // A load can outlast its row, so the callback must not keep the cell alive.
    std::weak_ptr<LeaderboardCell> weakCell = cell.weakAs<LeaderboardCell>();
    auto operation = ZVLeaderboardModule::sharedZVLeaderboardModule()
                         ->imageLoader()
                         ->loadImageWithURLStringCompletionBlock(
                             slot->avatarUrl(), [weakCell](std::shared_ptr<ui::Image> image) {
                                 auto cell = weakCell.lock();
                                 // Without an image the placeholder stays.
                                 if (!cell || !image) return;
                                 if (auto thumb = cell->thumbView()) thumb->setImage(image);
                             });
    // The cell keeps only a weak reference, so once the operation is gone the next fill simply
    // finds nothing to cancel.
    cell.setImageLoaderOperation(operation);
}

void LeaderboardBaseViewController::updateCellWithMissingEntryNumberFriendsOnly(LeaderboardCell& cell,
                                                                                int32_t entryNumber,
                                                                                bool friendsOnly) {
    // Nothing new is loaded here, so the earlier load has to be stopped, or its avatar would
    // replace the placeholder set below.
    if (auto previous = cell.imageLoaderOperation()) previous->cancel();
    cell.setImageLoaderOperation(nullptr);
    cell.setEntryNumber(entryNumber);
    if (auto rank = cell.rankLabel()) {
        rank->setText(formattedRank(entryNumber));
        rank->setFrame(rankFrame(friendsOnly));
    }
    // The overall rank is not known before the entry arrives.
    if (auto overall = cell.overallRankLabel()) overall->setText("");
    if (auto thumb = cell.thumbView()) thumb->setImage(ui::Image::named(kPlaceholderAvatar));
    // White is the colour for non-friends; a friend's colour can only follow once the slot is
    // there.
    if (auto border = cell.thumbBorderView()) border->setBackgroundColor(ui::Color::whiteColor());
    if (auto name = cell.nameLabel()) name->setText("");
    if (auto score = cell.scoreLabel()) score->setText("");
}

// Closes the mail sheet whatever the outcome; result and error are not looked at.
void LeaderboardBaseViewController::mailComposeControllerDidFinishWithResultError(
    const std::shared_ptr<ui::ViewController>& controller, int, const core::Error*) {
    if (controller) controller->dismissViewControllerAnimated(true);
}

void LeaderboardBaseViewController::notifiedReachabilityChanged(const core::Notification& notification) {
    // Every monitor reports the same process-wide status: ask our own rather than trust the
    // sender's type.
    if (!notification.object || !_reachability) return;
    // Reloads on each notification that finds the network reachable, whether or not it was down
    // before. The base reload does nothing, so the effect lies in the screen's override.
    if (_reachability->currentReachabilityStatus() != net::NetworkStatus::NotReachable) reload();
}

// A set hook decides alone; the framework manager is then not asked.
bool LeaderboardBaseViewController::currentUserIsAnonymous() const {
    if (const auto& hook = hooks().currentUserIsAnonymous) return hook();
    return FrameworkManager::sharedFrameworkManager()->currentUserEntity().isAnonymousUser();
}

// The event and the rewards action are logged before the hook runs and also when none is set, so
// they count openings of the invitation, not invitations sent.
void LeaderboardBaseViewController::inviteFacebookFriends() {
    logEvent("Leaderboard.InviteFacebook.Opened");
    sdk::RewardsService::shared().logAction("invite_friends_via_facebook");
    if (const auto& hook = hooks().inviteFacebookFriends) {
        hook(sharedAs<ui::ViewController>());
    } else {
        core::logInfo(kComponent, "no invitation of friends in this build");
    }
}

// The analytics kit's call takes no name, so the screen's name reaches only the hook.
void LeaderboardBaseViewController::logPageView(const std::string& screen) const {
    if (const auto& hook = hooks().logPageView)
        hook(screen);
    else
        sdk::Analytics::shared().logPageView();
}

void LeaderboardBaseViewController::logEvent(const std::string& event) const {
    if (const auto& hook = hooks().logEvent)
        hook(event);
    else
        sdk::Analytics::shared().logEvent(event);
}

// Domain and code must both match, since a code has meaning only within its domain. A response
// without an error, or with another network failure such as a timeout, gives false.
bool LeaderboardBaseViewController::isNotConnectedError(const ZVNErrorResponse& response) {
    const auto& error = response.error();
    return error && error->domain == net::kURLErrorDomain && error->code == net::kErrorNotConnectedToInternet;
}
