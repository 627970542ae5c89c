#pragma once
#include "device/Trace.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class RizareAppDelegate;
namespace ui {
class AutomationDriver;
class View;
} // namespace ui

// The application's headless demonstration: launches on the manual clock and plays a first
// day the way a person would, through the automation driver: the level chooser, START
// TRAINING, a synthetic sit-up trace through every set and pause of the day, Stop & Save,
// the summary and the outcome. Writes a picture of every step and a short report into the
// output folder. Steps whose screens are not part of the build are reported as skipped.
class RizareDemo {
public:
    // The demo repetition: 2 s up and down, 0.5 s lying still.
    static constexpr double kRepetitionPeriod = 2.0;
    static constexpr double kRepetitionRest = 0.5;

    RizareDemo(std::string outputFolder, double scale);
    ~RizareDemo();

    // Runs the script on the main run loop (the clock must be a manual one). True when every
    // step ran and the stored workout holds the trace's repetitions.
    bool run();

    const std::string& outputFolder() const { return _output; }
    std::string reportPath() const;

    struct PlannedSet {
        int repetitions = 0;
        int pauseSeconds = 0;
    };
    // A trace for one plan day as the workout screen runs it from the moment it starts the
    // sensors: the count-down, each set's repetitions, each pause lying still (the next set
    // starts a moment after the pause ends), and a still end. Expects the sum of the targets.
    static device::Trace makeDayTrace(const std::vector<PlannedSet>& sets, double countdownSeconds);

private:
    bool launch();
    void postponeLogin();
    bool chooseLevel();
    bool startTraining();
    bool train();
    bool stopAndSave();
    bool summary();
    bool outcome();
    void writeReport();

    void shot(const std::string& name);
    void note(const std::string& line);
    std::shared_ptr<ui::View> findClass(const std::string& namePart) const;
    std::shared_ptr<ui::View> findText(const std::vector<std::string>& texts) const;
    bool tapText(const std::vector<std::string>& texts);

    std::string _output;
    double _scale;
    int _shots = 0;
    std::shared_ptr<RizareAppDelegate> _delegate;
    std::unique_ptr<ui::AutomationDriver> _driver;
    std::vector<std::string> _report;
    std::vector<std::string> _skipped;
    std::optional<int> _expected;
    double _traceDuration = 0;
};
