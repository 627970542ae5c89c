#pragma once
// Account tests that use the mouse as the window does.
#include "app/shell/AccountFixture.h"

#include "host/WindowInput.h"

namespace account_test {

class WindowClickTest : public AccountTest {
protected:
    // A click of the mouse on the view's centre, as the window sends it (a press and a release
    // of the pointer, not the automation driver's tap).
    void click(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        const ui::Point at = driver->centerOf(*view);
        host::Pointer pointer;
        pointer.press(at);
        pointer.release(at);
        runFor(0.5);
    }
};

} // namespace account_test
