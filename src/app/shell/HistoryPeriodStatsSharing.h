#pragma once
#include "app/history/PeriodStatsSharing.h"

// The History screen's sharing: the application's sharing texts posted through the social
// library, and the share mail in the mail composer, whose end the History screen hears as its
// delegate.
class HistoryPeriodStatsSharing : public PeriodStatsSharing {
public:
    void sharePeriodStatsOnFacebookFromViewControllerCompletionError(
        const std::shared_ptr<PeriodStatistics>& stats, const std::shared_ptr<ui::ViewController>& presenter,
        Completion completion, Completion error) override;
    void sharePeriodStatsOnTwitterFromViewControllerCompletionError(
        const std::shared_ptr<PeriodStatistics>& stats, const std::shared_ptr<ui::ViewController>& presenter,
        Completion completion, Completion error) override;
    Email composeSharePeriodStatsEmailForUserAndTrainingPlan(const std::shared_ptr<PeriodStatistics>& stats,
                                                             const UserEntity& user,
                                                             const TrainingsPlanEntity& plan) override;
    void showSendMailDialogWithRecipientSubjectBodyViewController(
        const std::optional<std::string>& recipient, const std::string& subject, const std::string& body,
        const std::shared_ptr<ui::ViewController>& presenter) override;
};
