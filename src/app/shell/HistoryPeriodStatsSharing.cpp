/*
 * Hands the History screen's sharing over to the social library and the mail composer. The two
 * posts pass straight through with their callbacks. A mail takes two calls, one that composes
 * subject and body and one that shows them; nothing is kept in between, so the caller carries the
 * text across.
 */
#include "app/shell/HistoryPeriodStatsSharing.h"

#include "app/database/PeriodStatistics.h"
#include "app/database/TrainingsPlanEntity.h"
#include "app/database/UserEntity.h"
#include "app/social/RizareSocial.h"
#include "common/ConfiguredServices.h"
#include "frameworks/widgets/Mail/ZVMailComposer.h"
#include "sdk/MailComposeViewController.h"
#include "ui/ViewController.h"

void HistoryPeriodStatsSharing::sharePeriodStatsOnFacebookFromViewControllerCompletionError(
    const std::shared_ptr<PeriodStatistics>& stats, const std::shared_ptr<ui::ViewController>& presenter,
    Completion completion, Completion error) {
    RizareSocial::sharePeriodStatsOnFacebookFromViewControllerCompletionError(
        stats, presenter, std::move(completion), std::move(error));
}

void HistoryPeriodStatsSharing::sharePeriodStatsOnTwitterFromViewControllerCompletionError(
    const std::shared_ptr<PeriodStatistics>& stats, const std::shared_ptr<ui::ViewController>& presenter,
    Completion completion, Completion error) {
    RizareSocial::sharePeriodStatsOnTwitterFromViewControllerCompletionError(
        stats, presenter, std::move(completion), std::move(error));
}

PeriodStatsSharing::Email HistoryPeriodStatsSharing::composeSharePeriodStatsEmailForUserAndTrainingPlan(
    const std::shared_ptr<PeriodStatistics>& stats, const UserEntity& user, const TrainingsPlanEntity& plan) {
    // The composing call takes a reference, so missing statistics must be stopped before the
    // pointer is followed.
    if (!stats) return {};
    // Inside this class the plain name Email means the type of PeriodStatsSharing; the leading ::
    // reaches the social library's own, whose two fields are then copied over.
    const ::Email mail = RizareSocial::composeSharePeriodStatsEmailForUserAndTrainingPlan(*stats, user, plan);
    return {mail.subject, mail.body};
}

void HistoryPeriodStatsSharing::showSendMailDialogWithRecipientSubjectBodyViewController(
    const std::optional<std::string>& recipient, const std::string& subject, const std::string& body,
    const std::shared_ptr<ui::ViewController>& presenter) {
    // Without a configured mail service no composer opens, so the presenter hears no end of one
    // either.
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::Mail)) return;
    // The cast gives null for a presenter that is not a mail delegate, so it must implement that
    // interface to hear how the mail ended.
    ZVMailComposer::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegate(
        recipient, subject, body, presenter,
        std::dynamic_pointer_cast<sdk::MailComposeViewControllerDelegate>(presenter));
}
