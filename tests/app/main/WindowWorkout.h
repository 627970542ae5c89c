#pragma once
// A workout trained in the application's window as a person trains it, on a virtual display:
// on a data folder where the demonstration trained the first day (a level chosen, the tutorial
// seen), the person puts off the login and starts the next day's workout from the Workout tab,
// a sit-up trace feeding the motion sensors. The window is read by its colours and pressed as
// a person presses it (pressAsAPerson); the repetitions counted are read from the log, where each
// sounds a beep logged as the clip played.
#include "RizareProcess.h"
#include "StoppingDisplay.h"
#include "StoredWorkouts.h"
#include "VirtualDisplay.h"
#include "WindowPress.h"
#include "XDisplayClient.h"

#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rizaretest {

// A data folder where the demonstration trained the first day, with that day's trace, made once
// and copied for each run that trains in it.
class TrainedFolder {
public:
    explicit TrainedFolder(const Scratch& scratch)
        : _scratch(scratch) {
        const Outcome demo = run(scratch, "trained-demo",
                                 {"--headless", "--scale=1", "--data-dir", scratch / "trained", "--output",
                                  scratch / "trained-demo"});
        _made = demo.exited && demo.status == 0 && storedWorkouts(scratch / "trained").size() == 1;
        if (!_made) ADD_FAILURE() << "the demonstration did not train the first day: " << demo.err;
    }
    bool made() const { return _made; }
    // The trace of the day the demonstration trained (the next day's plays as well).
    std::string trace() const { return _scratch / "trained-demo/day.trace"; }
    // A copy of the folder at scratch / name.
    std::string copy(const std::string& name) const {
        const std::string to = _scratch / name;
        std::error_code ec;
        fs::copy(_scratch / "trained", to, fs::copy_options::recursive, ec);
        EXPECT_FALSE(ec) << ec.message();
        return to;
    }

private:
    const Scratch& _scratch;
    bool _made = false;
};

// A run with an X server of its own, reached straight or through a forwarding of the test's own
// (StoppingDisplay), on a copy of the trained folder, trained in the window on a thread of the
// test's (side by side with the others).
struct WindowRun {
    VirtualDisplay server;
    std::unique_ptr<StoppingDisplay> forwarding;
    std::string display, data;
    std::unique_ptr<Rizare> rizare;
    ::testing::AssertionResult trained = ::testing::AssertionFailure();

    // The display the run is to use: the server's, or a forwarding's to it.
    void reach(bool forwarded) {
        ASSERT_FALSE(server.name().empty()) << server.why();
        display = server.name();
        if (!forwarded) return;
        forwarding = std::make_unique<StoppingDisplay>(server.name());
        ASSERT_FALSE(forwarding->name().empty()) << "no free port for the forwarding";
        display = forwarding->name();
    }
    // rizare as `name` on the display and the data folder, fed the trained day's trace.
    void start(const Scratch& scratch, const TrainedFolder& trained, const std::string& name,
               const EnvironmentChanges& environment = {}) {
        rizare = std::make_unique<Rizare>(
            scratch, name,
            std::vector<std::string>{"--scale=1", "--trace=" + trained.trace(), "--data-dir", data},
            windowOn(display, environment));
    }
};

// The yellow of the login flow's buttons and of the Workout tab's, and the Workout tab's
// background.
inline constexpr uint32_t kLoginButtonsColour = 0xffd400;
inline constexpr uint32_t kWorkoutHomeColour = 0xd5d8dc;
// The yellow of the workout's screen, from its count-down on.
inline constexpr uint32_t kWorkoutColour = 0xffcc00;

// How many repetitions the run whose standard error is `log` has counted.
inline size_t repetitionsCounted(const std::string& log) {
    const std::string said = core::FileSystem::readFile(log).value_or("");
    const std::string beep = "Audio: played package/beep.mp3";
    size_t times = 0;
    for (size_t at = said.find(beep); at != std::string::npos; at = said.find(beep, at + 1))
        ++times;
    return times;
}

