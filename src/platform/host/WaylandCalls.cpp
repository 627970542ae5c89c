#include "host/WaylandCalls.h"

#include "host/DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

struct wl_display;
struct wl_event_queue;

extern "C" int wl_display_roundtrip(wl_display* display);

namespace host {

namespace {

// The library's own definition of the call, past this program's.
template <typename Function> Function library(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// A call's result, after a broken connection was handed on. A result below 0 alone is no
// broken connection (a flush whose buffer is full says "try again"); the display's error is.
int checked(wl_display* display, int result) {
    if (result >= 0) return result;
    static const auto error = library<int (*)(wl_display*)>("wl_display_get_error");
    if (error && error(display) != 0) DisplayWatch::connectionBroken();
    return result;
}

} // namespace

void waylandRoundTrip(void* sdlWindow) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info)) return;
    if (info.subsystem == SDL_SYSWM_WAYLAND) ::wl_display_roundtrip(info.info.wl.display);
#else
    (void)sdlWindow;
#endif
}

} // namespace host

// The calls, under the library's names. Each one finds the library's own once.
#define RIZARE_WAYLAND_CALL(name, parameters, arguments)                                                     \
    extern "C" int name parameters {                                                                         \
        static const auto call = host::library<int(*) parameters>(#name);                                    \
        return host::checked(display, call ? call arguments : -1);                                           \
    }

RIZARE_WAYLAND_CALL(wl_display_roundtrip, (wl_display * display), (display))
RIZARE_WAYLAND_CALL(wl_display_roundtrip_queue, (wl_display * display, wl_event_queue* queue),
                    (display, queue))
RIZARE_WAYLAND_CALL(wl_display_dispatch, (wl_display * display), (display))
RIZARE_WAYLAND_CALL(wl_display_dispatch_queue, (wl_display * display, wl_event_queue* queue),
                    (display, queue))
RIZARE_WAYLAND_CALL(wl_display_dispatch_pending, (wl_display * display), (display))
RIZARE_WAYLAND_CALL(wl_display_dispatch_queue_pending, (wl_display * display, wl_event_queue* queue),
                    (display, queue))
RIZARE_WAYLAND_CALL(wl_display_flush, (wl_display * display), (display))
RIZARE_WAYLAND_CALL(wl_display_read_events, (wl_display * display), (display))

#undef RIZARE_WAYLAND_CALL
