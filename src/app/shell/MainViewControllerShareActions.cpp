// The share panel's buttons: the level progress on the social network, on the microblog and by
// mail, with their analytics events and rewards action.
#include "app/shell/MainViewControllerSharePanel.h"

#include "app/shell/RizareAppDelegate.h"
#include "app/social/RizareSocial.h"
#include "app/training/LevelProgress.h"
#include "common/ConfiguredServices.h"
#include "frameworks/widgets/Mail/ZVMailComposer.h"
#include "sdk/Analytics.h"
#include "sdk/RewardsService.h"
#include "ui/Button.h"

namespace {

// Logged by all three share buttons when a share is opened, so it counts attempts; whether the
// user completes the share makes no difference.
constexpr char kRewardsShareAction[] = "share_level_info";
// The platform's mail composer result for a sent mail.
constexpr int kMailComposeResultSent = 2;

// Empty when there is no application delegate or it has no progress to give. The share buttons
// then return before they open or log anything.
std::optional<LevelProgress> levelProgress() {
    auto delegate = app();
    return delegate ? delegate->currentLevelProgres() : std::nullopt;
}

void logEvent(const char* name) {
    sdk::Analytics::shared().logEvent(name);
}

} // namespace

// The share has two ends: the "Opened" event and the rewards action are logged as soon as the call
// returns, while the selected button, the closing of the panel and the "Done" event wait for the
// completion block.
void MainViewControllerSharePanel::shareOnFacebook(const std::shared_ptr<ui::Object>&) {
    auto progress = levelProgress();
    if (!progress) return;
    auto weak = weakAs<MainViewControllerSharePanel>();
    RizareSocial::shareLevelProgressOnFacebookFromViewControllerCompletionError(
        *progress, sharedAs<ui::ViewController>(),
        [weak] {
            // The block holds the controller weakly, so a share that completes after the home has
            // gone changes nothing and logs no "Done".
            auto self = weak.lock();
            if (!self) return;
            if (auto button = self->facebookButton()) button->setSelected(true);
            self->closeSharePanelSoon();
            logEvent("Share.CurrentLevelProgress.Facebook.Done");
        },
        nullptr);
    logEvent("Share.LevelProgress.Facebook.Opened");
    sdk::RewardsService::shared().logAction(kRewardsShareAction);
}

void MainViewControllerSharePanel::shareOnTwitter(const std::shared_ptr<ui::Object>&) {
    auto progress = levelProgress();
    if (!progress) return;
    auto weak = weakAs<MainViewControllerSharePanel>();
    RizareSocial::shareLevelProgressOnTwitterFromViewControllerCompletionError(
        *progress, sharedAs<ui::ViewController>(),
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto button = self->twitterButton()) button->setSelected(true);
            self->closeSharePanelSoon();
            logEvent("Share.LevelProgress.Twitter.Done");
        },
        nullptr);
    logEvent("Share.LevelProgress.Twitter.Opened");
    sdk::RewardsService::shared().logAction(kRewardsShareAction);
}

// Mail takes no completion block. This object is handed over as the composer's delegate instead,
// and the outcome arrives in mailComposeControllerDidFinishWithResultError.
void MainViewControllerSharePanel::shareEmail(const std::shared_ptr<ui::Object>&) {
    auto progress = levelProgress();
    if (!progress) return;
    // Returning here also keeps the "Opened" event and the rewards action from being logged for a
    // mail that was not composed.
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::Mail)) return;
    const Email mail = RizareSocial::composeShareLevelProgressEmail(*progress);
    ZVMailComposer::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegate(
        std::nullopt, mail.subject, mail.body, sharedAs<ui::ViewController>(),
        std::dynamic_pointer_cast<sdk::MailComposeViewControllerDelegate>(shared_from_this()));
    logEvent("Share.LevelProgress.Mail.Opened");
    sdk::RewardsService::shared().logAction(kRewardsShareAction);
}

// The closing work runs as the completion of the dismissal. Every result closes the panel, a
// cancelled mail included, but only a sent one selects the button and logs "Done".
void MainViewControllerSharePanel::mailComposeControllerDidFinishWithResultError(
    const std::shared_ptr<ui::ViewController>& controller, int result, const core::Error*) {
    auto weak = weakAs<MainViewControllerSharePanel>();
    auto done = [weak, result] {
        auto self = weak.lock();
        if (!self) return;
        if (result == kMailComposeResultSent) {
            if (auto button = self->emailButton()) button->setSelected(true);
            logEvent("Share.LevelProgress.Mail.Done");
        }
        self->closeSharePanelSoon();
    };
    // Without a composer to dismiss, this controller is asked to dismiss what it presented, so
    // that the closing work still follows.
    if (controller)
        controller->dismissViewControllerAnimated(true, done);
    else
        dismissViewControllerAnimated(true, done);
}
