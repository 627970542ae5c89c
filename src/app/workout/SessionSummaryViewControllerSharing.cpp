// The summary's three share buttons: the workout, or the new personal record, on the social
// network, on the microblog and by mail, with their analytics events and rewards actions.
#include "app/workout/SessionSummaryViewController.h"

#include "app/social/RizareSocial.h"
#include "app/training/RizareWorkout.h"
#include "common/ConfiguredServices.h"
#include "frameworks/widgets/Mail/ZVMailComposer.h"
#include "sdk/Analytics.h"
#include "sdk/RewardsService.h"
#include "ui/Button.h"

namespace {

void logEvent(const std::string& name) {
    sdk::Analytics::shared().logEvent(name);
}

} // namespace

// Shares the record or the workout, depending on the state settled by setSession. The opened event
// and the rewards action are logged once the share call has returned, without waiting for its
// completion; only the done event and the selected button depend on that.
void SessionSummaryViewController::shareOnFacebook(const std::shared_ptr<ui::Object>&) {
    if (!_session) return;
    const bool record = _isNewRecord;
    // Copied into the callback, so the done event names the same kind as the opened event even if
    // another session is set in between.
    const std::string what = record ? "Record" : "Workout";
    // The callback holds the screen weakly. If the screen is gone by the time sharing completes,
    // neither the button nor the done event is touched.
    auto weak = weakAs<SessionSummaryViewController>();
    auto done = [weak, what] {
        auto self = weak.lock();
        if (!self) return;
        if (self->_facebookButton) self->_facebookButton->setSelected(true);
        logEvent("Share." + what + ".Facebook.Done");
    };
    auto presenter = sharedAs<ui::ViewController>();
    if (record)
        RizareSocial::sharePersonalRecordOnFacebookFromViewControllerCompletionError(_session, presenter,
                                                                                     done, nullptr);
    else
        RizareSocial::shareWorkoutOnFacebookFromViewControllerCompletionError(_session, presenter, done,
                                                                              nullptr);
    // Gives "Share.Record.Facebook.Opened" for a new record and "Share.Workout.Facebook.Opened"
    // otherwise.
    logEvent("Share." + what + ".Facebook.Opened");
    sdk::RewardsService::shared().logAction(record ? "share_record" : "share_session");
}

// Follows the same steps as shareOnFacebook with its own button and event names, so a change to
// the flow of one usually belongs in the other too. The rewards action is the same for both.
void SessionSummaryViewController::shareOnTwitter(const std::shared_ptr<ui::Object>&) {
    if (!_session) return;
    const bool record = _isNewRecord;
    const std::string what = record ? "Record" : "Workout";
    auto weak = weakAs<SessionSummaryViewController>();
    auto done = [weak, what] {
        auto self = weak.lock();
        if (!self) return;
        if (self->_twitterButton) self->_twitterButton->setSelected(true);
        logEvent("Share." + what + ".Twitter.Done");
    };
    auto presenter = sharedAs<ui::ViewController>();
    if (record)
        RizareSocial::sharePersonalRecordOnTwitterFromViewControllerCompletionError(_session, presenter, done,
                                                                                    nullptr);
    else
        RizareSocial::shareWorkoutOnTwitterFromViewControllerCompletionError(_session, presenter, done,
                                                                             nullptr);
    logEvent("Share." + what + ".Twitter.Opened");
    sdk::RewardsService::shared().logAction(record ? "share_record" : "share_session");
}

void SessionSummaryViewController::shareEmail(const std::shared_ptr<ui::Object>&) {
    if (!_session) return;
    // Leaves before a mail is composed, so an attempt without a configured mail service logs no
    // opened event and no rewards action.
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::Mail)) return;
    const bool record = _isNewRecord;
    const Email mail = record ? RizareSocial::composeSharePersonalRecordEmail(*_session)
                              : RizareSocial::composeShareWorkoutEmail(*_session);
    // No recipient is filled in. This object is passed as the delegate, so the outcome arrives in
    // mailComposeControllerDidFinishWithResultError; the cast yields a pointer to the delegate
    // base that shares ownership with the controller.
    ZVMailComposer::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegate(
        std::nullopt, mail.subject, mail.body, sharedAs<ui::ViewController>(),
        std::dynamic_pointer_cast<sdk::MailComposeViewControllerDelegate>(shared_from_this()));
    logEvent(std::string("Share.") + (record ? "Record" : "Workout") + ".Mail.Opened");
    sdk::RewardsService::shared().logAction(record ? "share_record" : "share_session");
}

// Ends the flow begun by shareEmail. The kind is read from the current state here, not captured as
// in the other two shares, so it matches the opened event as long as no other session was set
// meanwhile.
void SessionSummaryViewController::mailComposeControllerDidFinishWithResultError(
    const std::shared_ptr<ui::ViewController>& controller, int result, const core::Error*) {
    const std::string what = _isNewRecord ? "Record" : "Workout";
    // Any other result, such as a cancelled mail, only closes the composer.
    if (result == sdk::MailComposeResultSent) {
        if (_mailButton) _mailButton->setSelected(true);
        logEvent("Share." + what + ".Mail.Done");
    }
    // Without a composer to address, the dismissal goes through this controller.
    if (controller)
        controller->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}
