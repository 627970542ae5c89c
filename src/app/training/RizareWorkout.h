#pragma once
#include "app/database/LoggableWorkout.h"
#include "core/Date.h"
#include "core/NotificationCenter.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RizareSet;

// Posted with the workout as object and no user information, synchronously on the main thread.
inline constexpr char RizareWorkoutDidStartNotification[] = "RizareWorkoutDidStartNotification";
inline constexpr char RizareWorkoutDidChangeNotification[] = "RizareWorkoutDidChangeNotification";
inline constexpr char RizareWorkoutDidFailNotification[] = "RizareWorkoutDidFailNotification";
inline constexpr char RizareWorkoutDidFinishNotification[] = "RizareWorkoutDidFinishNotification";

// The live workout of one training: its sets in order, the set being trained, the user's
// personal record and the start time. Routes each counted repetition to the current set,
// moves from set to set, turns the set notifications of its current set into workout
// notifications, and gives the totals and calories that are stored afterwards. Main thread
// only.
class RizareWorkout : public LoggableWorkout, public std::enable_shared_from_this<RizareWorkout> {
public:
    // Workout types: 1 pull-ups, 2 push-ups, 3 sit-ups, 4 squats.
    static int defaultWorkoutType() { return kRizareDefaultWorkoutType; }
    // The web service's sport type of a workout type (5 for an unknown one).
    static int sportTypeForWorkoutType(int type);

    // An empty workout of that type that follows the notifications of its current set.
    static std::shared_ptr<RizareWorkout> create(int type);
    // Set timeout on and one free-training set.
    static std::shared_ptr<RizareWorkout> freeTrainingWorkoutOfType(int type);

    ~RizareWorkout() override;
    RizareWorkout(const RizareWorkout&) = delete;
    RizareWorkout& operator=(const RizareWorkout&) = delete;

    int type() const override { return _type; }
    // The first counted repetition of the workout; empty before.
    std::optional<core::Date> startDate() const override { return _startDate; }
    const std::vector<std::shared_ptr<RizareSet>>& sets() const { return _sets; }
    // Stays the same set when sets are appended; empty until the first set is selected.
    std::shared_ptr<RizareSet> currentSet() const;
    bool enableSetTimeout() const { return _enableSetTimeout; }
    void setEnableSetTimeout(bool enable) { _enableSetTimeout = enable; }
    int personalRecord() const { return _personalRecord; }
    void setPersonalRecord(int record) { _personalRecord = record; }

    void addSet(std::shared_ptr<RizareSet> set);
    std::shared_ptr<RizareSet> firstSet() const;
    // Selects and aims the next set (the end of each count-down).
    void aim();
    void countRepetition();
    // Ends the current set; posts DidChange and DidFinish (nothing without a current set).
    void stop();
    // False when there is no next set: past the end of a plan, or at the set limit (which
    // stops the workout).
    bool selectNextSet();
    bool isLastSet() const;

    int sportType() const { return sportTypeForWorkoutType(_type); }
    bool isFreeTraining() const;
    int totalRepetitions() const override;
    double totalDuration() const override;
    double totalPause() const override;
    double totalDurationIncludingPause() const { return totalDuration() + totalPause(); }
    int maximumRepetions() const;
    bool failed() const override;
    // The repetitions of every set that has some, as "12 - 15 - 10".
    std::string setsAsString() const;
    int totalWorkoutAndPauseCaloriesForWeight(float weightInKg) const override;
    // The sets as the store keeps them: a plan's every set, free training's sets with
    // repetitions.
    std::vector<std::shared_ptr<const LoggableSet>> loggableSets() const override;

    // A workout trains at most this many sets; selecting one more stops it.
    static constexpr size_t kMaximumNumberOfSets = 10;

private:
    explicit RizareWorkout(int type);
    void initWithType();
    void post(const char* name);
    bool isCurrentSet(const core::Notification& n) const;

    void setDidComplete();
    void setDidTimeout();
    void setPauseDidStart();
    void setPauseDidChange();
    void setPauseDidElapse();

    int _type;
    std::optional<core::Date> _startDate;
    std::vector<std::shared_ptr<RizareSet>> _sets;
    // Position of the current set in _sets: sets are only ever appended, so it stays put.
    std::optional<size_t> _currentIndex;
    bool _enableSetTimeout = false;
    int _personalRecord = 0;
    std::array<core::Observation, 5> _observations;
};
