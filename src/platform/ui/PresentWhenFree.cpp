#include "ui/PresentWhenFree.h"

#include "core/RunLoop.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace ui {

namespace {

struct Attempt {
    bool onTop = false;
    std::weak_ptr<ViewController> receiver;
    std::shared_ptr<ViewController> controller;
    bool animated = false;
    PresentWhenFree::Done done;
    PresentWhenFree::Wanted wanted;
};

void attempt(const std::shared_ptr<Attempt>& a) {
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
        core::RunLoop::main().after(PresentWhenFree::kRetryInterval, [a] { attempt(a); });
        return;
    }
    // Free, or refused for good: presentViewController says why in the log.
    const bool shown = receiver->presentViewController(a->controller, a->animated);
    if (a->done) a->done(shown);
}

} // namespace

void PresentWhenFree::present(const std::shared_ptr<ViewController>& receiver,
                              const std::shared_ptr<ViewController>& controller, bool animated, Done done,
                              Wanted wanted) {
    auto a = std::make_shared<Attempt>();
    a->receiver = receiver;
    a->controller = controller;
    a->animated = animated;
    a->done = std::move(done);
    a->wanted = std::move(wanted);
    attempt(a);
}

void PresentWhenFree::presentOnTop(const std::shared_ptr<ViewController>& controller, bool animated,
                                   Done done, Wanted wanted) {
    auto a = std::make_shared<Attempt>();
    a->onTop = true;
    a->controller = controller;
    a->animated = animated;
    a->done = std::move(done);
    a->wanted = std::move(wanted);
    attempt(a);
}

} // namespace ui
