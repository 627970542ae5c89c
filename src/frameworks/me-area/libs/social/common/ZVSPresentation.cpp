#include "frameworks/me-area/libs/social/common/ZVSPresentation.h"

#include "ui/ViewController.h"
#include "ui/Window.h"

// A presenter that is null or refuses leads to the second attempt. The top screen is skipped when
// it is that same presenter, which has just refused.
bool ZVSPresentSheet(const std::shared_ptr<ui::ViewController>& presenter,
                     const std::shared_ptr<ui::ViewController>& sheet) {
    if (presenter && presenter->presentViewController(sheet, true)) return true;
    auto window = ui::Window::keyWindow();
    auto top = window ? window->topViewController() : nullptr;
    return top && top != presenter && top->presentViewController(sheet, true);
}
