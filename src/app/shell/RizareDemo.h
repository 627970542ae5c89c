#pragma once
#include "device/Trace.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RizareAppDelegate;
class RizareWorkoutEntity;
namespace ui {
class AutomationDriver;
class View;
} // namespace ui

// The application's headless demonstration: launches on the manual clock and plays a first
// day the way a person would, through the automation driver: the level chooser, START
// TRAINING, a synthetic sit-up trace through every set and pause of the day (or the trace it
// is given), Stop & Save, the summary and the outcome. Writes a picture of every step and a
// short report into the output folder. It finds its controls by their accessibility
// identifiers and outlets, never by their texts, so it runs in every language. Workouts that
// were stored before it started are left out of its report and its check. Its files are
// written beside the others of the output folder without following a link: a link or
// anything else but a regular file in the place of one is left as it is and named.
class RizareDemo {
public:
    // The demo repetition: 2 s up and down, 0.5 s lying still.
    static constexpr double kRepetitionPeriod = 2.0;
    static constexpr double kRepetitionRest = 0.5;

    // With a trace, the day is trained on it instead of the synthetic day; its "# expect"
    // count, when it has one, is checked against the repetitions stored. A trace that names a
    // plan day (as the day's trace the demonstration writes does) is trained as that day: its
    // level is chosen on a first launch, and another next day is moved to it on the training
    // plan. Any other trace is trained as a free training.
    RizareDemo(std::string outputFolder, double scale, std::shared_ptr<const device::Trace> trace = nullptr);
    ~RizareDemo();

    // Runs the script on the main run loop (the clock must be a manual one). True when every
    // step ran and the workout it stored holds the trace's expected repetitions (or, for a
    // trace without an expected count, any workout was stored).
    bool run();

    // A file that a run writes into its output folder, by its name: a picture of a step
    // (07-summary.png), report.txt or day.trace. A run clears those of an earlier run from
    // its folder first, and only those.
    static bool isFileOfARun(std::string_view name);
    // The lock that a run holds on its output folder while it runs, a file that it leaves
    // there: a folder with it is one that a demonstration wrote into. Never removed, so that
    // no run can hold a lock on a file that the next one no longer finds.
    static constexpr char kLockFileName[] = "demonstration.lock";

    const std::string& outputFolder() const { return _output; }
    std::string reportPath() const;
    // Every file of the run (the pictures, the report, the day's trace) was written; those
    // that were not are named on the console with the reason.
    bool outputWritten() const { return _unwritten == 0; }

    // A line of the demonstration's own on the standard output (the console's: it never waits
    // for a reader). With RIZARE_DEMO_STOP_AFTER set (texts, one a line), the first line that
    // contains one of its texts stops the process (SIGSTOP) right after it is handed over,
    // until a SIGCONT: a test or a person holds the run at a step that way, each text once.
    static void print(const std::string& line);

    struct PlannedSet {
        int repetitions = 0;
        int pauseSeconds = 0;
    };
    // A day of the training plan: the level and the day's number in it (both from 1).
    struct PlanDay {
        int level = 0;
        int day = 0;
        bool operator==(const PlanDay&) const = default;
    };
    // A trace for one plan day as the workout screen runs it from the moment it starts the
    // sensors: the count-down, each set's repetitions, each pause lying still (the next set
    // starts a moment after the pause ends), and a still end. Expects the sum of the targets.
    // With `day`, its comment "# plan level L day D" names the day it was made for.
    static device::Trace makeDayTrace(const std::vector<PlannedSet>& sets, double countdownSeconds,
                                      std::optional<PlanDay> day = std::nullopt);
    // The plan day a trace names in its comments ("plan level L day D"); none when it names
    // none (such a trace is laid out from the end of the count-down).
    static std::optional<PlanDay> planDayOf(const device::Trace& trace);

private:
    bool launch();
    void postponeLogin();
    bool chooseLevel();
    // In the shown level chooser, the level after the finished one; when there is none, the
    // plan is complete.
    bool chooseNextLevel(int finishedLevel);
    bool startTraining();
    // Makes the given trace's day the next training on the training plan, as a person taps it
    // there; true when it is the next day then.
    bool moveToTheTracesDay();
    bool train();
    bool stopAndSave();
    bool summary();
    bool outcome();
    // The report of the run, on the workouts it trained.
    void writeReport(const std::vector<RizareWorkoutEntity>& trained);
    // Every step ran, and the workouts trained are the one the trace expects (none when it
    // expects no repetitions or nothing was left to train).
    bool ranThrough(const std::vector<RizareWorkoutEntity>& trained) const;

    // Screens the first launch may show between the start-up screen and the tabs.
    bool passScreensBeforeTheTabs();
    // Pictures and answers an alert that is up (store notices at launch, the outcome's
    // questions); false when none is.
    bool answerAlert(const std::string& picture, bool acceptOffer);
    // The workouts that the demonstration stored, oldest first.
    std::vector<RizareWorkoutEntity> trainedWorkouts() const;
    // The current user's other workouts.
    int workoutsBefore() const;

    void shot(const std::string& name);
    // Writes the file `name` of the output folder; false, with the reason said on the console
    // and in *reason, when it is not written.
    bool writeOutput(const std::string& name, std::string_view bytes, std::string* reason = nullptr);
    void note(const std::string& line);
    std::shared_ptr<ui::View> findClass(const std::string& namePart) const;
    std::shared_ptr<ui::View> findIdentifier(const std::string& identifier) const;
    bool tapIdentifier(const std::string& identifier);

    std::string _output;
    double _scale;
    int _shots = 0;
    int _unwritten = 0;
    std::shared_ptr<RizareAppDelegate> _delegate;
    std::unique_ptr<ui::AutomationDriver> _driver;
    std::vector<std::string> _report;
    std::vector<std::string> _skipped;
    std::shared_ptr<const device::Trace> _givenTrace;
    // The plan day the given trace was made for.
    std::optional<PlanDay> _givenDay;
    std::optional<int> _expected;
    // Seconds from the moment the workout screen starts the sensors to the trace's end.
    double _traceEnd = 0;
    // Every level of the plan is done: nothing is left to train.
    bool _planComplete = false;
    // The largest workout number stored before the demonstration trained, of any user.
    int _lastWorkoutBefore = 0;
};
