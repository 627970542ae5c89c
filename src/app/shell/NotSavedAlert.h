#pragma once

// Tells the user, in his language, that something he did could not be stored on the device:
// a finished workout, or a change of his place in the training plan. One "OK" button.
struct NotSavedAlert {
    static void showForWorkout();
    static void showForTrainingPlan();
};
