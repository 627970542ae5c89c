#pragma once
#include "app/motion/ZVMotionDetector.h"
#include "core/Clock.h"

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

// Installs a manual clock for the life of the object and puts the previous clock back.
class ManualClockScope {
public:
    ManualClockScope()
        : _previous(core::sharedClock())
        , _clock(std::make_shared<core::ManualClock>()) {
        core::setClock(_clock);
    }
    ~ManualClockScope() { core::setClock(_previous); }
    core::ManualClock& clock() { return *_clock; }
    // Absolute time at the start.
    double start() const { return _start; }
    // Puts the clock at `seconds` after the start.
    void at(double seconds) { _clock->set(_start1970 + seconds); }

private:
    std::shared_ptr<core::Clock> _previous;
    std::shared_ptr<core::ManualClock> _clock;
    double _start1970 = _clock->timeIntervalSince1970();
    double _start = _start1970 - core::kAbsoluteTimeEpochOffset;
};
