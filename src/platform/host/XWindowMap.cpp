#include "host/XWindowMap.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace host {

namespace {

struct XWindow {
    Display* display = nullptr;
    Window window = 0;
};

XWindow xWindowOf(void* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return {};
    return {info.info.x11.display, info.info.x11.window};
}

} // namespace

bool XWindowMap::onX(void* sdlWindow) {
    return xWindowOf(sdlWindow).display != nullptr;
}

void XWindowMap::show(void* sdlWindow, bool activate) {
    const XWindow x = xWindowOf(sdlWindow);
    if (!x.display) return;
    XMapRaised(x.display, x.window);
    // Once the server has taken the request, the window is mapped, unless another client took the
    // map as a request of its own (a window manager): that one maps it, or never does.
    XSync(x.display, False);
    XWindowAttributes attributes{};
    const bool viewable =
        XGetWindowAttributes(x.display, x.window, &attributes) != 0 && attributes.map_state == IsViewable;
    // Nobody who manages windows gives it the focus then (it would come with a FocusIn, which the
    // application's activity follows).
    if (viewable) XSetInputFocus(x.display, x.window, RevertToNone, CurrentTime);
    if (activate) {
        XEvent active{};
        active.xclient.type = ClientMessage;
        active.xclient.window = x.window;
        active.xclient.message_type = XInternAtom(x.display, "_NET_ACTIVE_WINDOW", False);
        active.xclient.format = 32;
        // From an application, its last input's time unknown.
        active.xclient.data.l[0] = 1;
        active.xclient.data.l[1] = CurrentTime;
        const Window root = attributes.root ? attributes.root : DefaultRootWindow(x.display);
        XSendEvent(x.display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &active);
    }
    XFlush(x.display);
}

} // namespace host
