#pragma once
#include "app/motion/ZVMotionDetector.h"
#include "core/Clock.h"
#include "support/ManualClockFixture.h"

#include <algorithm>
#include <memory>
#include <vector>

// Records every repetition a detector reports, with the clock's absolute time.
struct MotionRecorder : ZVMotionDetectorDelegate {
    std::vector<int> motionTypes;
    std::vector<double> times;
    void didDetectMotion(int motionType) override {
        motionTypes.push_back(motionType);
        times.push_back(core::absoluteTime());
    }
    int count() const { return static_cast<int>(motionTypes.size()); }
    double shortestGap() const {
        double gap = 1e9;
        for (size_t i = 1; i < times.size(); ++i)
            gap = std::min(gap, times[i] - times[i - 1]);
        return gap;
    }
};

// A manual clock for the test; the detectors' update notifications, queued on the main run
// loop, are delivered before the test ends.
class DetectorTest : public ManualClockTest {
protected:
    void TearDown() override {
        loop().runPending();
        ManualClockTest::TearDown();
    }
    // Puts the clock `seconds` after the start of the test.
    void at(double seconds) { clock->set(start + seconds); }
    // Absolute time at the start of the test.
    double absoluteStart() const { return start - core::kAbsoluteTimeEpochOffset; }
};
