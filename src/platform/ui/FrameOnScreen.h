#pragma once
#include "ui/DrawnViews.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

class Layer;
class View;
class Window;

// The picture of the screen that the person sees while clicking: the last frame a window host
// showed, which may be some frames behind the windows as they are (a frame takes a while to draw
// on a busy machine, and an animation ends by the clock meanwhile). A click goes to what that
// frame shows as well as to what is drawn now: a window shown there takes the clicks on it even
// once it has gone or faded out by the clock (an alert after its OK), and what moves or fades
// there without taking touches takes none, even once its animation has ended by the clock (an
// alert fading in). Main thread.
//
// Without a host nothing is on a screen (headless runs, the tests of screens): clicks then go by
// what is drawn now alone.
class FrameOnScreen {
public:
    // What a frame drawn now shows: the windows drawn that take touches, and the layers in them
    // that move without taking touches.
    static FrameOnScreen capture();
    // The frame is now on the person's screen (the host once it has shown it); the one before it
    // was until then.
    static void show(FrameOnScreen frame);
    // Nothing on a screen any more.
    static void clear();

    // Of the windows the frame on the screen shows at the screen point, the one in front; false
    // when it shows none there (or no frame is on a screen). `window` is null when that window
    // has gone since.
    static bool windowShownAt(Point screenPoint, std::shared_ptr<Window>& window, double& level,
                              uint64_t& order);
    // Whether the frame on the screen shows the layer moving or fading without taking touches.
    static bool showsMoving(const Layer& layer);
    // Whether the frame on the screen shows something that stands over the screens of the
    // window coming or going at the point (window coordinates; Window::isCoverMovingAt), even
    // one that has stood still or gone by the clock since.
    static bool showsCoverMovingAt(const Window& window, Point point);
    // Whether it shows one anywhere in the window.
    static bool showsCoverMoving(const Window& window);
    // Whether it shows the view at the point of its window (window coordinates;
    // DrawnViews::drawsAt): a view it does not show there (one that came or moved there since,
    // or that it shows still on its way) takes no click there. True when no frame is on a screen.
    static bool showsViewAt(const View& view, Point windowPoint);
    // Where the frame on the screen shows the views; without one, where they are drawn now.
    static DrawnViews shownViews();

private:
    struct ShownWindow {
        std::weak_ptr<Window> window;
        double level = 0;
        uint64_t order = 0;
        Rect frame;
        // Window coordinates: Window::coversMovingNow as the frame was drawn.
        std::vector<Rect> movingCovers;
    };
    std::vector<ShownWindow> _windows; // back to front
    std::vector<std::weak_ptr<const Layer>> _moving;
    DrawnViews _views;
};

} // namespace ui
