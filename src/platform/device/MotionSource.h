#pragma once
#include "device/Trace.h"

#include <cstdint>
#include <memory>

namespace device {

// What feeds the process's sensors: a trace (recorded or synthetic) or nothing.
//
// A trace plays on the run loop's clock: its time 0 is the moment the first consumer starts
// (a motion feed or proximity monitoring), or the moment of its cue for a trace that starts on
// one, and it plays until the last consumer stops; the next start plays it again from 0. Samples are stamped
// with the clock's time, so code that reads "now" while handling a sample sees the sample's time (in real
// time with the system clock, as fast as a test drives its manual clock).
class MotionSource {
public:
    // When a trace's time 0 is.
    enum class Start {
        WithFirstConsumer, // the moment the first consumer starts
        OnCue,             // the moment `cue()` is called while someone listens
    };
    static void useTrace(std::shared_ptr<const Trace> trace, Start start = Start::WithFirstConsumer);
    static void useNone();
    static std::shared_ptr<const Trace> trace();
    // While someone listens, plays this trace to them from now on (and its header's
    // orientation is not applied); the source stays as it is for the next start. False, and
    // nothing played, while no one listens.
    static bool playNow(std::shared_ptr<const Trace> trace);
    // For a trace that starts on its cue: while someone listens and it has not started since
    // they began, plays it from now. Until then the consumers get nothing; once all of them
    // have stopped, the next start waits for the cue again. Nothing otherwise.
    static void cue();

    static bool isAccelerometerAvailable();
    static bool isDeviceMotionAvailable();

    // Consumers (motion feeds, proximity monitoring) bracket their use of the sensors.
    static void acquirePlayback();
    static void releasePlayback();

    struct Playback {
        uint64_t id = 0;  // 0: nothing plays
        double epoch = 0; // clock time (seconds since 1970) of trace time 0
        std::shared_ptr<const Trace> trace;
    };
    static Playback currentPlayback();
};

} // namespace device
