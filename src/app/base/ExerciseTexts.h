#pragma once
#include <string>

// The localized exercise names that the screens, the sharing texts and the training reminder
// share, in the language the texts are shown in now. A process shows one language, so the
// application sees the same names all along; the strings tables are read once and kept, so a
// lookup costs little.
std::string LocalizedExerciseSingular();
std::string LocalizedExercisePlural();
