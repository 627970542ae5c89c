#pragma once
// Account tests that use the mouse as the window does.
#include "app/shell/AccountFixture.h"

#include "host/WindowInput.h"

#include "core/RunLoop.h"
#include "support/WindowClicks.h"
#include "ui/Keyboard.h"

namespace account_test {

class WindowClickTest : public AccountTest {
protected:
    // A click of the mouse on the view's centre, as the window sends it (a press and a release
    // of the pointer, not the automation driver's tap).
    void click(const std::shared_ptr<ui::View>& view) {
        press(view);
        runFor(0.5);
    }
    // The same click while a worker waits on the service: the main loop runs what it brings,
    // the manual clock stays.
    void clickNow(const std::shared_ptr<ui::View>& view) {
        press(view);
        core::RunLoop::main().runPending();
    }

private:
    void press(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        testsupport::clickAt(driver->centerOf(*view));
    }
};

// Clicks and typing on the machine's keyboard, as in the window: no on-screen keyboard covers
// the fields.
class WindowKeyboardTest : public WindowClickTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        ui::Keyboard::setPhysical(true);
    }
    void TearDown() override {
        ui::Keyboard::setPhysical(false);
        AccountTest::TearDown();
    }
};

} // namespace account_test
