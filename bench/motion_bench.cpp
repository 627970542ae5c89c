// Samples per second through the sit-up detectors and through the base wavelet chain (32
// forward and inverse transforms per analysis, an analysis every 4 samples). The counter
// "x_realtime_50Hz" is how many times faster than a 50 Hz sensor feed that is.

#include "app/motion/SitUpSignal.h"
#include "app/motion/ZVMotionDetector.h"
#include "app/motion/ZVVorarDetector.h"
#include "app/motion/ZVVorarDetector2.h"
#include "core/RunLoop.h"
#include "device/MotionManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct Counter : ZVMotionDetectorDelegate {
    int count = 0;
    void didDetectMotion(int) override { ++count; }
};

const std::vector<SitUpSignal::Sample>& samples() {
    static const std::vector<SitUpSignal::Sample> s = [] {
        SitUpSignal signal;
        signal.repetitions = 40;
        signal.period = 1.5;
        signal.accelNoise = 0.01;
        signal.angleNoiseDeg = 0.4;
        return signal.samples();
    }();
    return s;
}

template <class Feed> void run(benchmark::State& state, ZVMotionDetector& detector, Feed feed) {
    const auto& input = samples();
    size_t next = 0;
    int64_t fed = 0;
    for (auto _ : state) {
        feed(detector, input[next]);
        if (++next == input.size()) next = 0;
        // The detectors post their update notifications on the main queue.
        if (++fed % 1024 == 0) core::RunLoop::main().runPending();
    }
    core::RunLoop::main().runPending();
    state.counters["samples_per_second"] =
        benchmark::Counter(static_cast<double>(fed), benchmark::Counter::kIsRate);
    state.counters["x_realtime_50Hz"] =
        benchmark::Counter(static_cast<double>(fed) / 50.0, benchmark::Counter::kIsRate);
}

void accelerometer(ZVMotionDetector& d, const SitUpSignal::Sample& s) {
    d.insertAccelerationSample(s.x, s.y, s.z);
}

void BM_ZVVorarDetector(benchmark::State& state) {
    auto counter = std::make_shared<Counter>();
    auto detector = ZVVorarDetector::create(counter);
    detector->setSampleRate(50);
    detector->setInterfaceOrientation(4);
    run(state, *detector, accelerometer);
}

void BM_ZVVorarDetector2(benchmark::State& state) {
    auto counter = std::make_shared<Counter>();
    auto detector = ZVVorarDetector2::create(counter);
    detector->setSampleRate(50);
    run(state, *detector, [](ZVMotionDetector& d, const SitUpSignal::Sample& s) {
        device::DeviceMotion motion;
        motion.attitude.roll = s.roll;
        motion.attitude.pitch = s.pitch;
        d.insertDeviceMotionSample(motion);
    });
}

// The base chain with the sit-up parameters, on the z axis.
void BM_WaveletChain(benchmark::State& state) {
    auto counter = std::make_shared<Counter>();
    auto detector = std::make_shared<ZVMotionDetector>(3, counter, 0.f, 0.f, 1.f, 4, 0.08f, 4, 0.3);
    detector->setSampleRate(50);
    run(state, *detector, accelerometer);
}

} // namespace

BENCHMARK(BM_ZVVorarDetector);
BENCHMARK(BM_ZVVorarDetector2);
BENCHMARK(BM_WaveletChain);
