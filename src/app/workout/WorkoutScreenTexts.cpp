/*
 * Upper-cases screen texts, reading the current locale afresh on each call.
 */
#include "app/workout/WorkoutScreenTexts.h"

#include "core/Locale.h"
#include "core/TextCase.h"

std::string WorkoutScreenTexts::upper(const std::string& text) {
    return core::TextCase::upper(text, core::Locale::current().identifier());
}
