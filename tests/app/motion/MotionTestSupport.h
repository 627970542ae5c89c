#pragma once
#include "app/motion/ZVMotionDetector.h"
#include "core/Clock.h"

#include <memory>
#include <vector>

// Records every repetition a detector reports.
struct MotionRecorder : ZVMotionDetectorDelegate {
    std::vector<int> motionTypes;
    void didDetectMotion(int motionType) override { motionTypes.push_back(motionType); }
    int count() const { return static_cast<int>(motionTypes.size()); }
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
