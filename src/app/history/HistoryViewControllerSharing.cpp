// Sharing the period on show: the icon sheet, its analytics events and rewards action, and
// the hand-over to the sharing operations.
#include "app/database/PeriodStatistics.h"
#include "app/database/RizareDatabase.h"
#include "app/history/HistoryViewController.h"
#include "app/history/PeriodStatsSharing.h"
#include "core/Format.h"
#include "frameworks/widgets/History/ZVIconActionSheet.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "sdk/RewardsService.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/NavigationItem.h"

namespace {
constexpr char kRewardsShareAction[] = "share_history";
// The platform's mail composer result for a sent mail.
constexpr int kMailComposeResultSent = 2;
} // namespace

void HistoryViewController::logRewardsAction() {
    sdk::RewardsService::shared().logAction(kRewardsShareAction);
}

void HistoryViewController::shareButtonPressed(const std::shared_ptr<ui::Object>& sender) {
    // Done before _sharePanel is replaced below, while the earlier sheet can still be reached, and
    // before the check for a period, so that a press closes the old sheet even when there is
    // nothing to share.
    if (DeviceUtils::isIPad() && _sharePanel) _sharePanel->dismiss();
    // Before the user has a plan level there is no period to share.
    auto stats = statsOnShow();
    if (!stats) return;
    // Kept in a member because the mail's end arrives later through the delegate method, which
    // needs the name for its event.
    _analyticsWhat = analyticsNameForChartMode(_chartMode);

    // The sheet belongs to this screen and its blocks belong to the sheet, so a strong reference
    // back would keep both alive for good. The period is held strongly instead: a reload may empty
    // _stats while the sheet is open, and the icons still share the period that was on show when
    // it was opened.
    auto weak = weakAs<HistoryViewController>();
    _sharePanel = ZVIconActionSheet::sheetWithTitle(std::string());
    _sharePanel->addIconWithTitleImageBlockAtIndex(
        "", ui::Image::named("sharing_history_facebook"),
        [weak, stats] {
            if (auto self = weak.lock()) self->shareOnFacebook(stats);
        },
        -1);
    _sharePanel->addIconWithTitleImageBlockAtIndex(
        "", ui::Image::named("sharing_history_twitter"),
        [weak, stats] {
            if (auto self = weak.lock()) self->shareOnTwitter(stats);
        },
        -1);
    _sharePanel->addIconWithTitleImageBlockAtIndex(
        "", ui::Image::named("sharing_history_mail"),
        [weak, stats] {
            if (auto self = weak.lock()) self->shareByMail(stats);
        },
        -1);
    auto from =
        sender ? sender : std::static_pointer_cast<ui::Object>(navigationItem()->rightBarButtonItem());
    _sharePanel->presentFrom(from);
}

void HistoryViewController::shareOnFacebook(const std::shared_ptr<PeriodStatistics>& stats) {
    // Copied for the completion, which may run after another press of the share button has changed
    // _analyticsWhat; both events of one post thus carry the same mode name.
    const std::string what = _analyticsWhat;
    logEvent(core::format("Share.%@.Facebook.Openend", what));
    if (!_sharing) return;
    auto weak = weakAs<HistoryViewController>();
    // The last argument, the error completion, is left empty: a post that fails logs neither the
    // Done event nor the rewards action.
    _sharing->sharePeriodStatsOnFacebookFromViewControllerCompletionError(
        stats, sharedAs<ui::ViewController>(),
        [weak, what] {
            if (auto self = weak.lock()) {
                self->logEvent(core::format("Share.%@.Facebook.Done", what));
                self->logRewardsAction();
            }
        },
        nullptr);
}

void HistoryViewController::shareOnTwitter(const std::shared_ptr<PeriodStatistics>& stats) {
    const std::string what = _analyticsWhat;
    logEvent(core::format("Share.%@.Twitter.Openend", what));
    if (!_sharing) return;
    auto weak = weakAs<HistoryViewController>();
    _sharing->sharePeriodStatsOnTwitterFromViewControllerCompletionError(
        stats, sharedAs<ui::ViewController>(),
        [weak, what] {
            // The screen may be gone by the time the post is published; then nothing is logged.
            if (auto self = weak.lock()) {
                self->logEvent(core::format("Share.%@.Twitter.Done", what));
                self->logRewardsAction();
            }
        },
        nullptr);
}

void HistoryViewController::shareByMail(const std::shared_ptr<PeriodStatistics>& stats) {
    logEvent(core::format("Share.%@.Mail.Openend", _analyticsWhat));
    // For a mail the action is logged as soon as the icon is chosen, whereas the two posts log it
    // in their completion.
    logRewardsAction();
    if (!_sharing) return;
    const UserEntity user = currentUser();
    // Stays as constructed when there is no store or no user; the mail is then composed with this
    // empty plan. The user is tested before the level is read from it.
    TrainingsPlanEntity plan;
    if (auto database = _databaseProvider ? _databaseProvider() : nullptr; database && user)
        plan = database->trainingsPlanForLevel(user.trainingsPlanLevel());
    const auto mail = _sharing->composeSharePeriodStatsEmailForUserAndTrainingPlan(stats, user, plan);
    _sharing->showSendMailDialogWithRecipientSubjectBodyViewController(std::nullopt, mail.subject, mail.body,
                                                                       sharedAs<ui::ViewController>());
}

void HistoryViewController::mailComposeControllerDidFinishWithResultError(
    const std::shared_ptr<ui::ViewController>& controller, int result, const core::Error*) {
    auto weak = weakAs<HistoryViewController>();
    // Handed to the dismissal as its completion, so the event waits until the composer has gone.
    // The weak reference covers a screen that does not last that long, and any result but a sent
    // mail logs nothing.
    auto done = [weak, result] {
        auto self = weak.lock();
        if (self && result == kMailComposeResultSent)
            self->logEvent(core::format("Share.%@.Mail.Done", self->_analyticsWhat));
    };
    // Without a composer to dismiss, the screen's own dismissal takes the same block, so a sent
    // mail is counted either way.
    if (controller)
        controller->dismissViewControllerAnimated(true, done);
    else
        dismissViewControllerAnimated(true, done);
}
