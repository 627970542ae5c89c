// A display that cannot be opened, or an SDL video driver that shows nothing: the application
// says so and plays the headless demonstration, never a window nobody sees.
#include "RizareProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rizaretest;

TEST(DisplayProcess, ADisplayNobodySeesIsToldAndTheDemonstrationPlaysInstead) {
    Scratch scratch;
    struct Case {
        std::string name;
        Start start;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"x11", {.environment = {{"DISPLAY", ":77"}}}, "the X display \":77\" cannot be opened ("},
        {"wayland",
         {.environment = {{"WAYLAND_DISPLAY", "wayland-77"}, {"XDG_RUNTIME_DIR", scratch.path()}}},
         "the Wayland display \"wayland-77\" cannot be opened (there is no socket " + scratch / "wayland-77" +
             ")"},
        {"offscreen",
         {.environment = {{"DISPLAY", ":77"}, {"SDL_VIDEODRIVER", "offscreen"}}},
         "SDL_VIDEODRIVER=offscreen draws where nobody sees it"},
    };
    std::vector<std::unique_ptr<Rizare>> running;
    for (const Case& c : cases)
        running.push_back(std::make_unique<Rizare>(
            scratch, c.name, std::vector<std::string>{"--scale=1", "--output", scratch / c.name}, c.start));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Outcome o = running[i]->wait();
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
