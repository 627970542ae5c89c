#include "host/XErrors.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
// The extensions the display has set up, by their opcodes, to name an extension's request as
// the X library's own report does. (It defines min and max as macros: last.)
#include <X11/Xlibint.h>
#undef min
#undef max

namespace host {

namespace {

struct Recorded {
    std::mutex mutex;
    std::vector<XErrors::Error> errors;
    size_t more = 0;
};

Recorded& recorded() {
    // Never destroyed: the X library may report an error while the process ends.
    static auto* r = new Recorded;
    return *r;
}

// "BadWindow (invalid Window parameter)" -> "BadWindow".
std::string errorName(Display* display, int code) {
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    std::string name = text;
    if (const size_t space = name.find(' '); space != std::string::npos) name.erase(space);
    return name.empty() ? "error " + std::to_string(code) : name;
}

// "X_CreateGC" for a request of the core protocol, "X_GLXCreateContext" for an extension's
// that the X library's error database names, else the extension's name and its opcode.
std::string requestName(Display* display, int major, int minor) {
    char key[96];
    char text[256] = {};
    if (major < 128) {
        std::snprintf(key, sizeof key, "%d", major);
        XGetErrorDatabaseText(display, "XRequest", key, "", text, sizeof text);
        return text[0] ? std::string(text) : "request " + std::to_string(major);
    }
    const _XExtension* extension = display->ext_procs;
    while (extension && extension->codes.major_opcode != major)
        extension = extension->next;
    if (!extension || !extension->name)
        return "request " + std::to_string(major) + "." + std::to_string(minor);
    std::snprintf(key, sizeof key, "%s.%d", extension->name, minor);
    XGetErrorDatabaseText(display, "XRequest", key, "", text, sizeof text);
    return text[0] ? std::string(text) : std::string(extension->name) + " request " + std::to_string(minor);
}

// Called inside the X library, which holds the display for this thread meanwhile. The names
// come from the library's own tables and error database, as its default handler takes them
// here: nothing goes to the server. Returning goes on with the request's caller, which sees its
// request fail.
int recordError(Display* display, XErrorEvent* event) {
    Recorded& r = recorded();
    {
        std::lock_guard lock(r.mutex);
        if (r.errors.size() >= XErrors::kKept) {
            ++r.more;
            return 0;
        }
    }
    XErrors::Error error;
    error.code = event->error_code;
    error.request = event->request_code;
    error.minor = event->minor_code;
    error.resource = event->resourceid;
    error.what = errorName(display, error.code) + " on " + requestName(display, error.request, error.minor);
    std::lock_guard lock(r.mutex);
    if (r.errors.size() >= XErrors::kKept)
        ++r.more;
    else
        r.errors.push_back(std::move(error));
    return 0;
}

} // namespace

void XErrors::install() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(recordError); });
}

std::vector<XErrors::Error> XErrors::take(size_t* more) {
    Recorded& r = recorded();
    std::lock_guard lock(r.mutex);
    if (more) *more = r.more;
    r.more = 0;
    return std::exchange(r.errors, {});
}

unsigned long XErrors::windowOf(void* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info)) return 0;
    return info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

void XErrors::receiveSystemEvents() {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool XErrors::destroys(const void* sdlEvent, unsigned long xWindow) {
    const auto* e = static_cast<const SDL_Event*>(sdlEvent);
    if (xWindow == 0 || e->type != SDL_SYSWMEVENT || !e->syswm.msg) return false;
    const SDL_SysWMmsg& message = *e->syswm.msg;
    if (message.subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = message.msg.x11.event;
    return x.type == DestroyNotify && x.xdestroywindow.window == xWindow;
}

void XErrors::unmappedAsGone(void* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    // First in the connection's queue: a wait for it finds it without asking the server. Left
    // there when SDL does not wait, it names a window SDL no longer knows, and goes with the
    // connection.
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.send_event = True;
    unmapped.xunmap.display = info.info.x11.display;
    unmapped.xunmap.event = info.info.x11.window;
    unmapped.xunmap.window = info.info.x11.window;
    XPutBackEvent(info.info.x11.display, &unmapped);
}

} // namespace host
