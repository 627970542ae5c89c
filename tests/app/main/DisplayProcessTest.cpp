// A display that cannot be opened, or an SDL video driver that shows nothing: the application
// says so and plays the headless demonstration, never a window nobody sees. A display whose
// server takes the connection and says nothing is one of them, told as such within its bound.
#include "RizareProcess.h"
#include "support/DisplayListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rizaretest;

// A demonstration takes seconds; a child still running after this shows a window somewhere.
constexpr int kDemonstrationSeconds = 180;

// Whether an X server of this machine listens for display n: its socket in /tmp/.X11-unix, its
// lock file, or its socket in the abstract namespace (which an X server in a container or
// another mount namespace may have alone).
bool displayInUse(int n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    std::error_code ec;
    if (fs::exists(socket, ec) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock", ec)) return true;
    const std::string listed = core::FileSystem::readFile("/proc/net/unix").value_or("");
    const std::string abstract = " @" + socket;
    for (size_t at = listed.find(abstract); at != std::string::npos; at = listed.find(abstract, at + 1)) {
        const size_t end = at + abstract.size();
        if (end == listed.size() || listed[end] == '\n') return true;
    }
    return false;
}

// ":n" for the first display number from 77 on that no X server of this machine serves.
std::string unusedDisplay() {
    int n = 77;
    while (displayInUse(n))
        ++n;
    return ":" + std::to_string(n);
}

TEST(DisplayProcess, ADisplayNobodySeesIsToldAndTheDemonstrationPlaysInstead) {
    Scratch scratch;
    const std::string display = unusedDisplay();
    struct Case {
        std::string name;
        Start start;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"x11",
         {.environment = {{"DISPLAY", display}}},
         "the X display \"" + display + "\" cannot be opened ("},
        {"wayland",
         {.environment = {{"WAYLAND_DISPLAY", "wayland-77"}, {"XDG_RUNTIME_DIR", scratch.path()}}},
         "the Wayland display \"wayland-77\" cannot be opened (there is no socket " + scratch / "wayland-77" +
             ")"},
        {"offscreen",
         {.environment = {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "offscreen"}}},
         "SDL_VIDEODRIVER=offscreen draws where nobody sees it"},
    };
    std::vector<std::unique_ptr<Rizare>> running;
    for (const Case& c : cases)
        running.push_back(std::make_unique<Rizare>(
            scratch, c.name, std::vector<std::string>{"--scale=1", "--output", scratch / c.name}, c.start));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Outcome o = running[i]->wait(kDemonstrationSeconds);
        EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
        const size_t told = o.err.find("rizare: " + cases[i].told);
        EXPECT_NE(told, std::string::npos) << o.err;
        EXPECT_NE(o.err.find("; playing the headless demonstration instead", told), std::string::npos)
            << o.err;
        EXPECT_NE(report(scratch / cases[i].name).find("steps not run: none"), std::string::npos)
            << report(scratch / cases[i].name);
    }
}

TEST(DisplayProcess, ADisplayThatNeverAnswersIsToldWithinItsBound) {
    // The bound the README names for a display's opening, and what may come on top of it
    // until the line is written on a loaded machine (the start of the process, a sanitizer's).
    constexpr int kBoundSeconds = 10;
    constexpr int kStartSeconds = 30;
    testsupport::DisplayListener overTCP, local;
    const int tcpNumber = overTCP.bindX11OverTCP();
    const int localNumber = local.bindX11Abstract();
    ASSERT_GE(tcpNumber, 0);
    ASSERT_GE(localNumber, 0);
    const std::string remote = "127.0.0.1:" + std::to_string(tcpNumber);
    Scratch scratch;
    testsupport::DisplayListener compositor;
    ASSERT_TRUE(compositor.bindUnix(scratch / "wayland-silent", false));
    const std::string silent = "it did not answer within 10 seconds";
    struct Case {
        std::string name, display;
        std::vector<std::string> args;
        EnvironmentChanges environment;
        std::string told;
    };
    const std::string demonstration = "; playing the headless demonstration instead";
    const std::vector<Case> cases = {
        {"tcp",
         remote,
         {},
         {},
         "rizare: the X display \"" + remote + "\" cannot be opened (" + silent + ")" + demonstration},
        {"local",
         ":" + std::to_string(localNumber),
         {},
         {},
         "rizare: the X display \":" + std::to_string(localNumber) + "\" cannot be opened (" + silent + ")" +
             demonstration},
        {"chosen",
         remote,
         {},
         {{"SDL_VIDEODRIVER", "x11"}},
         "rizare: the X display \"" + remote + "\" cannot be opened (" + silent + ")" + demonstration},
        {"wayland",
         "",
         {},
         {{"WAYLAND_DISPLAY", "wayland-silent"}, {"XDG_RUNTIME_DIR", scratch.path()}},
         "rizare: the Wayland display \"wayland-silent\" cannot be opened (" + silent + ")" + demonstration},
        {"url",
         remote,
         {"--data-dir", scratch / "url-data", "mfpzelvorrizare://open"},
         {},
         "none can be opened: the X display \"" + remote + "\" cannot be opened (" + silent + ")"},
    };
    std::vector<std::unique_ptr<Rizare>> running;
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (args.empty()) args = {"--scale=1", "--output", scratch / c.name};
        EnvironmentChanges environment = c.environment;
        if (!c.display.empty()) environment.push_back({"DISPLAY", c.display});
        running.push_back(std::make_unique<Rizare>(scratch, c.name, args, Start{.environment = environment}));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(testsupport::waitWithoutTurning(
            [&] {
                return core::FileSystem::readFile(scratch / (c.name + ".err")).value_or("").find(c.told) !=
                       std::string::npos;
            },
            "the display to be told as one that cannot be opened", kBoundSeconds + kStartSeconds));
        Outcome o = running[i]->wait(kDemonstrationSeconds);
        EXPECT_NE(o.err.find(c.told), std::string::npos) << o.err;
        if (c.name == "url") {
            EXPECT_TRUE(o.exited && o.status == 1) << o.out << o.err;
            continue;
        }
        EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
        EXPECT_NE(report(scratch / c.name).find("steps not run: none"), std::string::npos)
            << report(scratch / c.name);
    }
}

} // namespace
