/*
 * Adapts the shared workout screen to a day of the training plan. The base class asks setupWorkout
 * for a workout whenever it resets the screen, and the sets built here then drive its counting and
 * pauses.
 */
#include "app/workout/TrainingViewController.h"

#include "app/database/TrainingsSetEntity.h"
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/WorkoutScreenTexts.h"
#include "app/workout/WorkoutSetsCountView.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(TrainingViewController, "TrainingViewController")

void TrainingViewController::registerMembers(ui::ClassBuilder<TrainingViewController>&) {}

std::shared_ptr<TrainingViewController> TrainingViewController::loadFromNib() {
    auto controller = std::make_shared<TrainingViewController>();
    // Both screens share one layout.
    controller->setNibName("WorkoutViewController");
    return controller;
}

std::shared_ptr<RizareWorkout> TrainingViewController::setupWorkout() {
    if (!trainingsDay()) return nullptr;
    auto workout = RizareWorkout::create(workoutType());
    for (const auto& planned : trainingsDay().sets()) {
        // A planned set of zero repetitions is left out, so the workout can hold fewer sets than
        // the day, or none at all.
        if (planned.repetitions() == 0) continue;
        workout->addSet(RizareSet::setForWorkoutWithRepetitionsAndPause(workout, planned.repetitions(),
                                                                        planned.pauseSeconds()));
    }
    // The last set counts on past its target instead of ending there.
    if (!workout->sets().empty()) workout->sets().back()->setAutoStop(false);
    workout->setEnableSetTimeout(false);
    return workout;
}

void TrainingViewController::viewDidLoad() {
    WorkoutViewController::viewDidLoad();
    // The base class sets its own caption in viewDidLoad, so this has to come after the base call
    // to replace it.
    _setsCountView->setLeftCaption(
        WorkoutScreenTexts::localized("Training", "set counter label (training mode)"));
}
