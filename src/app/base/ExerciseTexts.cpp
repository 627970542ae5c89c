#include "app/base/ExerciseTexts.h"

#include "common/ZVLocalization.h"

const std::string& LocalizedExerciseSingular() {
    static const std::string text = localized("Sit-Up", "Sit-Up (singular)");
    return text;
}

const std::string& LocalizedExercisePlural() {
    static const std::string text = localized("Sit-Ups", "Sit-Ups (plural)");
    return text;
}
