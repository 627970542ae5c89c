// A display that cannot be opened, or an SDL video driver that shows nothing: the application
// says so and plays the headless demonstration, never a window nobody sees.
#include "RizareProcess.h"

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

} // namespace
