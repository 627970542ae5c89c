#pragma once
#include <memory>

namespace ui {
class ViewController;
}

// Presenting a controller as soon as the screen allows it: while the receiver (or the container
// it presents through) shows another controller or a presentation or dismissal is under way,
// the attempt is made again every 0.5 s, without limit; the tries end with the receiver
// (ui/PresentWhenFree.h).
struct ViewControllerPresentModalVCAsSoonAsPossible {
    static constexpr double kRetryInterval = 0.5;
    // Presents without animation.
    static void presentViewControllerAsSoonAsPossible(const std::shared_ptr<ui::ViewController>& receiver,
                                                      const std::shared_ptr<ui::ViewController>& controller);
    // The same, presented with animation.
    static void
    presentModalViewControllerAnimatedAsSoonAsPossible(const std::shared_ptr<ui::ViewController>& receiver,
                                                       const std::shared_ptr<ui::ViewController>& controller);
};
