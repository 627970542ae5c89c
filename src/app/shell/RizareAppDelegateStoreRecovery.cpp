// What the application delegate does when its store could not be read: the store base kept the
// damaged file aside and began a new store; the user hears of it once the launch has finished.
#include "app/shell/RizareAppDelegate.h"

#include "common/ZVLocalization.h"
#include "core/DispatchQueue.h"
#include "core/Format.h"
#include "ui/AlertView.h"

void RizareAppDelegate::persistentStoreWasSetAside(const std::string& keptPath) {
    std::string title =
        localized("Your training history could not be read", "the store of workouts was damaged (title)");
    std::string message =
        core::format(localized("The old file is kept as %@. New workouts are saved in a new history.",
                               "the damaged store was set aside: where the old file is"),
                     keptPath);
    // The store opens in the middle of the launch (or of a fetch): the alert comes after it.
    core::DispatchQueue::main()->async(
        [title, message] { ui::AlertView::create(title, message, {}, localized("OK", "OK"))->show(); });
}
