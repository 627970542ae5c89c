#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Synthetic sit-ups: lying flat with the phone in landscape, each repetition a rotation by
// theta about the device's y axis. Accelerometer x = s sin(theta), z = -cos(theta);
// device-motion roll = -s theta, pitch near 0. s is +1 in landscape left (orientation 4) and
// -1 in landscape right (orientation 3). theta rises from 0 to the amplitude and back as a
// raised cosine over one period.
struct SitUpSignal {
    int repetitions = 10;
    double period = 1.5;      // s per repetition
    double amplitudeDeg = 60; // top of the movement
    double restBefore = 1.0;  // s lying flat before the first repetition
    double restAfter = 1.0;   // s lying flat after the last one
    double accelNoise = 0;    // standard deviation per axis, g
    double angleNoiseDeg = 0; // standard deviation of roll and pitch, degrees
    int orientation = 4;      // 3 landscape right, 4 landscape left
    double rate = 50;         // samples per second
    uint64_t seed = 1;

    struct Sample {
        double t;           // s since the start
        double x, y, z;     // acceleration, g
        double roll, pitch; // attitude, rad
    };

    double sign() const { return orientation == 3 ? -1.0 : 1.0; }

    double thetaDeg(double t) const {
        const double u = t - restBefore;
        if (u <= 0 || u >= repetitions * period) return 0;
        const double phase = std::fmod(u, period) / period;
        return amplitudeDeg * 0.5 * (1 - std::cos(2 * std::numbers::pi * phase));
    }

    std::vector<Sample> samples() const {
        std::vector<Sample> out;
        const int count = static_cast<int>(std::ceil((restBefore + repetitions * period + restAfter) * rate));
        out.reserve(static_cast<size_t>(count));
        Random random{seed};
        const double s = sign();
        const double deg = std::numbers::pi / 180;
        for (int k = 0; k < count; ++k) {
            const double t = k / rate;
            const double theta = thetaDeg(t) * deg;
            Sample sample;
            sample.t = t;
            sample.x = s * std::sin(theta) + accelNoise * random.gaussian();
            sample.y = accelNoise * random.gaussian();
            sample.z = -std::cos(theta) + accelNoise * random.gaussian();
            sample.roll = -s * theta + angleNoiseDeg * deg * random.gaussian();
            sample.pitch = angleNoiseDeg * deg * random.gaussian();
            out.push_back(sample);
        }
        return out;
    }

    // A small generator of its own so that the signals are the same with every library.
    struct Random {
        uint64_t state;
        double uniform() {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>((state >> 11) + 1) / 9007199254740993.0;
        }
        double gaussian() {
            const double u1 = uniform(), u2 = uniform();
            return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
        }
    };
};
