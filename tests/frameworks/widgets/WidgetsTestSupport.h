#pragma once
#include "core/Locale.h"
#include "device/Device.h"
#include "net/Reachability.h"
#include "platform/ui/UiTestSupport.h"

namespace widgets_test {

// The UI fixture on a chosen device, with the internet reachable unless a test cuts it.
class WidgetsTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        _profile = device::Device::current().profile();
        useDevice(device::DeviceProfile::phone());
    }
    void TearDown() override {
        UiTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        device::Device::current().setProfile(_profile);
    }
    static void useDevice(const device::DeviceProfile& profile) {
        device::Device::current().setProfile(profile);
        ui::Image::setPreferredScale(profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
    }

private:
    device::DeviceProfile _profile;
};

} // namespace widgets_test
