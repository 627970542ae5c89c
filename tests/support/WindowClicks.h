#pragma once
// Input as the application's window sends it, for the tests of screens: a click is a press and a
// release of the mouse at a screen point (host::Pointer), not the automation driver's tap; the
// window minimised and restored is the application's leaving and coming back.
// Header only: for the test programs that link the window host.
#include "core/Clock.h"
#include "core/RunLoop.h"
#include "device/Application.h"
#include "host/WindowInput.h"

namespace testsupport {

inline void clickAt(ui::Point screenPoint) {
    host::Pointer pointer;
    pointer.press(screenPoint);
    pointer.release(screenPoint);
}

// The window minimised and restored, as the window host tells the application: it leaves the
// foreground and comes back to it.
inline void minimiseAndRestoreTheWindow() {
    auto& application = device::Application::shared();
    application.resignActive();
    application.enterBackground();
    application.enterForeground();
    application.becomeActive();
}

// Moves the manual clock by hand, a tenth of a second at a time, and runs what falls due at each
// step: turning the loop would wait for a worker that waits on a held answer.
inline void advanceByHand(core::ManualClock& clock, double seconds) {
    for (double passed = 0; passed < seconds - 1e-9; passed += 0.1) {
        clock.advance(0.1);
        core::RunLoop::main().runPending();
    }
}

} // namespace testsupport
