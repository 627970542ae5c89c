/*
 * Runs one set from its first repetition through the pause after it and announces the steps by
 * notification. Repetitions enter through countRepetition, which starts the set, raises the
 * workout's record, speaks the progress and ends the set at its target. Three timers all report to
 * tick: one ends a free set that has gone quiet, one ends a prescribed pause, and one updates the
 * pause's length each second. An accepted repetition cancels all three. The workout is held
 * weakly; once it is gone the set still counts, but without record or timeout.
 */
#include "app/training/RizareSet.h"

#include "app/training/RizareWorkout.h"
#include "app/voice/RizareVoiceFeedback.h"
#include "core/Clock.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Counts closer together than this are one movement seen twice.
constexpr double kDebounceSeconds = 0.3;
// A free-training set ends this long after its last repetition.
constexpr double kTimeoutSeconds = 7.0;
constexpr double kPauseTickSeconds = 1.0;

void invalidate(std::shared_ptr<core::Timer>& timer) {
    if (!timer) return;
    timer->invalidate();
    timer.reset();
}

} // namespace

RizareSet::RizareSet(const std::shared_ptr<RizareWorkout>& workout)
    : _workout(workout) {}

// A scheduled timer can outlive the set in the run loop, so the timers are stopped here; the
// repeating one would otherwise go on firing.
RizareSet::~RizareSet() {
    cancelTimeoutTimer();
    cancelPauseTimer();
    cancelPauseDurationTimer();
}

// Sets must be owned by a shared_ptr: countRepetition and tick call shared_from_this, and the
// timers hold a weak pointer to the set.
std::shared_ptr<RizareSet> RizareSet::create(const std::shared_ptr<RizareWorkout>& workout) {
    return std::shared_ptr<RizareSet>(new RizareSet(workout));
}

std::shared_ptr<RizareSet>
RizareSet::freeTrainingSetForWorkout(const std::shared_ptr<RizareWorkout>& workout) {
    auto set = create(workout);
    // A target of 0 is never met, because the count is at least 1 when it is compared. A free set
    // therefore ends by timeout or by stop().
    set->_repetitions = 0;
    set->_pauseSeconds = 0;
    set->_autoStop = false;
    return set;
}

std::shared_ptr<RizareSet>
RizareSet::setForWorkoutWithRepetitionsAndPause(const std::shared_ptr<RizareWorkout>& workout,
                                                int repetitions, int pauseSeconds) {
    auto set = create(workout);
    set->_repetitions = repetitions;
    set->_pauseSeconds = pauseSeconds;
    set->_autoStop = true;
    return set;
}

// Counts down for a prescribed pause and up for an open one. With 60 seconds prescribed, 45 taken
// give 15 and 70 give 0; with none prescribed, 45 taken give 45.
int RizareSet::pauseCountdown() const {
    if (_pauseSeconds < 1) return _actualPauseSeconds;
    return std::max(_pauseSeconds - _actualPauseSeconds, 0);
}

bool RizareSet::isLastSet() const {
    auto workout = _workout.lock();
    return workout && !workout->sets().empty() && workout->sets().back().get() == this;
}

void RizareSet::aim() {
    _active = true;
    if (auto workout = _workout.lock()) _previousPersonalRecord = workout->personalRecord();
    if (!isFreeTrainingSet()) sayNumberOfRizares();
}

void RizareSet::countRepetition() {
    // Keeps the set alive while observers of its notifications run.
    auto self = shared_from_this();
    double now = core::absoluteTime();
    // A rejected count does not move the timestamp, so the gap runs from the last accepted one: of
    // counts at 0, 0.2 and 0.4 seconds, the second is dropped and the third passes.
    if (now - _lastCountTimestamp < kDebounceSeconds) return;
    if (_firstCountTimestamp == 0) _firstCountTimestamp = now;
    _lastCountTimestamp = now;

    // The first repetition starts the set even if aim() was not called or stop() came before it.
    // Observers run inside the post, so one of them may stop the set again, which the check below
    // catches.
    if (_actualRepetitions == 0) {
        _active = true;
        _failed = false;
        _completed = false;
        if (auto workout = _workout.lock()) _previousPersonalRecord = workout->personalRecord();
        post(RizareSetDidStartNotification);
    }
    // An ended set ignores counts; the timestamps above still move.
    if (!_active || _failed) return;

    cancelPauseTimer();
    cancelPauseDurationTimer();
    cancelTimeoutTimer();

    _actualRepetitions += 1;
    // The record rises with the repetition itself, so it stands even if the set is stopped short.
    // The speech compares with the record remembered at the start, which this leaves alone.
    if (auto workout = _workout.lock())
        workout->setPersonalRecord(std::max(workout->personalRecord(), _actualRepetitions));
    sayProgress();

    if (_actualRepetitions == _repetitions) {
        _completed = true;
        if (_autoStop) {
            // Closed before the notifications go out, so observers find an ended set and further
            // counts are ignored. Completion is announced first, the pause second, and a pause of
            // 0 is not announced at all.
            _active = false;
            sayPause();
            post(RizareSetDidCompleteNotification);
            cancelPauseDurationTimer();
            if (_pauseSeconds >= 1) {
                startPauseTimer();
                startPauseDurationTimer();
                post(RizareSetPauseDidStartNotification);
            }
        }
        return;
    }
    // Restarted after every repetition, so the time runs from the last one. A set with a target
    // gets no timeout here and waits for its next repetition.
    if (isFreeTrainingSet()) startTimeoutTimer();
}

