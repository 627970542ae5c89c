#include "frameworks/widgets/ViewControllers/ViewControllerPresentModalVCAsSoonAsPossible.h"

#include "core/Lock.h"
#include "core/RunLoop.h"
#include "ui/ViewController.h"

#include <mutex>

namespace {

// Busy: it shows a controller already, or a presentation or dismissal is still running (the
// toolkit's form of an application that ignores touches for the while).
bool isBusy(const ui::ViewController& receiver) {
    return receiver.presentedViewController() || receiver.isBeingPresented() || receiver.isBeingDismissed();
}

void attempt(const std::weak_ptr<ui::ViewController>& weakReceiver,
             const std::shared_ptr<ui::ViewController>& controller, bool animated) {
    auto receiver = weakReceiver.lock();
    if (!receiver || !controller) return;
    // One lock for all: attempts for the same controller never overlap.
    std::lock_guard guard(core::classLock<ViewControllerPresentModalVCAsSoonAsPossible>());
    if (isBusy(*receiver)) {
        core::RunLoop::main().after(
            ViewControllerPresentModalVCAsSoonAsPossible::kRetryInterval,
            [weakReceiver, controller, animated] { attempt(weakReceiver, controller, animated); });
        return;
    }
    receiver->presentViewController(controller, animated);
}

} // namespace

void ViewControllerPresentModalVCAsSoonAsPossible::presentViewControllerAsSoonAsPossible(
    const std::shared_ptr<ui::ViewController>& receiver,
    const std::shared_ptr<ui::ViewController>& controller) {
    attempt(receiver, controller, false);
}

void ViewControllerPresentModalVCAsSoonAsPossible::presentModalViewControllerAnimatedAsSoonAsPossible(
    const std::shared_ptr<ui::ViewController>& receiver,
    const std::shared_ptr<ui::ViewController>& controller) {
    attempt(receiver, controller, true);
}
