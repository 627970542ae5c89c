/*
 * Turns each request into one shared Attempt record and tries it at once, before the public call
 * returns. While the receiver answers Busy, the main run loop gets the same record again after
 * kRetryInterval. A request ends silently when wanted answers false, with false when no receiver
 * is found, and otherwise with the result of presentViewController passed to done.
 */
#include "ui/PresentWhenFree.h"

#include "core/RunLoop.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace ui {

namespace {

struct Attempt {
    bool onTop = false;
    // Filled by present only; with onTop set it stays empty and the receiver comes from the main
    // window.
    std::weak_ptr<ViewController> receiver;
    std::shared_ptr<ViewController> controller;
    bool animated = false;
    PresentWhenFree::Done done;
    PresentWhenFree::Wanted wanted;
};

void attempt(const std::shared_ptr<Attempt>& a) {
    // Asked before the receiver is looked up, so a request no longer wanted ends without done even
    // if its receiver is gone.
    if (a->wanted && !a->wanted()) return;
    std::shared_ptr<ViewController> receiver;
    if (a->onTop) {
        auto window = Window::mainWindow();
        receiver = window ? window->topViewController() : nullptr;
    } else {
        receiver = a->receiver.lock();
    }
    if (!receiver) {
        if (a->done) a->done(false);
        return;
    }
    if (receiver->readinessToPresent(a->controller) == ViewController::PresentationReadiness::Busy) {
        // The lambda's copy of the pointer keeps the record, and the controller in it, alive
        // between tries.
        core::RunLoop::main().after(PresentWhenFree::kRetryInterval, [a] { attempt(a); });
        return;
    }
    // Free, or refused for good: presentViewController says why in the log.
    const bool shown = receiver->presentViewController(a->controller, a->animated);
    if (a->done) a->done(shown);
}

// The first try of a presentation, over the window's top screen or over the receiver; the tries
// after it come from the run loop.
void begin(bool onTop, const std::shared_ptr<ViewController>& receiver,
           const std::shared_ptr<ViewController>& controller, bool animated, PresentWhenFree::Done done,
           PresentWhenFree::Wanted wanted) {
    attempt(std::make_shared<Attempt>(
        Attempt{onTop, receiver, controller, animated, std::move(done), std::move(wanted)}));
}

} // namespace

void PresentWhenFree::present(const std::shared_ptr<ViewController>& receiver,
                              const std::shared_ptr<ViewController>& controller, bool animated, Done done,
                              Wanted wanted) {
    begin(false, receiver, controller, animated, std::move(done), std::move(wanted));
}

void PresentWhenFree::presentOnTop(const std::shared_ptr<ViewController>& controller, bool animated,
                                   Done done, Wanted wanted) {
    begin(true, nullptr, controller, animated, std::move(done), std::move(wanted));
}

} // namespace ui
