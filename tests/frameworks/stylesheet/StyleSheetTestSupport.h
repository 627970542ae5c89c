#pragma once
#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "device/Device.h"
#include "ui/Image.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace style_test {

// A private package folder for style files and images, made the main package while the test
// runs, on a phone profile (tests switch to others).
class StyleFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/style-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        dir = pattern;
        core::Bundle::setMainBundlePath(dir);
        _searchPaths = ui::Resources::searchPaths();
        ui::Resources::setSearchPaths({dir});
        ui::Image::clearCache();
        _profile = device::Device::current().profile();
        device::Device::current().setProfile(device::DeviceProfile::phone());
    }
    void TearDown() override {
        device::Device::current().setProfile(_profile);
        ui::Resources::setSearchPaths(_searchPaths);
        ui::Image::clearCache();
        core::Bundle::setMainBundlePath("");
        std::filesystem::remove_all(dir);
    }

    // Writes <dir>/<name> and returns its path.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = core::FileSystem::join(dir, name);
        EXPECT_TRUE(core::FileSystem::writeAtomically(path, text));
        return path;
    }
    // A one-colour PNG of the size in pixels at <dir>/<name>.
    void writeImage(const std::string& name, int width, int height, const ui::Color& color) {
        auto image = ui::Image::fromColor(color, {double(width), double(height)}, 1.0);
        ASSERT_TRUE(image->writePNG(core::FileSystem::join(dir, name)));
    }

    std::string dir;

private:
    core::LogCapture _quiet; // load lines and refusals stay out of the test output
    std::vector<std::string> _searchPaths;
    device::DeviceProfile _profile;
};

} // namespace style_test
