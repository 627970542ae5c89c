#pragma once
// An X client of the test's own on the test's virtual display. With no window manager there,
// it plays the desktop: it finds the application's window, shows a window of another program,
// gives the keyboard focus, minimises and restores a window as a window manager does (unmapping
// and mapping it where it is in the stacking order), takes a window into a frame of its own or
// withholds maps as a window manager that does not answer, and reads what a window shows.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace rizaretest {

class XDisplayClient {
public:
    using WindowId = unsigned long;

    explicit XDisplayClient(const std::string& display);
    ~XDisplayClient();
    XDisplayClient(const XDisplayClient&) = delete;
    XDisplayClient& operator=(const XDisplayClient&) = delete;

    bool connected() const;
    // The top-level window with that title; 0 while there is none.
    WindowId windowTitled(const std::string& title);
    // A window of another program, shown at that place on top of the others.
    WindowId showWindow(int x, int y, int width, int height);
    // Gives the window the keyboard focus.
    void focus(WindowId window);
    void minimise(WindowId window);
    void restore(WindowId window);
    // Asks the window's program to close it, as a window manager's close button does
    // (WM_DELETE_WINDOW).
    void askToClose(WindowId window);
    // The top-level windows that are shown, from the bottom to the top.
    std::vector<WindowId> shownFromBottomToTop();
    // How many pixels of the window have the colour 0xRRGGBB; 0 while it is not shown.
    size_t pixelsOfColour(WindowId window, uint32_t rgb);
    // A part of a window, in the window's coordinates.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // As above, of the pixels in that part of the window (a field, a bar).
    size_t pixelsOfColour(WindowId window, uint32_t rgb, const Area& area);
    // How many pixels the window has; 0 while it is not shown.
    size_t pixelCount(WindowId window);
    // How many pixels of the window have each colour 0xRRGGBB, from one look at it; none while it
    // is not shown.
    std::unordered_map<uint32_t, size_t> colourCounts(WindowId window);
    // The centre of the pixels of the colour 0xRRGGBB in the window (a button of a colour of
    // its own), in the window's coordinates; none while there are none.
    struct Point {
        int x = 0, y = 0;
    };
    std::optional<Point> centreOfColour(WindowId window, uint32_t rgb);
    // Takes the window of another program into a window of this client's, shown, as a reparenting
    // window manager puts it in its frame, but without keeping it in a save-set: the server
    // destroys it with this client's windows once the client's connection ends (the client is
    // destroyed, or ends). The window of this client's.
    WindowId takeIntoWindowOfItsOwn(WindowId window);
    // The root window of the display's screen.
    WindowId root();
    // Takes the requests to map, move or resize the window's children as its own, as a window
    // manager does on the root and in its frames (SubstructureRedirect), and never answers them:
    // a window manager that hangs, or holds the windows on purpose. False when another client
    // takes them already.
    bool withholdMapsIn(WindowId window);
    // Destroys a window (of any client), as XDestroyWindow does.
    void destroy(WindowId window);
    // What the window shows, row by row, as 0xRRGGBB; empty while it is not shown.
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        bool operator==(const Picture&) const = default;
    };
    Picture picture(WindowId window);
    // The process that says it shows the window (_NET_WM_PID); 0 when none says so.
    long processOf(WindowId window);

private:
    struct Connection;
    // The window's pixels as 0xRRGGBB; none while it is not shown.
    std::vector<uint32_t> pixels(WindowId window);
    std::unique_ptr<Connection> _x;
};

} // namespace rizaretest
