/*
 * Plays the other programs on a test's X display through one Xlib connection per object. A call
 * that changes something sends its request and then waits in XSync, so the server has carried it
 * out before the call returns and a second connection or process can see it. Calls that look at
 * colours go through picture(), which copies the window's image out of the server, and count or
 * search in that copy. The error handler belongs to the process, not to the object, so all clients
 * in the test share it. The connection owns the windows made here: closing it makes the server
 * destroy them.
 */
#include "XDisplayClient.h"

#include <algorithm>
#include <atomic>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace rizaretest {

namespace {

// A window that went away meanwhile is no failure of the test's: the call finds nothing.
int ignoreErrors(Display*, XErrorEvent*) {
    // Xlib ignores this value; what matters is that the handler returns, since Xlib's default one
    // prints the error and ends the process.
    return 0;
}

} // namespace

// Keeps the Xlib types out of the header. Closing the display also destroys the windows this
// client created, and with a frame the window taken into it.
struct XDisplayClient::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

XDisplayClient::XDisplayClient(const std::string& display)
    : _x(std::make_unique<Connection>()) {
    // Set before the first request, so that no error reaches the default handler.
    XSetErrorHandler(ignoreErrors);
    // Null when the display can't be opened. The other methods use the pointer unchecked, so
    // connected() has to hold before they are called.
    _x->display = XOpenDisplay(display.c_str());
}

XDisplayClient::~XDisplayClient() = default;

bool XDisplayClient::connected() const {
    return _x->display != nullptr;
}

// Looks at the root's direct children, from the bottom of the stack up, and takes the first match.
// A window taken into a frame is no longer among them, so its id has to be fetched before that.
XDisplayClient::WindowId XDisplayClient::windowTitled(const std::string& title) {
    Display* d = _x->display;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    WindowId found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        // A window without a name gives 0 here and is passed over; a name that is returned belongs
        // to the caller and is freed below.
        if (XFetchName(d, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

XDisplayClient::WindowId XDisplayClient::showWindow(int x, int y, int width, int height) {
    Display* d = _x->display;
    const Window window =
        XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, BlackPixel(d, 0), WhitePixel(d, 0));
    XStoreName(d, window, "another program");
    XMapRaised(d, window);
    XSync(d, False);
    return window;
}

void XDisplayClient::focus(WindowId window) {
    // The server refuses the focus for a window that is not viewable; that error is ignored and
    // the focus stays where it was.
    XSetInputFocus(_x->display, window, RevertToParent, CurrentTime);
    XSync(_x->display, False);
}

void XDisplayClient::minimise(WindowId window) {
    XUnmapWindow(_x->display, window);
    XSync(_x->display, False);
}

void XDisplayClient::restore(WindowId window) {
    // A plain map, not XMapRaised, keeps the window's place in the stack. Where another client has
    // selected SubstructureRedirect on the parent, this becomes a request to that client and the
    // window stays unmapped.
    XMapWindow(_x->display, window);
    XSync(_x->display, False);
}

void XDisplayClient::askToClose(WindowId window) {
    Display* d = _x->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever that client has selected.
    XSendEvent(d, window, False, NoEventMask, &event);
    XSync(d, False);
}

std::vector<XDisplayClient::WindowId> XDisplayClient::shownFromBottomToTop() {
    Display* d = _x->display;
    std::vector<WindowId> shown;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // IsViewable needs the ancestors mapped too. A window that went away since the query gives
        // 0 and is left out.
        if (XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable)
            shown.push_back(children[i]);
    }
    if (children) XFree(children);
    return shown;
}

std::vector<uint32_t> XDisplayClient::pixels(WindowId window) {
    return picture(window).pixels;
}

XDisplayClient::Picture XDisplayClient::picture(WindowId window) {
    Display* d = _x->display;
    Picture found;
    XWindowAttributes attributes{};
    // XGetImage fails on a window that is not viewable, so such a window gives an empty picture of
    // 0 by 0.
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) return found;
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return found;
    found.width = image->width;
    found.height = image->height;
    found.pixels.reserve(static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
    // Rows go from top to bottom, so the pixel at x, y lies at y * width + x. The mask drops what
    // a 32-bit visual holds above the colour: 0xff336699 becomes 0x336699.
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            found.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    return found;
}

long XDisplayClient::processOf(WindowId window) {
    Display* d = _x->display;
    // True asks for the atom without creating it: if no client has ever named it, no window can
    // carry the property.
    const Atom property = XInternAtom(d, "_NET_WM_PID", True);
    if (property == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // Xlib hands out format 32 data as an array of long, even where long has 64 bits, hence
        // the cast to long and not to a 32-bit type.
        if (type == XA_CARDINAL && format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

size_t XDisplayClient::pixelsOfColour(WindowId window, uint32_t rgb) {
    const std::vector<uint32_t> all = pixels(window);
    return static_cast<size_t>(std::count(all.begin(), all.end(), rgb));
}

size_t XDisplayClient::pixelsOfColour(WindowId window, uint32_t rgb, const Area& area) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(_x->display, window, &attributes) || attributes.width <= 0) return 0;
    const std::vector<uint32_t> all = pixels(window);
    const size_t width = static_cast<size_t>(attributes.width);
    size_t found = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        // Turns the index back into a place: with a width of 200, index 450 is x 50, y 2. The
        // area's right and bottom edges are exclusive.
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        if (all[i] == rgb && x >= area.x && x < area.x + area.width && y >= area.y &&
            y < area.y + area.height)
            ++found;
    }
    return found;
}

size_t XDisplayClient::pixelCount(WindowId window) {
    return pixels(window).size();
}

std::unordered_map<uint32_t, size_t> XDisplayClient::colourCounts(WindowId window) {
    std::unordered_map<uint32_t, size_t> counts;
    for (uint32_t rgb : pixels(window))
        ++counts[rgb];
    return counts;
}

std::optional<XDisplayClient::Point> XDisplayClient::centreOfColour(WindowId window, uint32_t rgb) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(_x->display, window, &attributes) || attributes.width <= 0) return std::nullopt;
    const std::vector<uint32_t> all = pixels(window);
    const size_t width = static_cast<size_t>(attributes.width);
    // The bounds start inverted, so the first match sets all four. The result is the middle of the
    // box around the matches, not their mean: columns 10 to 29 give (10 + 29) / 2 = 19. A label
    // drawn over a button thus doesn't shift it, but a stray pixel of the same colour elsewhere
    // does.
    size_t found = 0, left = width, right = 0, top = all.size(), bottom = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] != rgb) continue;
        ++found;
        left = std::min(left, i % width);
        right = std::max(right, i % width);
        top = std::min(top, i / width);
        bottom = std::max(bottom, i / width);
    }
    if (found == 0) return std::nullopt;
    return Point{static_cast<int>((left + right) / 2), static_cast<int>((top + bottom) / 2)};
}

