/*
 * Puts up a one-button alert for a workout or a training plan change that could not be stored;
 * each entry point picks only the texts, and one shared helper shows them.
 */
#include "app/shell/NotSavedAlert.h"

#include "common/ZVLocalization.h"
#include "ui/AlertView.h"

namespace {

void show(const std::string& title, const std::string& message) {
    ui::AlertView::create(title, message, {}, localized("OK", "OK"))->show();
}

} // namespace

// The message promises that the training plan has not moved, so it fits only where the plan was
// not advanced.
void NotSavedAlert::showForWorkout() {
    show(localized("Workout Not Saved", "alert title when a workout could not be stored"),
         localized("This workout could not be saved on your device. Your training plan stays where it was.",
                   "alert message when a workout could not be stored"));
}

void NotSavedAlert::showForTrainingPlan() {
    show(localized("Training Plan Not Saved",
                   "alert title when a change of the training plan could not be stored"),
         localized("Your training plan could not be updated on your device.",
                   "alert message when a change of the training plan could not be stored"));
}
