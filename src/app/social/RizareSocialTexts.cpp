// The fitness events that describe a shared result to the web service, and the share and
// invitation mails.
#include "app/social/RizareSocial.h"

#include "app/base/ExerciseTexts.h"
#include "app/database/PeriodStatistics.h"
#include "app/history/ChartUtils.h"
#include "app/training/LevelProgress.h"
#include "app/training/RizareWorkout.h"
#include "common/DateUtils.h"
#include "common/FitnessApps.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkFitnessStatistic.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkLevelInfo.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkRecordSet.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSessionCompleted.h"

#include <algorithm>
#include <cmath>

namespace {

// Seconds as the events carry them: whole seconds, cut off, never below 0.
uint32_t wholeSeconds(double seconds) {
    // The cap is the largest uint32_t; converting a larger double would be undefined behaviour.
    // The comparison is false for NaN, which therefore gives 0 as well. 59.9 becomes 59.
    return seconds > 0 ? static_cast<uint32_t>(std::min(seconds, 4294967295.0)) : 0;
}

// A plain cast would wrap a negative count: -1 would be sent as 4294967295. Here it becomes 0.
uint32_t unsignedCount(int32_t value) {
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}

std::shared_ptr<ZVLocalization> strings() {
    return ZVLocalization::sharedLocalization();
}

std::string subject() {
    return localized("I use the Zelvor Fitness App Collection: get fit with your iOS or Android device too!",
                     "Sharing email subject");
}

// The paid edition's download link for the campaign.
std::string downloadLink(const char* campaign) {
    return FitnessApps::downloadUrlCampaign(true, std::string(campaign));
}

} // namespace

// ---- events ----

std::shared_ptr<ZVNetworkSessionCompleted> RizareSocial::sessionCompletedEvent(const RizareWorkout& workout) {
    auto event = std::make_shared<ZVNetworkSessionCompleted>();
    event->setSportTypeId(unsignedCount(workout.sportType()));
    event->setRepetitions(unsignedCount(workout.totalRepetitions()));
    event->setDuration(wholeSeconds(workout.totalDurationIncludingPause()));
    return event;
}

// Same shape as the completed session, but the figure is the workout's maximum, not its total. The
// duration is still that of the whole workout, pauses included.
std::shared_ptr<ZVNetworkRecordSet> RizareSocial::recordEvent(const RizareWorkout& workout) {
    auto event = std::make_shared<ZVNetworkRecordSet>();
    event->setSportTypeId(unsignedCount(workout.sportType()));
    event->setRecord(unsignedCount(workout.maximumRepetions()));
    event->setDuration(wholeSeconds(workout.totalDurationIncludingPause()));
    return event;
}

std::shared_ptr<ZVNetworkLevelInfo> RizareSocial::currentLevelInfo(const LevelProgress& progress) {
    auto event = std::make_shared<ZVNetworkLevelInfo>();
    event->setTrainingsDay(unsignedCount(progress.trainingsDay()));
    event->setTrainingsDaysTotal(unsignedCount(progress.trainingsDaysTotal()));
    event->setLevel(progress.level());
    // LevelProgress holds no sport type, so the one of the default workout type is taken.
    event->setSportTypeId(
        unsignedCount(RizareWorkout::sportTypeForWorkoutType(RizareWorkout::defaultWorkoutType())));
    event->setGoal(unsignedCount(progress.goal()));
    event->setRepetitions(unsignedCount(progress.repetitionsCompleted()));
    // The figure is a plain difference in LevelProgress and may be negative when more was done
    // than the plan holds; it is then sent as 0.
    event->setRepetitionsToGo(unsignedCount(progress.repetitionsToGo()));
    event->setDuration(unsignedCount(progress.totalDuration()));
    event->setRecord(unsignedCount(progress.record()));
    return event;
}

std::shared_ptr<ZVNetworkFitnessStatistic> RizareSocial::fitnessStats(const PeriodStatistics& stats) {
    auto event = std::make_shared<ZVNetworkFitnessStatistic>();
    event->setSportTypeId(unsignedCount(RizareWorkout::sportTypeForWorkoutType(stats.workoutType())));
    // Month and year both come from the end of the period, so a span from 28 December to 3 January
    // is reported under January of the new year.
    event->setMonth(unsignedCount(DateUtils::month(stats.toDate())));
    event->setYear(unsignedCount(DateUtils::year(stats.toDate())));
    event->setRepetitions(unsignedCount(stats.exerciseTotalCount()));
    const int32_t days = stats.exerciseDays();
    // Integer division drops the rest: 100 repetitions on 3 days give 33. The test on days also
    // keeps a period without training from dividing by zero.
    event->setRepetitionsPerDay(days >= 1 ? unsignedCount(stats.exerciseTotalCount() / days) : 0);
    event->setRecord(unsignedCount(stats.recordInPeriod()));
    event->setDuration(wholeSeconds(stats.exerciseTotalDuration()));
    // Set for level statistics only; for the other types the field keeps the value the event was
    // created with.
    if (stats.statsType() == PeriodStatisticsType::Level) event->setLevel(unsignedCount(stats.level()));
    // The number sent is one above the enum's value, so 0 goes out as 1. Reordering the enum would
    // change what the web service receives.
    event->setFitnessType(static_cast<int32_t>(stats.statsType()) + 1);
    return event;
}

