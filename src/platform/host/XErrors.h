#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace host {

// The X protocol errors of the process's connections to its display. The X library's default
// handler of an error prints it and ends the whole process, whatever the error; here a handler
// of our own only records it, and the window's code decides what it means: during the opening,
// a display that cannot be opened; on the window's own X window, a window that is gone;
// otherwise a line, and the run goes on.
//
// The handler is called by the X library on the thread that read the error, inside the
// library, with the display held for that thread: it sends nothing to the server and calls no
// code of the application.
class XErrors {
public:
    struct Error {
        int code = 0;               // BadWindow, BadValue...
        int request = 0;            // the major opcode of the request it refused
        int minor = 0;              // for an extension's request, the extension's own opcode
        unsigned long resource = 0; // the resource the request named
        // "BadRequest on X_CreateGC", as the X library names them.
        std::string what;
    };

    // Every error whose code is one of these names a window or drawable that does not exist.
    static constexpr int kBadWindow = 3;
    static constexpr int kBadDrawable = 9;
    // How many errors wait to be taken; past it they are only counted.
    static constexpr size_t kKept = 32;

    // Installs the handler, once. Call before SDL's video starts: SDL's X driver installs
    // handlers of its own that pass what they do not handle on to the one installed before
    // them, so that they chain to this one.
    static void install();

    // The errors recorded since the last take (at most kKept), and in *more how many more came.
    static std::vector<Error> take(size_t* more = nullptr);

    // The X window of an SDL window (an SDL_Window*) on X; 0 on another display.
    static unsigned long windowOf(void* sdlWindow);
    // From now on SDL hands the application the X library's events as well (SDL_SYSWMEVENT),
    // so that a window destroyed by another program is seen even when nothing is drawn.
    static void receiveSystemEvents();
    // Whether the event (an SDL_Event*) tells that the X window was destroyed.
    static bool destroys(const void* sdlEvent, unsigned long xWindow);
    // SDL hides a window it takes for shown before it destroys it, and on X waits for the
    // server's UnmapNotify of it. A window that is gone may never have been unmapped itself (the
    // server destroyed it with a parent that another program gave it): none comes, and the wait
    // would never end. The X window of an SDL window (an SDL_Window*) that is gone is told
    // unmapped to SDL's connection here, as the server would, so that its destruction waits on
    // nothing.
    static void unmappedAsGone(void* sdlWindow);
};

} // namespace host
