#pragma once
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "device/Device.h"
#include "platform/ui/UiTestSupport.h"
#include "ui/Image.h"
#include "ui/Renderer.h"
#include "ui/Screen.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace workout_test {

// The workout's views on the manual clock, on a phone held in landscape unless a test says
// otherwise.
class WorkoutViewsTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        _profile = device::Device::current().profile();
        useDevice(device::DeviceProfile::phone(), device::kOrientationLandscapeRight);
    }
    void TearDown() override {
        UiTest::TearDown();
        device::Device::current().setProfile(_profile);
        useOrientation(device::kOrientationPortrait);
        ui::Image::setPreferredScale(2);
        ui::Image::clearCache();
    }
    static void useDevice(const device::DeviceProfile& profile, int orientation) {
        device::Device::current().setProfile(profile);
        ui::Image::setPreferredScale(profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        useOrientation(orientation);
    }
    static void useOrientation(int orientation) {
        device::Device::current().setInterfaceOrientation(orientation);
        ui::Screen::setInterfaceOrientation(orientation);
    }

    // A planned workout with these targets (10 s pauses), not yet started.
    static std::shared_ptr<RizareWorkout> plannedWorkout(std::initializer_list<int> targets) {
        auto workout = RizareWorkout::create(RizareWorkout::defaultWorkoutType());
        for (int target : targets)
            workout->addSet(RizareSet::setForWorkoutWithRepetitionsAndPause(workout, target, 10));
        return workout;
    }
    // Counts n repetitions a second apart (counts closer together are taken as one).
    static void count(const std::shared_ptr<RizareWorkout>& workout, int n) {
        for (int i = 0; i < n; ++i) {
            runFor(1);
            workout->countRepetition();
        }
    }

    // Writes the view's picture where a person can look at it; returns the image.
    static std::shared_ptr<ui::Image> snapshot(const ui::View& view, const std::string& name) {
        std::string path = (outputDir() / ("workout_" + name + ".png")).string();
        ui::Renderer::writePNG(view, 2, path);
        return ui::Renderer::renderView(view, 1);
    }

private:
    device::DeviceProfile _profile;
};

inline bool sameColor(const ui::Color& c, int r, int g, int b, double tolerance = 0.01) {
    return ui_test::near(c, r / 255.0, g / 255.0, b / 255.0, 1, tolerance);
}

} // namespace workout_test
