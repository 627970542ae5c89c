#pragma once
#include <string>

// The localized exercise names that the screens, the sharing texts and the training reminder
// share: looked up once, in the user's language, at first use (the application delegate's
// class set-up makes that first use at launch).
const std::string& LocalizedExerciseSingular();
const std::string& LocalizedExercisePlural();
