// What the window tells the application of its focus and of being minimised, as SDL reports
// these changes: each step of the application's life-cycle once and in order, whichever of the
// reports for one change come and in whatever order the focus comes back.
#define SDL_MAIN_HANDLED
#include "host/WindowHost.h"

#include "device/Application.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Steps : device::ApplicationDelegate {
    std::vector<std::string> heard;
    void applicationWillResignActive(device::Application&) override { heard.push_back("resign"); }
    void applicationDidBecomeActive(device::Application&) override { heard.push_back("active"); }
    void applicationDidEnterBackground(device::Application&) override { heard.push_back("background"); }
    void applicationWillEnterForeground(device::Application&) override { heard.push_back("foreground"); }
};

// Reports the window's changes as SDL does, and turns the window's loop until it has read them.
void report(host::WindowHost& host, const std::vector<SDL_WindowEventID>& changes) {
    for (SDL_WindowEventID change : changes) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(change);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    host.run();
}

TEST(WindowActivity, TheFocusAndMinimisingReachTheApplicationOnceEachAndInOrder) {
    // A window nobody sees: only its events count here.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // Drawn in memory: no GL library is loaded for it.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    host::WindowHost host(host::HostOptions{});
    ASSERT_TRUE(host.open()) << host.error();
    // What SDL reported of the window's opening.
    report(host, {});

    struct Case {
        const char* name;
        // Active with the focus, as the window starts; or inactive without it.
        bool active;
        std::vector<SDL_WindowEventID> changes;
        std::vector<std::string> heard;
        device::ApplicationState state;
    };
    using State = device::ApplicationState;
    const std::vector<Case> cases = {
        {"the focus lost and regained, each reported twice",
         true,
         {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST,
          SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_GAINED},
         {"resign", "active"},
         State::Active},
        {"minimised (hidden, then the focus lost), restored (shown, then the focus back)",
         true,
         {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST,
          SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED},
         {"resign", "background", "foreground", "active"},
         State::Active},
        {"minimised and restored keeping the focus",
         true,
         {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
         {"resign", "background", "foreground", "active"},
         State::Active},
        {"restored without the focus: in the foreground, not active",
         true,
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
          SDL_WINDOWEVENT_SHOWN},
         {"resign", "background", "foreground"},
         State::Inactive},
        {"the focus back before the window is shown again",
         false,
         {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_SHOWN,
          SDL_WINDOWEVENT_RESTORED},
         {"background", "foreground", "active"},
         State::Active},
        {"a maximised window restored, with and without the focus",
         false,
         {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_RESTORED},
         {"active"},
         State::Active},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device::Application& application = device::Application::shared();
        report(host, {c.active ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST});
        application.resetForTesting();
        if (c.active) application.becomeActive();
        auto steps = std::make_shared<Steps>();
        application.setDelegate(steps);
        report(host, c.changes);
        EXPECT_EQ(steps->heard, c.heard);
        EXPECT_EQ(application.applicationState(), c.state);
    }
    device::Application::shared().resetForTesting();
}

} // namespace