XDisplayClient::WindowId XDisplayClient::takeIntoWindowOfItsOwn(WindowId window) {
    Display* d = _x->display;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, window, &attributes)) return 0;
    // A frame a little larger than the window, as a window manager's with its border.
    constexpr int kBorder = 4;
    // A window of 300 by 200 gets a frame of 308 by 208 and sits at 4, 4 inside it.
    const Window frame = XCreateSimpleWindow(d, DefaultRootWindow(d), attributes.x, attributes.y,
                                             static_cast<unsigned>(attributes.width + 2 * kBorder),
                                             static_cast<unsigned>(attributes.height + 2 * kBorder), 0,
                                             BlackPixel(d, 0), WhitePixel(d, 0));
    XStoreName(d, frame, "a frame of another program");
    XMapRaised(d, frame);
    // The server unmaps a mapped window, moves it and maps it again. The frame is mapped already,
    // so the window can be viewable again at once.
    XReparentWindow(d, window, frame, kBorder, kBorder);
    XSync(d, False);
    return frame;
}

XDisplayClient::WindowId XDisplayClient::root() {
    return DefaultRootWindow(_x->display);
}

namespace {
// Whether a request was refused as one that another client's selection excludes. The handler is
// the process's: clients on other threads meanwhile are ignored as before, but for this.
std::atomic<bool> accessRefused = false;
// Runs inside the XSync of whichever thread meets an error, hence the atomic flag. Other errors
// are dropped as in ignoreErrors.
int noteAccessRefused(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) accessRefused = true;
    return 0;
}
} // namespace

// The server grants SubstructureRedirect on a window to one client at a time and answers a second
// with BadAccess. The redirect lasts while this connection is open; the requests it brings are
// never read, which is what withholds the maps.
bool XDisplayClient::withholdMapsIn(WindowId window) {
    Display* d = _x->display;
    // Brings in errors of earlier requests while the old handler is still set, so they are not
    // taken for a refusal of this one.
    XSync(d, False);
    accessRefused = false;
    const auto before = XSetErrorHandler(noteAccessRefused);
    XSelectInput(d, window, SubstructureRedirectMask);
    // XSelectInput is merely queued; its error must arrive before the old handler returns and the
    // flag is read.
    XSync(d, False);
    XSetErrorHandler(before);
    return !accessRefused;
}

void XDisplayClient::destroy(WindowId window) {
    // The server destroys the children too, so destroying a frame takes the application's window
    // inside it along, whoever created it.
    XDestroyWindow(_x->display, window);
    XSync(_x->display, False);
}

} // namespace rizaretest
