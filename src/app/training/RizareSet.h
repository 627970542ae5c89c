#pragma once
#include "app/database/LoggableWorkout.h"
#include "core/Date.h"

#include <memory>
#include <optional>

namespace core {
class Timer;
}
class RizareWorkout;

// Posted with the set as object and no user information, synchronously on the main thread.
inline constexpr char RizareSetDidStartNotification[] = "RizareSetDidStartNotification";
inline constexpr char RizareSetDidCompleteNotification[] = "RizareSetDidCompleteNotification";
inline constexpr char RizareSetDidTimeoutNotification[] = "RizareSetDidTimeoutNotification";
inline constexpr char RizareSetPauseDidStartNotification[] = "RizareSetPauseDidStartNotification";
inline constexpr char RizareSetPauseDidChangeNotification[] = "RizareSetPauseDidChangeNotification";
inline constexpr char RizareSetPauseDidElapseNotification[] = "RizareSetPauseDidElapseNotification";

// Distance to the personal record from which the set speaks near-record phrases and the
// workout screen shows the record count-down.
inline constexpr int RECORD_COUNTDOWN_THRESHOLD = 20;

// One set of the live workout: a target and a planned pause, the repetitions counted, and
// three timers on the main run loop (a 7 s timeout for free training, the planned pause, and
// a 1 s tick that measures the pause taken). Every change of state is announced as a set
// notification, to which the workout and the workout screen react. Main thread only.
class RizareSet : public LoggableSet, public std::enable_shared_from_this<RizareSet> {
public:
    // A set of the workout with every field at 0, NO or empty. The workout does not take
    // the set until it is added (RizareWorkout::addSet).
    static std::shared_ptr<RizareSet> create(const std::shared_ptr<RizareWorkout>& workout);
    // Target 0 (no target), no pause, no auto stop.
    static std::shared_ptr<RizareSet>
    freeTrainingSetForWorkout(const std::shared_ptr<RizareWorkout>& workout);
    // That target and pause, auto stop on.
    static std::shared_ptr<RizareSet>
    setForWorkoutWithRepetitionsAndPause(const std::shared_ptr<RizareWorkout>& workout, int repetitions,
                                         int pauseSeconds);

    ~RizareSet() override;
    RizareSet(const RizareSet&) = delete;
    RizareSet& operator=(const RizareSet&) = delete;

    std::shared_ptr<RizareWorkout> workout() const { return _workout.lock(); }
    int previousPersonalRecord() const { return _previousPersonalRecord; }
    int repetitions() const override { return _repetitions; }
    void setRepetitions(int repetitions) { _repetitions = repetitions; }
    int actualRepetitions() const override { return _actualRepetitions; }
    // Seconds since 2001-01-01 of the first and last counted repetition; 0 before.
    double firstCountTimestamp() const { return _firstCountTimestamp; }
    double lastCountTimestamp() const { return _lastCountTimestamp; }
    bool autoStop() const { return _autoStop; }
    void setAutoStop(bool autoStop) { _autoStop = autoStop; }
    std::optional<core::Date> pauseStartDate() const { return _pauseStartDate; }
    int pauseSeconds() const override { return _pauseSeconds; }
    void setPauseSeconds(int pauseSeconds) { _pauseSeconds = pauseSeconds; }
    int actualPauseSeconds() const override { return _actualPauseSeconds; }
    bool completed() const { return _completed; }
    bool failed() const override { return _failed; }

    // Seconds from the first to the last counted repetition.
    double duration() const override { return _lastCountTimestamp - _firstCountTimestamp; }
    // Seconds of pause left; without a planned pause the seconds taken (counting up).
    int pauseCountdown() const;
    bool isFreeTrainingSet() const { return _repetitions == 0; }
    bool isPausing() const { return _pauseDurationTimer != nullptr; }
    bool isActive() const { return _active; }
    bool isLastSet() const;

    // Makes this the set being trained.
    void aim();
    void countRepetition();
    // Ends the set without a notification.
    void stop();
    void cancelPause();

    void startTimeoutTimer();
    void cancelTimeoutTimer();
    void startPauseTimer();
    void cancelPauseTimer();
    void startPauseDurationTimer();
    void cancelPauseDurationTimer();
    // Receives the firing of each of the three timers.
    void tick(core::Timer& timer);

    void sayNumberOfRizares();
    void sayProgress();
    void sayPause();

private:
    explicit RizareSet(const std::shared_ptr<RizareWorkout>& workout);
    std::shared_ptr<core::Timer> scheduleTimer(double interval, bool repeats);
    void post(const char* name);

    std::weak_ptr<RizareWorkout> _workout;
    int _previousPersonalRecord = 0;
    int _repetitions = 0;
    int _actualRepetitions = 0;
    double _firstCountTimestamp = 0;
    double _lastCountTimestamp = 0;
    bool _autoStop = false;
    std::optional<core::Date> _pauseStartDate;
    int _pauseSeconds = 0;
    int _actualPauseSeconds = 0;
    std::shared_ptr<core::Timer> _timeoutTimer;
    std::shared_ptr<core::Timer> _pauseTimer;
    std::shared_ptr<core::Timer> _pauseDurationTimer;
    bool _active = false;
    bool _completed = false;
    bool _failed = false;
};
