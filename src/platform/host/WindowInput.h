#pragma once
#include "ui/Geometry.h"

#include <memory>
#include <string>

namespace ui {
class Window;
}

namespace host {

// What the window does with input a phone does not have.

// The window drawn in front at the screen point that takes touches (ui::Window::windowAt): the
// one a click there goes to, if any. One still fading in or out takes it, for nothing.
std::shared_ptr<ui::Window> windowAt(ui::Point p);

// A notch of the mouse wheel, in points.
inline constexpr double kWheelNotch = 40;

// The mouse wheel: scrolls the innermost scroll view under the screen point that can still
// move that way by `delta` points (positive: towards the end of the content), as far as its
// content goes, or turns the picker wheel there a row a notch (kWheelNotch; positive: towards
// the later rows). True when something moved; the next press then begins a burst of its own
// (the person moved what lies under the pointer, not the press before).
bool scrollWheel(ui::Point at, ui::Point delta);

// The left mouse button as a finger: a press, the moves while it is down and the release make
// one touch of the window under the press (screen points). A press on the main window's status
// bar scrolls its content to the top instead, as a tap there does on the phone. Each is timed
// when the person made it (`time` on the clock: the input event's own time), not when it is
// handled: a main thread that was held up takes a press made a second after another as one of
// its own.
//
// A burst of presses (a double click: each within ui::Window::kBurstInterval seconds and
// kBurstDistance points of the one before, in any window) is one press: once one was taken, a
// press after it on the same control (a segment of a segmented control is one of its own) goes
// to nothing while the presses keep coming, so no switch, row or segment is turned back or
// chosen again, and nothing is pressed that the first press opened, uncovered or slid under the
// pointer. A press on another control that was drawn where it is when the burst began (the
// other segment, a row beside the switch) is one of its own: a quick correction, which begins
// a burst of its own. A press of the burst on the same control that moves farther than a tap
// (TapGestureRecognizer::kAllowableMovement) is a drag, from where it was pressed. Only a view
// that asks for a double tap (a recogniser, a TouchDownRepeat) gets the presses after its first
// as presses. The ones that pause longer are taken, each.
class Pointer {
public:
    void press(ui::Point at);
    void press(ui::Point at, double time);
    void move(ui::Point at);
    void move(ui::Point at, double time);
    void release(ui::Point at);
    void release(ui::Point at, double time);
    bool isDown() const { return _down; }

private:
    std::weak_ptr<ui::Window> _window;
    ui::Point _origin;
    bool _down = false;
    // A press of a burst on its control, held back until it moves as a drag (or dropped at its
    // release): where, in its window, and when.
    bool _held = false;
    ui::Point _heldAt;
    double _heldTime = 0;
};

// Keys for the first responder, when it takes text and is in the screen in front
// (ui::Window::frontKeyInput): typed text, backspace, return. A form that another screen
// covers (a presented page, an alert, an action sheet) takes none of them.
void typeText(const std::string& text);
void pressBackspace();
void pressReturn();
// Escape: leaves the screen in front where it can be left that way (a sheet's Cancel); an
// alert or action sheet in front keeps it from the page behind. False when nothing took it.
bool pressEscape();

// A key: one synthetic sit-up (2.5 s: half a second still, then 2 s up and down),
// played to the motion feeds in the landscape the phone is held in: from now on, or, while
// one asked for before still moves, right after the ones before it, so that each press makes
// one whole sit-up. False (nothing played) while no feed runs, that is outside a workout;
// sit-ups still waiting when the feeds stop are dropped.
bool playOneSitUp();

} // namespace host
