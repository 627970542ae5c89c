#pragma once
#include "app/social/Email.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Image;
class ViewController;
} // namespace ui
class LevelProgress;
class PeriodStatistics;
class RizareWorkout;
class TrainingsPlanEntity;
class UserEntity;
class ZVNetworkFitnessEvent;
class ZVNetworkFitnessStatistic;
class ZVNetworkLevelInfo;
class ZVNetworkRecordSet;
class ZVNetworkSessionCompleted;
class ZVSAccount;

// The application's sharing front end (class operations only): turns a finished workout, a new
// personal record, the progress in the level or a period of the history into a social post or
// a share mail, and invites friends by mail or on the social network.
//
// A post describes its result as a fitness event; the web service answers with the post's
// content, which is then published through the social library. Callbacks take no arguments
// and run on the main queue: the completion once the post is published, else the error
// callback when one is given. A post asked for while the content of an earlier one to the same
// network is still on its way (its share button pressed again) does nothing at all, callbacks
// included: the earlier one reports. Call on the main thread.
class RizareSocial {
public:
    using Callback = std::function<void()>;

    // ---- posts ----
    static void shareWorkoutOnFacebookFromViewControllerCompletionError(
        const std::shared_ptr<RizareWorkout>& workout,
        const std::shared_ptr<ui::ViewController>& viewController, Callback completion, Callback error);
    static void sharePersonalRecordOnFacebookFromViewControllerCompletionError(
        const std::shared_ptr<RizareWorkout>& workout,
        const std::shared_ptr<ui::ViewController>& viewController, Callback completion, Callback error);
    static void shareLevelProgressOnFacebookFromViewControllerCompletionError(
        const LevelProgress& progress, const std::shared_ptr<ui::ViewController>& viewController,
        Callback completion, Callback error);
    // With the period's chart (400 x 300 points) as the post's picture.
    static void sharePeriodStatsOnFacebookFromViewControllerCompletionError(
        const std::shared_ptr<PeriodStatistics>& stats,
        const std::shared_ptr<ui::ViewController>& viewController, Callback completion, Callback error);
    static void shareWorkoutOnTwitterFromViewControllerCompletionError(
        const std::shared_ptr<RizareWorkout>& workout,
        const std::shared_ptr<ui::ViewController>& viewController, Callback completion, Callback error);
    static void sharePersonalRecordOnTwitterFromViewControllerCompletionError(
        const std::shared_ptr<RizareWorkout>& workout,
        const std::shared_ptr<ui::ViewController>& viewController, Callback completion, Callback error);
    static void shareLevelProgressOnTwitterFromViewControllerCompletionError(
        const LevelProgress& progress, const std::shared_ptr<ui::ViewController>& viewController,
        Callback completion, Callback error);
    static void sharePeriodStatsOnTwitterFromViewControllerCompletionError(
        const std::shared_ptr<PeriodStatistics>& stats,
        const std::shared_ptr<ui::ViewController>& viewController, Callback completion, Callback error);

    // ---- mails (translated formats whose placeholders do not fit fall back to English) ----
    static Email composeShareWorkoutEmail(const RizareWorkout& workout);
    static Email composeSharePersonalRecordEmail(const RizareWorkout& workout);
    static Email composeShareLevelProgressEmail(const LevelProgress& progress);
    // The user and the plan are not used.
    static Email composeSharePeriodStatsEmailForUserAndTrainingPlan(const PeriodStatistics& stats,
                                                                    const UserEntity& user,
                                                                    const TrainingsPlanEntity& plan);

    // ---- invitations (the completions are not called) ----
    // The invitation mail, without a recipient; the screen hears of the composer's end when it
    // is a mail-composer delegate.
    static void
    inviteFriendsFromViewControllerCompletion(const std::shared_ptr<ui::ViewController>& viewController,
                                              Callback completion);
    static void
    inviteFriendFromViewControllerCompletion(const std::optional<std::string>& recipient,
                                             const std::shared_ptr<ui::ViewController>& viewController,
                                             Callback completion);
    // Logs in to the social network when needed, then offers the friend invitation.
    static void inviteFacebookFriendsFromViewControllerCompletion(
        const std::shared_ptr<ui::ViewController>& viewController, Callback completion);

    // ---- the events and the publishing steps ----
    static std::shared_ptr<ZVNetworkSessionCompleted> sessionCompletedEvent(const RizareWorkout& workout);
    static std::shared_ptr<ZVNetworkRecordSet> recordEvent(const RizareWorkout& workout);
    static std::shared_ptr<ZVNetworkLevelInfo> currentLevelInfo(const LevelProgress& progress);
    static std::shared_ptr<ZVNetworkFitnessStatistic> fitnessStats(const PeriodStatistics& stats);
    // No image list: the application icon shows in the compose sheet but is not posted.
    static void shareEventOnFacebookImagesFromViewControllerCompletionError(
        const std::shared_ptr<const ZVNetworkFitnessEvent>& event,
        const std::optional<std::vector<std::shared_ptr<ui::Image>>>& images,
        const std::shared_ptr<ui::ViewController>& viewController, Callback completion, Callback error);
    static void shareEventOnTwitterFromViewControllerCompletionError(
        const std::shared_ptr<const ZVNetworkFitnessEvent>& event,
        const std::shared_ptr<ui::ViewController>& viewController, Callback completion, Callback error);
    static void _inviteFacebookFriendsFromViewControllerFacebookAccountCompletion(
        const std::shared_ptr<ui::ViewController>& viewController, const std::shared_ptr<ZVSAccount>& account,
        Callback completion);
};
