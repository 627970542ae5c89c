#pragma once
#include "core/Date.h"

#include <memory>
#include <optional>
#include <vector>

// What the store keeps of one finished set. The live set of a workout provides it.
class LoggableSet {
public:
    virtual ~LoggableSet() = default;
    // Target repetitions; 0 in free training.
    virtual int repetitions() const = 0;
    virtual int actualRepetitions() const = 0;
    // Planned pause after the set and the pause taken, seconds.
    virtual int pauseSeconds() const = 0;
    virtual int actualPauseSeconds() const = 0;
    // Seconds.
    virtual double duration() const = 0;
    virtual bool failed() const = 0;
};

// What the store keeps of one finished workout. The live workout provides it.
class LoggableWorkout {
public:
    virtual ~LoggableWorkout() = default;
    // 1 pull-ups, 2 push-ups, 3 sit-ups, 4 squats.
    virtual int type() const = 0;
    virtual std::optional<core::Date> startDate() const = 0;
    virtual int totalRepetitions() const = 0;
    // Exercise and pause time, seconds.
    virtual double totalDuration() const = 0;
    virtual double totalPause() const = 0;
    virtual bool failed() const = 0;
    // Kilocalories for a body weight in kg.
    virtual int totalWorkoutAndPauseCaloriesForWeight(float weightInKg) const = 0;
    // The sets in the order trained.
    virtual std::vector<std::shared_ptr<const LoggableSet>> loggableSets() const = 0;
};

// The exercise of this build: sit-ups.
inline constexpr int kRizareDefaultWorkoutType = 3;
