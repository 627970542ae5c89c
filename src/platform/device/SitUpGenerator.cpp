/*
 * Builds a sit-up trace in memory from a set of parameters, with no clock or device involved. The
 * header, expected count and comments are filled first, then a loop steps through time, turns the
 * tilt angle at each step into gravity, and appends the events in time order. One noise generator
 * serves the whole trace, so the order of its draws is part of the result: an added or moved draw
 * changes every noisy value after it.
 */
#include "device/SitUpGenerator.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace device {

namespace {

// Written values keep five decimals: plenty for a sensor, and short lines.
double rounded(double v) {
    double r = std::round(v * 1e5) / 1e5;
    return r == 0 ? 0.0 : r; // no "-0"
}

Vector3 rounded(Vector3 v) {
    return {rounded(v.x), rounded(v.y), rounded(v.z)};
}

// Box-Muller on mt19937, whose output the standard fixes: the same seed gives the same
// trace with every standard library.
class Noise {
public:
    Noise(uint32_t seed, double sigma)
        : _engine(seed)
        , _sigma(sigma) {}
    double next() {
        if (_sigma <= 0) return 0;
        // Adding 1 keeps u1 above 0, where the logarithm below would be infinite; dividing by 2^32
        // + 1 keeps it below 1.
        double u1 = (static_cast<double>(_engine()) + 1.0) / 4294967297.0;
        double u2 = static_cast<double>(_engine()) / 4294967296.0;
        return _sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    std::mt19937 _engine;
    double _sigma;
};

} // namespace

Trace makeSitUpTrace(const SitUpParameters& p) {
    Trace trace;
    trace.header.interval = p.interval;
    trace.header.deviceMotionAvailable = p.deviceMotionAvailable;
    trace.header.orientation = p.orientation;
    trace.header.idiom = p.idiom;
    trace.expectedCount = p.count;

    char description[320];
    std::snprintf(
        description, sizeof description,
        "count %d, period %g s, amplitude %g deg, rest %g s, lead-in %g s, noise %g, orientation %d, "
        "device motion %d, details %d, interval %g s, seed %u",
        p.count, p.period, p.amplitude, p.rest, p.leadIn, p.noise, p.orientation,
        p.deviceMotionAvailable ? 1 : 0, p.motionDetails ? 1 : 0, p.interval, p.seed);
    trace.comments = {"SYNTHETIC sit-up trace, generated (not recorded on a device)", description};

    // Any orientation other than landscape right gets the landscape left sign.
    const double s = p.orientation == kOrientationLandscapeRight ? -1.0 : 1.0;
    const double amplitude = p.amplitude * std::numbers::pi / 180.0;
    const double cycle = p.period + p.rest;
    // The last repetition has no rest after it: 10 repetitions of 2 s with 0.5 s rests give 10 *
    // 2.5 - 0.5 = 24.5 s.
    const double active = p.count > 0 ? p.count * cycle - p.rest : 0;
    const double total = p.leadIn + active + p.leadIn;
    Noise noise(p.seed, p.noise);

    // θ(t): a raised cosine per repetition, 0 while resting.
    auto angle = [&](double t, double* rate) {
        *rate = 0;
        double u = t - p.leadIn;
        if (u < 0 || u >= active) return 0.0;
        double within = std::fmod(u, cycle);
        if (within >= p.period) return 0.0;
        double w = 2.0 * std::numbers::pi / p.period;
        *rate = amplitude * 0.5 * w * std::sin(w * within);
        // With a period of 2 s, the angle is 0 at 0 s, the full amplitude at 1 s and 0 again at 2
        // s, and the rate is 0 at all three, so movement joins rest without a jump.
        return amplitude * 0.5 * (1.0 - std::cos(w * within));
    };

    // The small addend keeps a quotient just under a whole number from losing its last sample. The
    // defaults give 28.5 / 0.02 = 1425 samples, the first at 0.02 s.
    const long samples = std::lround(std::floor(total / p.interval + 1e-9));
    for (long k = 1; k <= samples; ++k) {
        // Multiplying from k, not summing intervals, keeps rounding errors from building up.
        double t = rounded(k * p.interval);
        double rate = 0;
        double theta = angle(t, &rate);
        Vector3 gravity{s * std::sin(theta), 0.0, -std::cos(theta)};

        TraceEvent a;
        a.t = t;
        a.kind = TraceEvent::Kind::Acceleration;
        Vector3 user{noise.next(), noise.next(), noise.next()};
        a.acceleration = rounded(Vector3{gravity.x + user.x, gravity.y + user.y, gravity.z + user.z});
        trace.events.push_back(a);

        // Skipping here also skips three noise draws, so with noise the accelerometer values from
        // the second sample on differ from those of a trace with device motion and the same seed.
        if (!p.deviceMotionAvailable) continue;
        TraceEvent m;
        m.t = t;
        m.kind = TraceEvent::Kind::DeviceMotion;
        m.attitude = {rounded(-s * theta + noise.next()), rounded(noise.next()), rounded(noise.next())};
        if (p.motionDetails) {
            m.gravity = rounded(gravity);
            m.userAcceleration = rounded(user);
            m.rotationRate = rounded(Vector3{0.0, -s * rate, 0.0});
        }
        trace.events.push_back(m);
    }
    return trace;
}

} // namespace device
