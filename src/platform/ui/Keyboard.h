#pragma once

namespace ui {

// The keyboard that text is typed on. On the device it is the on-screen keyboard, which comes
// up over the bottom of the screen while a text field edits, so screens move their fields out
// of its way; in the window a physical keyboard types and covers nothing.
struct Keyboard {
    // True where a physical keyboard types (the window): no on-screen keyboard comes up.
    static void setPhysical(bool physical);
    static bool isPhysical();
};

} // namespace ui
