#include "frameworks/widgets/ViewControllers/ViewControllerPresentModalVCAsSoonAsPossible.h"

#include "ui/PresentWhenFree.h"
#include "ui/ViewController.h"

static_assert(ViewControllerPresentModalVCAsSoonAsPossible::kRetryInterval ==
              ui::PresentWhenFree::kRetryInterval);

// The toolkit waits for the receiver's presentation context, not the receiver alone: a screen
// inside a tab or a navigation stack presents through the container at the top, which may be
// busy while the screen itself presents nothing.
void ViewControllerPresentModalVCAsSoonAsPossible::presentViewControllerAsSoonAsPossible(
    const std::shared_ptr<ui::ViewController>& receiver,
    const std::shared_ptr<ui::ViewController>& controller) {
    if (!receiver || !controller) return;
    ui::PresentWhenFree::present(receiver, controller, false);
}

void ViewControllerPresentModalVCAsSoonAsPossible::presentModalViewControllerAnimatedAsSoonAsPossible(
    const std::shared_ptr<ui::ViewController>& receiver,
    const std::shared_ptr<ui::ViewController>& controller) {
    if (!receiver || !controller) return;
    ui::PresentWhenFree::present(receiver, controller, true);
}
