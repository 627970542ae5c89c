// An audio device whose opening never returns: ALSA's default output is a FIFO that nobody
// reads, as a sound server's FIFO output is while that server is down, and opening it waits for
// a reader for ever. The window trains a day from a trace on a virtual display all the same,
// its clips logged as a device's that cannot be opened; a signal ends it with the workout kept.
// The headless demonstration with the device on runs through, side by side with it.
#include "RizareProcess.h"
#include "StoredWorkouts.h"
#include "VirtualDisplay.h"
#include "WindowWorkout.h"

#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace rizaretest;

// The system's ALSA configuration, with the default output replaced.
constexpr const char* kAlsaConfig = "/usr/share/alsa/alsa.conf";

// The environment of a run whose audio device is the FIFO `fifo`, played through SDL's ALSA
// output.
EnvironmentChanges deviceOnFifo(const Scratch& scratch, const std::string& fifo) {
    const std::string config = scratch / "asoundrc";
    EXPECT_TRUE(core::FileSystem::writeAtomically(
        config, "pcm.!default { type file; slave.pcm \"null\"; file \"" + fifo + "\"; format \"raw\" }\n"));
    return {{"ALSA_CONFIG_PATH", std::string(kAlsaConfig) + ":" + config},
            {"SDL_AUDIODRIVER", "alsa"},
            {"RIZARE_AUDIO", "device"}};
}

TEST(AudioDeviceProcess, ADeviceThatNeverOpensHoldsNeitherTheWindowNorTheDemonstration) {
    if (!fs::exists(kAlsaConfig)) GTEST_SKIP() << kAlsaConfig << " is not installed (libasound2-data)";
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    Scratch scratch;
    const std::string fifo = scratch / "nobody-reads";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const EnvironmentChanges device = deviceOnFifo(scratch, fifo);
    Rizare demo(scratch, "demo", {"--headless", "--scale=1", "--output", scratch / "demo"},
                {.environment = device});
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());

    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    const std::string data = trained.copy("data");
    EnvironmentChanges onDisplay = device;
    onDisplay.push_back({"DISPLAY", display.name()});
    Rizare window(scratch, "window", {"--scale=1", "--trace=" + trained.trace(), "--data-dir", data},
                  {.environment = onDisplay});
    const std::string log = scratch / "window.err";
    // The repetitions are read from the beeps the window logs, on its main thread.
    ASSERT_TRUE(trainInTheWindow(scratch, display.name(), log, [&] { return window.ended(); }));
    EXPECT_TRUE(testsupport::waitWithoutTurning(
        [&] {
            return core::FileSystem::readFile(log).value_or("").find(
                       "Audio: the audio device did not open within 5 seconds; clips are only logged") !=
                   std::string::npos;
        },
        "the line of a device that did not open"))
        << core::FileSystem::readFile(log).value_or("");

    window.signal(SIGTERM);
    // Well before the signal's own bound of 10 seconds, which would end the run without saving.
    EXPECT_TRUE(window.endsWithin(9)) << "it still waits in \"" << window.waitingIn() << "\"";
    const Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
    ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(data, o, 1));

    const Outcome shown = demo.wait();
    EXPECT_TRUE(shown.exited && shown.status == 0)
        << "exited " << shown.exited << " status " << shown.status << "\n"
        << shown.err;
    EXPECT_NE(report(scratch / "demo").find("steps not run: none"), std::string::npos)
        << report(scratch / "demo");
    EXPECT_NE(shown.err.find("Audio: played package/beep.mp3"), std::string::npos) << shown.err;
    EXPECT_EQ(storedWorkouts(scratch / "demo/data").size(), 1u);
    EXPECT_EQ(journalsIn(scratch / "demo/data"), std::vector<std::string>{});
}

} // namespace
