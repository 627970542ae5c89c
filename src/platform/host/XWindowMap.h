#pragma once

namespace host {

// The window shown, restored and brought forward on X as SDL's X driver does it, but without
// SDL's wait for the server's MapNotify. SDL maps a window and then waits for that event for
// ever; a window manager, or the program of a window that another program took ours into,
// that selects SubstructureRedirect gets the map as a request instead, and one that does not
// answer (it hangs, or holds the window on purpose) never maps it. The window's main thread
// would wait inside the X library meanwhile: counting nothing, drawing nothing, taking no URL,
// deaf to the window's destruction. Here nothing waits for the mapping: SDL hears of it as of
// any other, through its MapNotify, when and if the server maps the window, and the
// application of the window's being shown.
class XWindowMap {
public:
    // Whether the SDL window (an SDL_Window*) is on X.
    static bool onX(void* sdlWindow);
    // Maps the X window of an SDL window (an SDL_Window*) on top of its siblings. A window the
    // server mapped at once (no window manager took the request) gets the keyboard focus, as
    // SDL gives it where no window manager would; with `activate`, the window manager is asked to
    // make the window the active one (_NET_ACTIVE_WINDOW), as SDL's restoring asks it. Waits for
    // no event: only for the server's answers, as any call on the display does.
    static void show(void* sdlWindow, bool activate);
};

} // namespace host