// Presses through the window of a run on `display` (at scale 1) that trains in a folder of
// TrainedFolder, as a person does (pressAsAPerson): "Remind Me Later" once the login flow shows
// (a folder where an account is logged in has none), START TRAINING once the Workout tab does,
// and waits until `repetitions` are counted (none: it returns once the count-down, or the choice
// of a level, shows). `log`: the run's standard error; `pid`: the run's process, whose work keeps
// the waits patient (a launch under load can take long before its window shows); `ended`: whether
// the run has ended meanwhile. It leaves the test's run loop alone: runs side by side are each pressed through on a
// thread of their own.
inline ::testing::AssertionResult trainInTheWindow(const std::string& display, const std::string& log, long pid,
                                                   const std::function<bool()>& ended,
                                                   size_t repetitions = 3) {
    XDisplayClient x(display);
    if (!x.connected()) return ::testing::AssertionFailure() << "no X client on " << display;
    const WindowToPress window{display, {}, pid};
    // The window that shows something, looked for anew each time: while the launch tries the
    // display, another window of that title may be listed first.
    XDisplayClient::WindowId rizare = 0;
    const auto shown = [&] {
        rizare = x.windowTitled("Rizare");
        return rizare != 0 && x.pixelCount(rizare) > 0;
    };
    // What the window and the log show, for a failure.
    const auto colours = [&] {
        return "\nlogin yellow " +
               std::to_string(shown() ? x.pixelsOfColour(rizare, kLoginButtonsColour) : 0) + ", home grey " +
               std::to_string(shown() ? x.pixelsOfColour(rizare, kWorkoutHomeColour) : 0) +
               "\nrizare's messages:\n" + core::FileSystem::readFile(log).value_or("");
    };
    const auto seen = [&](const std::string& what) { return whyTheWindowWaits(window, what) + colours(); };
    // The login flow comes first, its three buttons in place; the Workout tab comes, whole,
    // once it is put off (its two buttons are of the login buttons' yellow; with an account,
    // logged in, a little less of it shows).
    const auto loginFlow = [&] {
        return shown() && x.pixelsOfColour(rizare, kLoginButtonsColour) > 25000 &&
               x.pixelsOfColour(rizare, kWorkoutHomeColour) == 0;
    };
    const auto workoutTab = [&] {
        return shown() && x.pixelsOfColour(rizare, kWorkoutHomeColour) > 21000 &&
               x.pixelsOfColour(rizare, kLoginButtonsColour) > 19000;
    };
    const auto pressed = [&](const char* what, int px, int py, const std::function<bool()>& done) {
        if (auto took = pressAsAPerson(window, {what, at(px, py), done}); !took)
            return took << "\nrizare's messages:\n" << core::FileSystem::readFile(log).value_or("");
        if (ended()) return ::testing::AssertionFailure() << "the run ended: " << seen(what);
        return ::testing::AssertionSuccess();
    };
    // A folder where an account is logged in shows the Workout tab at once.
    if (auto on = waitOnTheWindow(window, "the login flow", [&] { return loginFlow() || workoutTab() || ended(); });
        !on)
        return on << colours();
    if (ended()) return ::testing::AssertionFailure() << "the run ended: " << seen("the login flow");
    if (!workoutTab())
        if (auto took = pressed("Remind Me Later", 160, 422, [&] { return workoutTab() || ended(); }); !took)
            return took;
    // START TRAINING shows the workout, its count-down first, or for an account that has not chosen
    // a level, the choice of its level (a page of the login buttons' yellow).
    const auto workout = [&] {
        return shown() && (x.pixelsOfColour(rizare, kWorkoutColour) > 60000 ||
                           x.pixelsOfColour(rizare, kLoginButtonsColour) > 60000);
    };
    if (auto took = pressed("START TRAINING", 82, 385, [&] { return workout() || ended(); }); !took)
        return took;
    if (auto counted = waitOnTheWindow(window, "the repetitions",
                                       [&] { return repetitionsCounted(log) >= repetitions || ended(); });
        !counted)
        return counted << colours();
    if (ended()) return ::testing::AssertionFailure() << "the run ended: " << seen("the repetitions");
    return ::testing::AssertionSuccess();
}

// The day's workout as far as it went, after the `storedBefore` workouts of earlier runs, and
// every store closed as one file.
inline void expectTheWorkoutKept(const std::string& data, const Outcome& o, size_t storedBefore = 0) {
    EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
    auto workouts = storedWorkouts(data);
    ASSERT_EQ(workouts.size(), storedBefore + 1) << o.out << o.err;
    EXPECT_GE(workouts.back().first, 1);
    EXPECT_LT(workouts.back().first, workouts.back().second);
}

} // namespace rizaretest
