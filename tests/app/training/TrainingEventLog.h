#pragma once
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "app/voice/RizareVoiceFeedback.h"
#include "core/NotificationCenter.h"
#include "frameworks/module-framework/VoiceFeedbackNotifications.h"
#include "support/ManualClockFixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Writes down, in order, every set and workout notification and every spoken phrase:
// "W.Change" for the workout, "S2.PauseStart" for its second set, "say rest" for a phrase.
class TrainingEventLog {
public:
    TrainingEventLog() {
        _observation = core::NotificationCenter::defaultCenter().addObserver(
            "", nullptr, [this](const core::Notification& n) { record(n); });
    }

    // Sets are named after their position in this workout; other objects read "?".
    void follow(const std::shared_ptr<RizareWorkout>& workout) { _workout = workout; }

    // The log with repeats folded: a run of one entry as "W.Change x9", a run of a pair as
    // "[S1.PauseChange, W.Change] x59".
    std::vector<std::string> folded() const {
        std::vector<std::string> out;
        const auto& e = entries;
        for (size_t i = 0; i < e.size();) {
            size_t j = i;
            while (j < e.size() && e[j] == e[i])
                ++j;
            if (j - i > 1) {
                out.push_back(e[i] + " x" + std::to_string(j - i));
                i = j;
                continue;
            }
            size_t pairs = 0;
            while (i + 2 * pairs + 1 < e.size() && e[i + 2 * pairs] == e[i] &&
                   e[i + 2 * pairs + 1] == e[i + 1])
                ++pairs;
            if (pairs > 1) {
                out.push_back("[" + e[i] + ", " + e[i + 1] + "] x" + std::to_string(pairs));
                i += 2 * pairs;
                continue;
            }
            out.push_back(e[i]);
            ++i;
        }
        return out;
    }
    // Folded and emptied: the events since the last call.
    std::vector<std::string> take() {
        auto out = folded();
        entries.clear();
        return out;
    }

    std::vector<std::string> entries;

private:
    void record(const core::Notification& n) {
        if (n.name == kNotifyVoiceFeedbackTextWithObject) {
            entries.push_back("say " + n.userObject().stringOr("?"));
            return;
        }
        static const std::map<std::string, std::string> setEvents{
            {RizareSetDidStartNotification, "Start"},
            {RizareSetDidCompleteNotification, "Complete"},
            {RizareSetDidTimeoutNotification, "Timeout"},
            {RizareSetPauseDidStartNotification, "PauseStart"},
            {RizareSetPauseDidChangeNotification, "PauseChange"},
            {RizareSetPauseDidElapseNotification, "PauseElapse"}};
        static const std::map<std::string, std::string> workoutEvents{
            {RizareWorkoutDidStartNotification, "Start"},
            {RizareWorkoutDidChangeNotification, "Change"},
            {RizareWorkoutDidFailNotification, "Fail"},
            {RizareWorkoutDidFinishNotification, "Finish"}};
        if (auto it = setEvents.find(n.name); it != setEvents.end()) {
            EXPECT_TRUE(n.userInfo.empty()) << n.name;
            entries.push_back(setLabel(n.object) + "." + it->second);
        } else if (auto wit = workoutEvents.find(n.name); wit != workoutEvents.end()) {
            EXPECT_TRUE(n.userInfo.empty()) << n.name;
            entries.push_back((n.object == _workout.lock().get() ? "W." : "?.") + wit->second);
        }
    }

    std::string setLabel(const void* object) const {
        if (auto workout = _workout.lock()) {
            const auto& sets = workout->sets();
            for (size_t i = 0; i < sets.size(); ++i)
                if (sets[i].get() == object) return "S" + std::to_string(i + 1);
        }
        return "?";
    }

    std::weak_ptr<RizareWorkout> _workout;
    core::Observation _observation;
};

// A manual clock, speech on in English, and the event log.
class TrainingTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        RizareVoiceFeedback::setEnabled(true);
        RizareVoiceFeedback::setLanguage(0);
    }

    // Counts n repetitions on the workout, the first `interval` seconds from now and each
    // further one `interval` later.
    static void countEvery(RizareWorkout& workout, int n, double interval) {
        for (int i = 0; i < n; ++i) {
            loop().runFor(interval);
            workout.countRepetition();
        }
    }

    TrainingEventLog log;
};
