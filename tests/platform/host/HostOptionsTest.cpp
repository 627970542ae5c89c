/*
 * Checks that applying a named device profile changes the current device's screen size, and that
 * the demo screen loads with its child controllers.
 */
#include "device/Device.h"
#include "host/DemoScreen.h"
#include "host/WindowHost.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

namespace {

TEST(HostOptions, TheDeviceProfileMakesTheScreen) {
    host::HostOptions o;
    o.device = "tall-phone";
    // Kept to be put back below, since the current device outlives this test; a failed EXPECT
    // still reaches that line.
    auto saved = device::Device::current().profile();
    o.applyDeviceProfile();
    EXPECT_EQ(device::Device::current().screenSize(), (device::ScreenSize{320, 568}));
    device::Device::current().setProfile(saved);
}

TEST(HostOptions, DemoScreenLoads) {
    auto screen = host::makeDemoScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->view());
    EXPECT_EQ(screen->childViewControllers().size(), 3u);
}

} // namespace
