#include "device/Device.h"
#include "host/DemoScreen.h"
#include "host/WindowHost.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

namespace {

std::vector<char*> argv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args)
        out.push_back(a.data());
    return out;
}

TEST(HostOptions, ParsesTheWindowOptions) {
    std::vector<std::string> args{"rizare",     "--device=tall-phone",     "--scale=2",
                                  "--headless", "--screenshot=/tmp/x.png", "--other"};
    auto v = argv(args);
    host::HostOptions o;
    std::string error;
    std::vector<std::string> rest;
    ASSERT_TRUE(host::HostOptions::parse(static_cast<int>(v.size()), v.data(), o, error, &rest));
    EXPECT_EQ(o.device, "tall-phone");
    EXPECT_EQ(o.scale, 2);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.screenshot, "/tmp/x.png");
    EXPECT_EQ(rest, (std::vector<std::string>{"--other"}));
    auto saved = device::Device::current().profile();
    o.applyDeviceProfile();
    EXPECT_EQ(device::Device::current().screenSize(), (device::ScreenSize{320, 568}));
    device::Device::current().setProfile(saved);
}

TEST(HostOptions, RefusesUnknownDevicesAndScales) {
    for (std::string bad : {"--device=watch", "--scale=3"}) {
        std::vector<std::string> args{"rizare", bad};
        auto v = argv(args);
        host::HostOptions o;
        std::string error;
        EXPECT_FALSE(host::HostOptions::parse(static_cast<int>(v.size()), v.data(), o, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(HostOptions, DemoScreenLoads) {
    auto screen = host::makeDemoScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->view());
    EXPECT_EQ(screen->childViewControllers().size(), 3u);
}

} // namespace
