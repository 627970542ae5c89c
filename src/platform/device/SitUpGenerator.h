#pragma once
#include "device/Trace.h"

#include <cstdint>

namespace device {

// A synthetic sit-up session: the phone lies flat on the chest in landscape and each
// repetition rotates it about its y axis by `amplitude` and back (accelerometer
// x = s·sin θ, z = −cos θ; device motion roll = −s·θ, pitch near 0; s = +1 in landscape
// left, −1 in landscape right).
struct SitUpParameters {
    int count = 10;
    double period = 2.0;     // seconds for one repetition, up and down
    double amplitude = 60.0; // degrees of tilt at the top
    double rest = 0.5;       // seconds lying still between repetitions
    double leadIn = 2.0;     // seconds lying still before the first and after the last
    double noise = 0.0;      // standard deviation, in g (accelerometer) and radians (attitude)
    int orientation = 4;     // 3 landscape right, 4 landscape left
    bool deviceMotionAvailable = true;
    bool motionDetails = false; // also write gravity, user acceleration and rotation rate
    double interval = 0.02;
    uint32_t seed = 1;
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
};

// The trace is marked synthetic in its comments, which also record the parameters, and
// expects `count` repetitions.
Trace makeSitUpTrace(const SitUpParameters& parameters);

} // namespace device
