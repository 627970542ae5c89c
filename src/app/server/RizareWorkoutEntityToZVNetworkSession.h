#pragma once
#include "app/database/RizareWorkoutEntity.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"

// A stored workout as the web service takes it: a session entered by hand whose extended data
// carries the sets ("fitness") and, for a plan day, the plan's level, day and key. The pause
// is counted into the duration; the session itself has none.
class RizareWorkoutEntityToZVNetworkSession : public ZVNetworkSession {
public:
    explicit RizareWorkoutEntityToZVNetworkSession(const RizareWorkoutEntity& workout);

    const RizareWorkoutEntity& workout() const { return _workout; }

    // The service's sport type of a workout type; 0 for a type it has none for.
    static int32_t sportTypeForWorkoutType(int workoutType);
    // The "fitness" object and the plan keys.
    static core::Dictionary extendedDataForWorkout(const RizareWorkoutEntity& workout);

private:
    RizareWorkoutEntity _workout;
};
