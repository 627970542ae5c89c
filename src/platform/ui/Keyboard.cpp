/*
 * Keeps one flag for the whole process, false until setPhysical() changes it.
 */
#include "ui/Keyboard.h"

namespace ui {

namespace {
bool physicalKeyboard = false;
} // namespace

void Keyboard::setPhysical(bool physical) {
    physicalKeyboard = physical;
}

bool Keyboard::isPhysical() {
    return physicalKeyboard;
}

} // namespace ui