void RizareSet::stop() {
    cancelTimeoutTimer();
    cancelPauseTimer();
    cancelPauseDurationTimer();
    _active = false;
    // Stopping at 8 of 10 marks the set as failed. Nothing is posted, so the caller has to act on
    // the result itself.
    if (!isFreeTrainingSet()) _failed = _actualRepetitions < _repetitions;
}

void RizareSet::cancelPause() {
    cancelPauseTimer();
    cancelPauseDurationTimer();
}

// The timer holds the set only weakly; a strong pointer would keep an abandoned set alive for as
// long as the repeating timer runs.
std::shared_ptr<core::Timer> RizareSet::scheduleTimer(double interval, bool repeats) {
    return core::RunLoop::main().scheduleTimer(interval, repeats,
                                               [weak = weak_from_this()](core::Timer& timer) {
                                                   if (auto self = weak.lock()) self->tick(timer);
                                               });
}

void RizareSet::startTimeoutTimer() {
    auto workout = _workout.lock();
    if (!workout || !workout->enableSetTimeout()) return;
    cancelTimeoutTimer();
    _timeoutTimer = scheduleTimer(kTimeoutSeconds, false);
}

void RizareSet::cancelTimeoutTimer() {
    invalidate(_timeoutTimer);
}

void RizareSet::startPauseTimer() {
    cancelPauseTimer();
    if (_pauseSeconds <= 0) return;
    _pauseTimer = scheduleTimer(_pauseSeconds, false);
    _pauseStartDate = core::Date::now();
}

void RizareSet::cancelPauseTimer() {
    invalidate(_pauseTimer);
}

void RizareSet::startPauseDurationTimer() {
    cancelPauseDurationTimer();
    _pauseDurationTimer = scheduleTimer(kPauseTickSeconds, true);
    _pauseStartDate = core::Date::now();
}

void RizareSet::cancelPauseDurationTimer() {
    invalidate(_pauseDurationTimer);
}

void RizareSet::tick(core::Timer& timer) {
    auto self = shared_from_this();
    if (&timer == _timeoutTimer.get()) {
        cancelTimeoutTimer();
        _active = false;
        if (!isFreeTrainingSet()) {
            _failed = _actualRepetitions < _repetitions;
            if (_failed) {
                post(RizareSetDidTimeoutNotification);
                return;
            }
        } else {
            _failed = false;
        }
        // A free set has no prescribed pause, so only the ticking timer starts and the pause stays
        // open until something cancels it.
        if (isFreeTrainingSet()) {
            startPauseDurationTimer();
            post(RizareSetPauseDidStartNotification);
        } else if (isLastSet()) {
            _completed = true;
            post(RizareSetDidCompleteNotification);
        } else {
            startPauseDurationTimer();
            post(RizareSetPauseDidStartNotification);
        }
    } else if (&timer == _pauseTimer.get()) {
        // Both timers go before the post, so an observer that starts the next set is not followed
        // by a late tick of this pause.
        cancelPauseTimer();
        cancelPauseDurationTimer();
        post(RizareSetPauseDidElapseNotification);
    } else if (&timer == _pauseDurationTimer.get()) {
        double taken = _pauseStartDate ? core::Date::now().timeIntervalSinceDate(*_pauseStartDate) : 0;
        // Measured from the start date instead of adding one per tick, so a late or skipped tick
        // corrects itself with the next. 3.9 seconds count as 3.
        _actualPauseSeconds = static_cast<int>(std::trunc(taken));
        post(RizareSetPauseDidChangeNotification);
    }
}

void RizareSet::sayNumberOfRizares() {
    RizareVoiceFeedback::sayRizaresToGo(_repetitions);
}

void RizareSet::sayProgress() {
    const int record = _previousPersonalRecord;
    const int done = _actualRepetitions;
    const int target = _repetitions;
    const int threshold = RECORD_COUNTDOWN_THRESHOLD;
    if (record >= threshold && done >= record - threshold && (isFreeTrainingSet() || target > record)) {
        // Near the record only the distance to it is spoken, and nothing once it is beaten.
        int toBeat = std::max(record - done + 1, 0);
        // The extra 1 is there because equalling the record does not beat it. Against a record of
        // 30, 21 done leave 10 and the distance is spoken, 26 leave 5 and bring a push message,
        // and 31 leave 0 and silence.
        if (toBeat == 5)
            RizareVoiceFeedback::sayRandomPushMessage();
        else if (toBeat >= 1 && toBeat % 10 == 0)
            RizareVoiceFeedback::sayRizaresToBeatYourRecord(toBeat);
        return;
    }
    if (isFreeTrainingSet()) {
        if (done >= 1 && done % 10 == 0) RizareVoiceFeedback::sayNumber(done);
        return;
    }
    // Spoken at round distances to the target, not at round counts: with a target of 25, after 5
    // and after 15. At the target itself nothing is said here, as the rest announcement follows.
    int toGo = target - done;
    if (toGo >= 1 && toGo % 10 == 0) RizareVoiceFeedback::sayRizaresToGo(toGo);
}

void RizareSet::sayPause() {
    RizareVoiceFeedback::sayRestNow();
}

void RizareSet::post(const char* name) {
    // Observers (the workout, the screens) rely on hearing of every change synchronously on
    // the main thread.
    assert(core::RunLoop::isMainThread());
    core::NotificationCenter::defaultCenter().post(name, this);
}
