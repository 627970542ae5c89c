// An audio device whose opening does not return: ALSA's default output is a FIFO that nobody
// reads, as a sound server's FIFO output is while that server is down, and opening it waits for
// a reader. The window trains a day from a trace on a virtual display all the same, its clips
// logged as a device's that cannot be opened; once a reader comes the device is taken up, and a
// signal ends the run with the workout kept. Then a window on an output that ALSA does not know
// tells ALSA's refusal with its reason, whether it came within the bound or, on a busy machine,
// after it. Side by side with them, the headless demonstration with the device on runs through,
// on a FIFO that never gets a reader and on an output that ALSA does not know.
#include "RizareProcess.h"
#include "StoredWorkouts.h"
#include "VirtualDisplay.h"
#include "WindowWorkout.h"

#include "core/Descriptor.h"
#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace rizaretest;

// The system's ALSA configuration, with the default output replaced.
constexpr const char* kAlsaConfig = "/usr/share/alsa/alsa.conf";

// The environment of a run whose audio device is ALSA's default output `pcm`, played through
// SDL's ALSA output.
EnvironmentChanges deviceOn(const Scratch& scratch, const std::string& name, const std::string& pcm) {
    const std::string config = scratch / (name + ".asoundrc");
    EXPECT_TRUE(core::FileSystem::writeAtomically(config, "pcm.!default " + pcm + "\n"));
    return {{"ALSA_CONFIG_PATH", std::string(kAlsaConfig) + ":" + config},
            {"SDL_AUDIODRIVER", "alsa"},
            {"RIZARE_AUDIO", "device"}};
}

// An output into the FIFO `fifo`: opening it waits until the FIFO has a reader.
std::string fifoOutput(const std::string& fifo) {
    return "{ type file; slave.pcm \"null\"; file \"" + fifo + "\"; format \"raw\" }";
}

// ALSA's refusal, with its reason; the line of a device that has not opened within its bound.
constexpr const char* kRefusal = "Audio: cannot open the audio device (ALSA: ";
constexpr const char* kNotOpened =
    "Audio: the audio device did not open within 5 seconds; clips are only logged";

bool logSays(const std::string& log, const std::string& text) {
    return core::FileSystem::readFile(log).value_or("").find(text) != std::string::npos;
}

TEST(AudioDeviceProcess, ADeviceThatDoesNotOpenHoldsNeitherTheWindowNorTheDemonstration) {
    if (!fs::exists(kAlsaConfig)) GTEST_SKIP() << kAlsaConfig << " is not installed (libasound2-data)";
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    Scratch scratch;
    const std::string neverRead = scratch / "never-read", readLate = scratch / "read-late";
    ASSERT_EQ(::mkfifo(neverRead.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(readLate.c_str(), 0600), 0);
    Rizare demo(scratch, "demo", {"--headless", "--scale=1", "--output", scratch / "demo"},
                {.environment = deviceOn(scratch, "demo", fifoOutput(neverRead))});
    Rizare unknown(scratch, "unknown", {"--headless", "--scale=1", "--output", scratch / "unknown"},
                   {.environment = deviceOn(scratch, "unknown", "\"rizare_test_no_such_output\"")});
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());

    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    const std::string data = trained.copy("data");
    EnvironmentChanges onDisplay = deviceOn(scratch, "window", fifoOutput(readLate));
    onDisplay.push_back({"DISPLAY", display.name()});
    Rizare window(scratch, "window", {"--scale=1", "--trace=" + trained.trace(), "--data-dir", data},
                  {.environment = onDisplay});
    const std::string log = scratch / "window.err";
    // The repetitions are read from the beeps the window logs, on its main thread.
    ASSERT_TRUE(trainInTheWindow(display.name(), log, window.pid(), [&] { return window.ended(); }));
    EXPECT_TRUE(testsupport::waitWithoutTurning([&] { return logSays(log, kNotOpened); },
                                                "the line of a device that did not open"))
        << core::FileSystem::readFile(log).value_or("");
    // A reader that takes nothing: the device opens, and its output stalls once the FIFO is full.
    const core::Descriptor reader(::open(readLate.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    EXPECT_TRUE(testsupport::waitWithoutTurning(
        [&] { return logSays(log, "Audio: the audio device opened after all"); },
        "the device to be taken up"))
        << core::FileSystem::readFile(log).value_or("");

    window.signal(SIGTERM);
    // Its end is waited for, however long a busy machine makes it: the workout kept tells that it
    // came by the signal's own way, not by the signal's bound of 10 seconds, which would end the
    // run without saving.
    const Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
    ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(data, o, 1));
    EXPECT_GE(storedWorkouts(data).back().first, 3);

    // The refusal is waited for, as long as ALSA takes to give it; the window runs until then.
    EnvironmentChanges unknownOutput = deviceOn(scratch, "refused", "\"rizare_test_no_such_output\"");
    unknownOutput.push_back({"DISPLAY", display.name()});
    Rizare refused(scratch, "refused", {"--scale=1", "--data-dir", scratch / "refused-data"},
                   {.environment = unknownOutput});
    const std::string refusedLog = scratch / "refused.err";
    EXPECT_TRUE(testsupport::waitWithoutTurning(
        [&] { return logSays(refusedLog, kRefusal) || refused.ended(); }, "ALSA's refusal"))
        << core::FileSystem::readFile(refusedLog).value_or("");
    refused.signal(SIGTERM);
    const Outcome r = refused.wait();
    EXPECT_TRUE(r.endedBy(SIGTERM)) << "exited " << r.exited << " status " << r.status << "\n" << r.err;
    EXPECT_NE(r.err.find(kRefusal), std::string::npos) << r.err;

    // The demonstration may be done before the bound of the device that never opens has passed;
    // and, on a busy machine, before ALSA's refusal, told then only by the bound's line (the
    // window above waits for the refusal).
    struct Demonstration {
        Rizare& run;
        std::string name;
        std::vector<std::string> lines; // one of them, when there are any
    };
    for (const Demonstration& d :
         {Demonstration{demo, "demo", {}}, Demonstration{unknown, "unknown", {kRefusal, kNotOpened}}}) {
        SCOPED_TRACE(d.name);
        const Outcome shown = d.run.wait();
        EXPECT_TRUE(shown.exited && shown.status == 0)
            << "exited " << shown.exited << " status " << shown.status << "\n"
            << shown.err;
        EXPECT_NE(report(scratch / d.name).find("steps not run: none"), std::string::npos)
            << report(scratch / d.name);
        EXPECT_TRUE(d.lines.empty() || std::any_of(d.lines.begin(), d.lines.end(),
                                                   [&](const std::string& line) {
                                                       return shown.err.find(line) != std::string::npos;
                                                   }))
            << shown.err;
        EXPECT_NE(shown.err.find("Audio: played package/beep.mp3"), std::string::npos) << shown.err;
        EXPECT_EQ(storedWorkouts(scratch / (d.name + "/data")).size(), 1u);
        EXPECT_EQ(journalsIn(scratch / (d.name + "/data")), std::vector<std::string>{});
    }
}

} // namespace
