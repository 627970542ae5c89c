#include "MotionTestSupport.h"
#include "app/motion/ZVPullupDetector.h"
#include "app/motion/ZVSquatDetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kGravity = 9.80665;

// One stretch of samples: how many, the acceleration above gravity (m/s^2) and the time
// between them (s). 50 samples per second, a hair over 20 ms apart so that whole
// milliseconds do not depend on rounding of the clock.
struct Phase {
    int samples;
    double aboveGravity;
    double spacing = 0.0200005;
};

// Lying along the device's y axis for the pull-up detector.
class Feeder {
public:
    explicit Feeder(std::shared_ptr<core::ManualClock> c)
        : clock(std::move(c))
        , start(clock->timeIntervalSince1970()) {}
    // Feeds the phases and returns the 1-based index, within the last phase, of each sample
    // that reported a repetition.
    std::vector<int> feed(const std::vector<Phase>& phases) {
        std::vector<int> reportedAt;
        for (const auto& phase : phases) {
            reportedAt.clear();
            for (int i = 1; i <= phase.samples; ++i) {
                t += phase.spacing;
                clock->set(start + t);
                const int before = recorder->count();
                const double g = (kGravity + phase.aboveGravity) / kGravity;
                detector->insertAccelerationSample(0, g, 0);
                if (recorder->count() > before) reportedAt.push_back(i);
            }
        }
        return reportedAt;
    }

    std::shared_ptr<core::ManualClock> clock;
    double start;
    double t = 1;
    std::shared_ptr<MotionRecorder> recorder = std::make_shared<MotionRecorder>();
    std::shared_ptr<ZVPullupDetector> detector;
};

using ZVPullupDetectorTest = DetectorTest;
using ZVSquatDetectorTest = DetectorTest;

} // namespace

TEST_F(ZVPullupDetectorTest, LowPhaseThenHighPhase) {
    struct Case {
        const char* name;
        std::vector<Phase> phases; // after one sample above gravity that arms the detector
        std::vector<int> reportedAt;
    };
    const Case cases[] = {
        {"200 ms dip re-arms, nothing reported", {{10, -1.0}, {60, 1.0}}, {}},
        {"300 ms dip: reported at the 23rd sample above gravity", {{15, -1.0}, {60, 1.0}}, {23}},
        {"more than 3 above gravity: at the 12th", {{15, -1.0}, {60, 3.5}}, {12}},
        {"dip not deep enough to start a low phase", {{15, -0.5}, {60, 1.0}}, {}},
        {"a low phase once started grows below -0.2", {{1, -1.0}, {14, -0.3}, {60, 1.0}}, {23}},
        {"a pause at gravity shortens the low phase", {{12, -1.0}, {2, 0.0}, {30, 1.0}}, {}},
        {"one report per low phase", {{15, -1.0}, {100, 1.0}}, {23}},
        {"a gap of more than 120 ms adds no time", {{6, -1.0}, {1, -1.0, 0.15}, {5, -1.0}, {40, 1.0}}, {}},
        {"a gap of up to 120 ms adds its time", {{6, -1.0}, {1, -1.0, 0.1}, {5, -1.0}, {40, 1.0}}, {23}},
        // The first sample above gravity takes its time off the low phase, which must stay above 225 ms.
        {"12 samples of dip are not enough", {{12, -1.0}, {40, 1.0}}, {}},
        {"13 samples of dip are", {{13, -1.0}, {40, 1.0}}, {23}},
    };
    for (const auto& c : cases) {
        Feeder f(clock);
        f.detector = ZVPullupDetector::create(f.recorder);
        f.feed({{1, 1.0}});
        EXPECT_TRUE(f.detector->e()) << c.name;
        EXPECT_EQ(f.feed(c.phases), c.reportedAt) << c.name;
        for (int type : f.recorder->motionTypes)
            EXPECT_EQ(type, 1);
    }
}

TEST_F(ZVPullupDetectorTest, RepeatedPullUps) {
    Feeder f(clock);
    f.detector = ZVPullupDetector::create(f.recorder);
    f.feed({{1, 1.0}});
    for (int i = 0; i < 5; ++i) {
        // Hanging, then pulling up; the samples above gravity after a report re-arm.
        EXPECT_EQ(f.feed({{10, 0.0}, {15, -1.5}, {30, 2.0}}), std::vector<int>{23}) << i;
    }
    EXPECT_EQ(f.recorder->count(), 5);
}

TEST_F(ZVPullupDetectorTest, StateCarriesOverAReset) {
    Feeder f(clock);
    f.detector = ZVPullupDetector::create(f.recorder);
    f.feed({{1, 1.0}, {15, -1.0}, {5, 1.0}});
    const double c = f.detector->c(), d = f.detector->d(), oldTime = f.detector->oldTime();
    f.detector->reset();
    EXPECT_EQ(f.detector->c(), c);
    EXPECT_EQ(f.detector->d(), d);
    EXPECT_EQ(f.detector->oldTime(), oldTime);
    EXPECT_EQ(f.feed({{18, 1.0}}), std::vector<int>{18});
}

TEST_F(ZVSquatDetectorTest, CountsAsThePullUpDetectorDoes) {
    Feeder f(clock);
    f.detector = ZVSquatDetector::create(f.recorder);
    f.feed({{1, 1.0}});
    EXPECT_EQ(f.feed({{15, -1.0}, {60, 1.0}}), std::vector<int>{23});
    EXPECT_EQ(f.recorder->motionTypes, std::vector<int>{4});
}
