#pragma once
#include "core/Clock.h"
#include "core/RunLoop.h"
#include "net/Reachability.h"
#include "support/PictureFolder.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace ui_test {

// Every UI test runs on the manual clock; time passes only through the run loop.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        core::setClock(clock);
        ui::View::setAnimationsEnabled(true);
        // The internet is reachable unless a test cuts it, whatever this machine's network.
        net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
    }
    void TearDown() override {
        // Let animations and deferred work of the test finish on its own clock.
        core::RunLoop::main().runFor(30);
        core::setClock(_previous);
    }
    static void runPending() { core::RunLoop::main().runPending(); }
    static void runFor(double seconds) { core::RunLoop::main().runFor(seconds); }

    // A folder under the build tree for files a person may look at.
    static std::filesystem::path outputDir() { return testsupport::pictureFolder("ui"); }

    std::shared_ptr<core::ManualClock> clock;

private:
    std::shared_ptr<core::Clock> _previous;
};

inline bool near(const ui::Color& c, double r, double g, double b, double a = 1.0, double tol = 0.02) {
    return std::abs(c.red() - r) <= tol && std::abs(c.green() - g) <= tol && std::abs(c.blue() - b) <= tol &&
           std::abs(c.alpha() - a) <= tol;
}

} // namespace ui_test
