#pragma once
#include "app/workout/WorkoutViewController.h"

// The workout screen for a day of the training plan: one set per planned set, each ending at
// its target and followed by its planned pause; the last set counts on past its target.
class TrainingViewController : public WorkoutViewController {
    UI_OBJECT(TrainingViewController, WorkoutViewController)

public:
    static std::shared_ptr<TrainingViewController> loadFromNib();

    // None without a plan day.
    std::shared_ptr<RizareWorkout> setupWorkout() override;
    void viewDidLoad() override;
};
