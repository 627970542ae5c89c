#pragma once
#include "core/Date.h"

#include <cstdint>
#include <vector>

// One workout session as the download from the web service delivers it, in the terms the
// store keeps. The sync fills it from the service's session record.
struct DownloadedSession {
    struct Set {
        int repetitions = 0;
        int repetitionsGoal = 0;
        int64_t durationMilliseconds = 0;
    };

    // The service's id; 0 when unknown.
    uint64_t globalSessionId = 0;
    // Milliseconds since 1970 when deleted on the service; 0 when not.
    int64_t deletedOnServerAt = 0;
    // 1 pull-ups, 2 push-ups, 3 sit-ups, 4 squats, 0 anything else.
    int workoutType = 0;
    core::Date startDate;
    int totalRepetitions = 0;
    // Exercise and pause time, seconds.
    double totalDuration = 0;
    double totalPause = 0;
    int kCal = 0;
    std::vector<Set> sets;
    // The plan level and day trained; 0 when none.
    int trainingPlanLevel = 0;
    int trainingPlanDay = 0;
};
