#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class ViewController;
}

class PeriodStatistics;
class TrainingsPlanEntity;
class UserEntity;

// What the History screen hands a shared period to: the social posts of the period, the mail
// that describes it and the mail composer that sends it. The social library provides them;
// the screen reaches them only through this interface.
class PeriodStatsSharing {
public:
    using Completion = std::function<void()>;

    struct Email {
        std::string subject;
        std::string body; // HTML
    };

    virtual ~PeriodStatsSharing() = default;

    // Posts the period with its chart image; the completion runs once the post is published.
    virtual void sharePeriodStatsOnFacebookFromViewControllerCompletionError(
        const std::shared_ptr<PeriodStatistics>& stats, const std::shared_ptr<ui::ViewController>& presenter,
        Completion completion, Completion error) = 0;
    virtual void sharePeriodStatsOnTwitterFromViewControllerCompletionError(
        const std::shared_ptr<PeriodStatistics>& stats, const std::shared_ptr<ui::ViewController>& presenter,
        Completion completion, Completion error) = 0;
    // The mail describing the period, for the user and the plan of the user's level (either may
    // be empty).
    virtual Email
    composeSharePeriodStatsEmailForUserAndTrainingPlan(const std::shared_ptr<PeriodStatistics>& stats,
                                                       const UserEntity& user,
                                                       const TrainingsPlanEntity& plan) = 0;
    // Presents the platform's mail composer from the presenter, which hears of its end through
    // HistoryViewController::mailComposeControllerDidFinishWithResultError and dismisses it.
    // Nothing happens when the device cannot send mail.
    virtual void showSendMailDialogWithRecipientSubjectBodyViewController(
        const std::optional<std::string>& recipient, const std::string& subject, const std::string& body,
        const std::shared_ptr<ui::ViewController>& presenter) = 0;
};