// ---- share mails ----

Email RizareSocial::composeShareWorkoutEmail(const RizareWorkout& workout) {
    // The English text is also the key by which the translation is looked up, so changing a word
    // here, even a space, detaches the existing translations. The arguments must follow the
    // placeholders in order and kind: %d takes a number, %@ a text.
    const std::string body = strings()->localizedFormatWithKeyComment(
        "I just did a Zelvor training: %d %@ in total! Get the <a href='%@'>%@ app</a> for Android and iOS "
        "now!",
        "'share workout' email body", workout.totalRepetitions(), LocalizedExercisePlural(),
        downloadLink("email_share_workout"), FitnessApps::displayName());
    return {subject(), body};
}

Email RizareSocial::composeSharePersonalRecordEmail(const RizareWorkout& workout) {
    const std::string body = strings()->localizedFormatWithKeyComment(
        "I've just set a Zelvor %@ record: %d %@! Get the <a href='%@'>%@ app</a> for Android and iOS and "
        "break "
        "my record!",
        "'share personal record' email body", LocalizedExerciseSingular(), workout.maximumRepetions(),
        LocalizedExercisePlural(), downloadLink("email_share_record"), FitnessApps::displayName());
    return {subject(), body};
}

Email RizareSocial::composeShareLevelProgressEmail(const LevelProgress& progress) {
    // The application's name is passed twice because the text uses it twice, once for the plan and
    // once for the link. The level is unsigned and is cast to match its %d.
    const std::string body = strings()->localizedFormatWithKeyComment(
        "I have completed day %d of %d in level %d of Zelvor %@ app. My goal: %d %@.\n\nGet the <a "
        "href='%@'>%@ app</a> for Android and iOS and start a training plan!",
        "'share level' email body", progress.trainingsDay(), progress.trainingsDaysTotal(),
        static_cast<int>(progress.level()), FitnessApps::displayName(), progress.goal(),
        LocalizedExercisePlural(), downloadLink("email_share_progress"), FitnessApps::displayName());
    return {subject(), body};
}

Email RizareSocial::composeSharePeriodStatsEmailForUserAndTrainingPlan(const PeriodStatistics& stats,
                                                                       const UserEntity&,
                                                                       const TrainingsPlanEntity&) {
    // Stays empty for any type without a chart mode below, and that selects the text without a
    // period.
    std::optional<std::string> caption;
    switch (stats.statsType()) {
    case PeriodStatisticsType::Level:
        caption = ChartUtils::formatDateRangeMode(&stats, kChartModeLevel);
        break;
    case PeriodStatisticsType::Month:
        caption = ChartUtils::formatDateRangeMode(&stats, kChartModeMonth);
        break;
    case PeriodStatisticsType::Year:
        caption = ChartUtils::formatDateRangeMode(&stats, kChartModeYear);
        break;
    default:
        break;
    }
    // Cut toward zero, as the integer division in fitnessStats does, so 12.8 is shown as 12.
    const int average = static_cast<int>(std::trunc(stats.averageExercisesPerExerciseDay()));
    const std::string link = downloadLink("email_share_stats");
    std::string body;
    // Two complete texts instead of one with an optional piece, so that each can be translated as
    // a whole. They differ only in the "for %@" part and its caption argument; a change to the
    // other figures has to be made in both.
    if (caption)
        body = strings()->localizedFormatWithKeyComment(
            "My %@ statistics for %@: %@ %d / %@ per day: %d / personal record: %d\n\nGet the <a "
            "href='%@'>%@ "
            "app</a> for Android and iOS",
            "'share stats' email body", LocalizedExerciseSingular(), *caption, LocalizedExercisePlural(),
            stats.exerciseTotalCount(), LocalizedExercisePlural(), average, stats.recordInPeriod(), link,
            FitnessApps::displayName());
    else
        body = strings()->localizedFormatWithKeyComment(
            "My %@ statistics: %@ %d / %@ per day: %d / personal record: %d\n\nGet the <a href='%@'>%@ "
            "app</a> for "
            "Android and iOS",
            "'share stats' email body", LocalizedExerciseSingular(), LocalizedExercisePlural(),
            stats.exerciseTotalCount(), LocalizedExercisePlural(), average, stats.recordInPeriod(), link,
            FitnessApps::displayName());
    return {subject(), body};
}
