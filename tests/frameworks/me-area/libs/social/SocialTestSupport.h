#pragma once
#include "platform/core/TempDataRoot.h"
#include "platform/ui/UiTestSupport.h"
#include "support/Wait.h"

#include "core/Config.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "ui/AutomationDriver.h"
#include "ui/StatusBar.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <functional>
#include <memory>

namespace social_test {

// A phone with a shown window and a plain root screen, a fresh data root (secrets, mail) and
// the configuration the test gives; on the manual clock.
class SocialTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        device::Device::current().setProfile(device::DeviceProfile::phone());
        root = ui::ViewController::create();
        window = ui::Window::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::AutomationDriver>(window);
        core::Config::shared().setValues({});
    }
    void TearDown() override {
        UiTest::TearDown();
        driver.reset();
        window->setHidden(true);
        window.reset();
        root.reset();
        core::Config::shared().setValues({});
    }
    static void configure(const std::string& key, core::Value value) {
        core::Config::shared().setValue(key, std::move(value));
    }
    // Turns the main loop until the condition holds: the answers that worker threads hand to
    // the main queue come, and clock time passes (animations end) while the workers are quiet.
    static ::testing::AssertionResult waitFor(const std::function<bool()>& condition,
                                              const std::string& what = "the answer of the social network") {
        if (core::RunLoop::main().runUntil(condition, testsupport::kWaitBound))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no " << what << " within " << testsupport::kWaitBound << " s";
    }

    TempDataRoot dataRoot;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::AutomationDriver> driver;
};

} // namespace social_test
