#pragma once
#include <functional>
#include <memory>

namespace ui {

class ViewController;

// What work begun on a screen has to show there (a request's answer): shown at once while the
// screen is in front; kept while something covers it (a screen presented over it, its window
// hidden) and shown once it is in front again; dropped once the person has left it
// (ViewController::presence). Main thread.
struct WhenInFront {
    // `shown` runs when the screen is in front, now or later; `left` instead when the screen has
    // been left (or has gone) first. At most one of them runs, at most once.
    static void run(const std::shared_ptr<ViewController>& screen, std::function<void()> shown,
                    std::function<void()> left = {});
};

} // namespace ui
