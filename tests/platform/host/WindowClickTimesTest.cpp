// The window's clicks as SDL hands them over are timed when the person made them: by SDL's time
// stamps, and on X by the X server's, which hold when the main thread was held up and SDL read
// two clicks together (stamping them alike).
#define SDL_MAIN_HANDLED
#include "host/InputTimes.h"
#include "host/WindowHost.h"

#include "ui/Button.h"
#include "ui/FrameOnScreen.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

// Last: the X library's headers that SDL's window information brings define macros (None) that
// the test framework's names would meet.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {

TEST(InputTimes, TheServersTimesGoOnSDLsTicksByTheQuickestReadAcrossTheirWrap) {
    struct Read {
        uint32_t server, read;
    };
    const struct {
        const char* name;
        std::vector<Read> reads;
        uint32_t server;
        uint32_t ticks;
    } cases[] = {
        {"one read", {{1000, 5000}}, 1600, 5600},
        {"a late read after a prompt one", {{1000, 5000}, {2000, 7000}}, 2000, 6000},
        {"a prompt read after a late one", {{1000, 5000}, {2000, 5500}}, 1000, 4500},
        {"the server's time wrapping", {{0xffffff00u, 100}}, 0x100, 612},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::InputTimes::ServerClock clock;
        EXPECT_FALSE(clock.known());
        for (const Read& r : c.reads)
            clock.read(r.server, r.read);
        EXPECT_TRUE(clock.known());
        EXPECT_EQ(clock.ticksAt(c.server), c.ticks);
    }
}

// Queues the event as SDL does, with the time stamp it has.
void queue(SDL_Event e) {
    ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0), 1) << SDL_GetError();
}

SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 stamp) {
    SDL_Event e{};
    e.button.type = type;
    e.button.timestamp = stamp;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The X event that SDL passes on before the events it makes of it.
SDL_Event fromX(SDL_SysWMmsg& message, int type, uint32_t serverTime, Uint32 stamp) {
    message = {};
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    message.msg.x11.event.type = type;
    if (type == MotionNotify)
        message.msg.x11.event.xmotion.time = serverTime;
    else
        message.msg.x11.event.xbutton.time = serverTime;
    SDL_Event e{};
    e.syswm.type = SDL_SYSWMEVENT;
    e.syswm.timestamp = stamp;
    e.syswm.msg = &message;
    return e;
}

TEST(WindowClickTimes, TwoClicksReadTogetherAreTimedWhenTheyWereMade) {
    // A window nobody sees, drawn in memory.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    auto window = ui::Window::create(ui::Screen::bounds());
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setFrame({0, 200, 320, 44});
    int pressed = 0;
    button->addAction([&](ui::Control&) { ++pressed; }, ui::ControlEvent::TouchUpInside);
    window->addSubview(button);
    window->makeKeyAndVisible();
    {
        host::WindowHost host(host::HostOptions{});
        ASSERT_TRUE(host.open()) << host.error();
        // Each case clicks 60 points beside the one before: its clicks are no part of that burst.
        double spot = 40;
        const int y = static_cast<int>(222 * host.scale());

        const struct {
            const char* name;
            // SDL's stamps of the two clicks, before the moment they are read.
            Uint32 firstAgo, secondAgo;
            // The server's times of the two clicks, after that of a move the window read at once
            // 1.5 s before: none off X.
            std::optional<uint32_t> firstServer, secondServer;
            int presses;
        } cases[] = {
            {"SDL's stamps a second apart", 1400, 400, {}, {}, 2},
            {"SDL's stamps 0.2 s apart", 600, 400, {}, {}, 1},
            {"read together, made a second apart by the server", 0, 0, 100, 1100, 2},
            {"read together, made 0.2 s apart by the server", 0, 0, 900, 1100, 1},
        };
        constexpr uint32_t kMoved = 4000000;
        std::vector<SDL_SysWMmsg> messages(6);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            pressed = 0;
            const Uint32 now = SDL_GetTicks();
            const int x = static_cast<int>(spot * host.scale());
            spot += 60;
            if (c.firstServer) queue(fromX(messages[0], MotionNotify, kMoved, now - 1500));
            for (const auto& [ago, server, m] :
                 {std::tuple{c.firstAgo, c.firstServer, 1}, std::tuple{c.secondAgo, c.secondServer, 3}}) {
                const Uint32 stamp = now - ago;
                if (server) queue(fromX(messages[m], ButtonPress, kMoved + *server, stamp));
                queue(mouseButton(SDL_MOUSEBUTTONDOWN, x, y, stamp));
                if (server) queue(fromX(messages[m + 1], ButtonRelease, kMoved + *server + 50, stamp));
                queue(mouseButton(SDL_MOUSEBUTTONUP, x, y, stamp));
            }
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            queue(quit);
            host.run();
            EXPECT_EQ(pressed, c.presses);
        }
    }
    window->setHidden(true);
    ui::FrameOnScreen::clear();
}

} // namespace
