/*
 * Both names are looked up through the shared localization under fixed English keys.
 */
#include "app/base/ExerciseTexts.h"

#include "common/ZVLocalization.h"

std::string LocalizedExerciseSingular() {
    return localized("Sit-Up", "Sit-Up (singular)");
}

std::string LocalizedExercisePlural() {
    return localized("Sit-Ups", "Sit-Ups (plural)");
}
