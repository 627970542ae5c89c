#pragma once
#include <functional>
#include <memory>

namespace ui {

class ViewController;

// Presenting a controller once the screen allows it. presentViewController refuses while the
// presenting context shows another controller or a presentation or dismissal is under way
// there (a page closing as the next one is asked for); these wait instead and try again every
// kRetryInterval, without limit, until the context is free. Main thread.
//
// `done` hears true once the controller is shown, false when it cannot be: the receiver went
// away, or the presentation is refused for another reason than a busy screen (see
// ViewController::readinessToPresent). `wanted`, asked before each try, ends the tries
// without a word once it answers false (what the controller was for is over).
struct PresentWhenFree {
    static constexpr double kRetryInterval = 0.5;
    using Done = std::function<void(bool shown)>;
    using Wanted = std::function<bool()>;

    // From `receiver`, held weakly.
    static void present(const std::shared_ptr<ViewController>& receiver,
                        const std::shared_ptr<ViewController>& controller, bool animated, Done done = {},
                        Wanted wanted = {});
    // From the top controller of the main window (Window::mainWindow), looked for again at each
    // try; false at once when no shown window has a controller.
    static void presentOnTop(const std::shared_ptr<ViewController>& controller, bool animated, Done done = {},
                             Wanted wanted = {});
};

} // namespace ui
