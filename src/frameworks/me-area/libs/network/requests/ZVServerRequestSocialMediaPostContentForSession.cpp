/*
 * Translates a fitness event into the post key and parameters that the base request sends. The
 * public constructor converts the event once and delegates to the private one, which splits the
 * resulting pair into the base class's two arguments. The conversion tests the event's dynamic
 * type, one kind after another, and fills in the fields of the first that matches.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSocialMediaPostContentForSession.h"

#include "frameworks/me-area/libs/network/records/ZVNetworkBadgeAward.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkFitnessStatistic.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkLevelInfo.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkRecordSet.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSessionCompleted.h"

#include "core/Log.h"

namespace {

// Seconds to milliseconds, in 64 bits: a 32-bit product would wrap after 49 days.
core::Value milliseconds(uint32_t seconds) {
    // The cast has to come before the multiplication: 5,000,000 seconds give 5,000,000,000, more
    // than 32 bits can hold.
    return core::Value(static_cast<int64_t>(seconds) * 1000);
}

// A text parameter with no value leaves its key out.
void setText(core::Dictionary& parameters, const char* key, const std::optional<std::string>& text) {
    if (text && !text->empty()) parameters[key] = *text;
}

} // namespace

// Delegating lets key and parameters come from a single conversion; calling it separately for each
// base argument would do the work twice.
ZVServerRequestSocialMediaPostContentForSession::ZVServerRequestSocialMediaPostContentForSession(
    int32_t socialCommunityType, const std::optional<std::string>& userMessage,
    const std::shared_ptr<const ZVNetworkFitnessEvent>& fitnessEvent)
    : ZVServerRequestSocialMediaPostContentForSession(
          socialCommunityType, userMessage, postKeyAndParametersForFitnessEvent(fitnessEvent.get())) {}

// Moving post.second leaves post.first untouched, so the order in which the two arguments are
// evaluated does not matter.
ZVServerRequestSocialMediaPostContentForSession::ZVServerRequestSocialMediaPostContentForSession(
    int32_t socialCommunityType, const std::optional<std::string>& userMessage,
    std::pair<std::string, core::Dictionary> post)
    : ZVServerRequestSocialMediaPostContentBase(socialCommunityType, userMessage, post.first,
                                                std::move(post.second)) {}

// A null event is allowed: dynamic_cast of a null pointer gives null, so no branch is taken and
// the empty key is returned. The first match wins, so a type derived from one tested here would
// have to be tested before it.
std::pair<std::string, core::Dictionary>
ZVServerRequestSocialMediaPostContentForSession::postKeyAndParametersForFitnessEvent(
    const ZVNetworkFitnessEvent* event) {
    core::Dictionary p;
    if (auto* e = dynamic_cast<const ZVNetworkLevelInfo*>(event)) {
        // The keys are what the service receives and are spelled a little differently from the
        // accessors, "trainingDay" against trainingsDay(), so renaming one must not change the
        // other.
        p["trainingDay"] = e->trainingsDay();
        p["trainingDaysTotal"] = e->trainingsDaysTotal();
        p["level"] = e->level();
        p["sportTypeId"] = e->sportTypeId();
        p["goal"] = e->goal();
        p["repetitions"] = e->repetitions();
        p["repetitionsToGo"] = e->repetitionsToGo();
        p["duration"] = milliseconds(e->duration());
        p["record"] = e->record();
        return {"Fitness.levelInfo", std::move(p)};
    }
    if (auto* e = dynamic_cast<const ZVNetworkSessionCompleted*>(event)) {
        p["sportTypeId"] = e->sportTypeId();
        p["repetitions"] = e->repetitions();
        p["duration"] = milliseconds(e->duration());
        return {"Fitness.sessionCompleted", std::move(p)};
    }
    if (auto* e = dynamic_cast<const ZVNetworkRecordSet*>(event)) {
        p["sportTypeId"] = e->sportTypeId();
        p["record"] = e->record();
        p["duration"] = milliseconds(e->duration());
        return {"Fitness.recordSet", std::move(p)};
    }
    // The one kind that sends no numbers; each text that is missing or empty leaves its key out,
    // so the parameters may be empty while the post key is still set.
    if (auto* e = dynamic_cast<const ZVNetworkBadgeAward*>(event)) {
        setText(p, "badgeName", e->badgeName());
        setText(p, "pictureBaseUrl", e->pictureBaseUrl());
        setText(p, "contentName", e->contentName());
        return {"Fitness.badgeAwarded", std::move(p)};
    }
    if (auto* e = dynamic_cast<const ZVNetworkFitnessStatistic*>(event)) {
        // These values are common to all statistics; the switch then adds the one that names the
        // level, month or year.
        p["sportTypeId"] = e->sportTypeId();
        p["repetitions"] = e->repetitions();
        p["repetitionsPerDay"] = e->repetitionsPerDay();
        p["duration"] = milliseconds(e->duration());
        p["record"] = e->record();
        std::string postKey;
        switch (e->fitnessType()) {
        case ZVNetworkFitnessStatistic::ByLevel:
            p["level"] = e->level();
            postKey = "Fitness.statisticsByLevel";
            break;
        case ZVNetworkFitnessStatistic::ByMonth:
            p["month"] = e->month();
            postKey = "Fitness.statisticsByMonth";
            break;
        case ZVNetworkFitnessStatistic::ByYear:
            p["year"] = e->year();
            postKey = "Fitness.statisticsByYear";
            break;
        // Covers the whole time, so there is no level, month or year to add.
        case ZVNetworkFitnessStatistic::Overall:
            postKey = "Fitness.statisticsOverall";
            break;
        // For a type not listed, the key stays empty and the common parameters set above are still
        // returned.
        default:
            core::logWarning("", "Unsuppported fitness statistics type %d", e->fitnessType());
            break;
        }
        return {postKey, std::move(p)};
    }
    // Reached by a null event and by a kind not tested above; p is still empty here.
    return {"", std::move(p)};
}
