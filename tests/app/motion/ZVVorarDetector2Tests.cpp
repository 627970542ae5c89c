/*
 * Feeds device attitudes to a ZVVorarDetector2 under a manual clock and checks which samples it
 * uses, how it adds up travel and when it reports a repetition. The scripted tests go through
 * Vorar2Feeder, which turns a wanted detector angle into a roll and spaces the samples in time.
 * Vorar2State freezes the detector's readable state so that a test can show what a sample or a
 * reset left alone. The signal tests play whole SitUpSignal series instead and compare the number
 * of reports and the gaps between them. A recorder that the detector reports to does the counting
 * in both.
 */
#include "MotionTestSupport.h"
#include "SitUpSignal.h"
#include "app/motion/ZVVorarDetector2.h"
#include "device/MotionManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// Feeds attitudes to a detector, one sample every 0.02 s on the manual clock. angle() takes
// the detector's angle for a device lying flat (pitch 0: angle = 270 - roll).
class Vorar2Feeder {
public:
    explicit Vorar2Feeder(std::shared_ptr<core::ManualClock> c)
        : clock(std::move(c))
        , start(clock->timeIntervalSince1970())
        , recorder(std::make_shared<MotionRecorder>())
        , detector(ZVVorarDetector2::create(recorder)) {
        detector->setSampleRate(50);
    }
    // The clock is set before the sample goes in, because the motion carries no time of its own
    // here. With t starting at 1, the nth sample of a feeder lies at start + 1 + (n - 1) *
    // spacing.
    void attitude(double pitchDeg, double rollDeg) {
        clock->set(start + t);
        t += spacing;
        device::DeviceMotion motion;
        motion.attitude.pitch = pitchDeg * kDeg;
        motion.attitude.roll = rollDeg * kDeg;
        detector->insertDeviceMotionSample(motion);
    }
    // The inverse of the flat-lying formula: for a = 100 the roll is 170 degrees, and the detector
    // gets back 270 - 170 = 100.
    void angle(double a) { attitude(0, 270 - a); }
    // Moves the angle from its reference by `total` in equal steps.
    void move(double total, double step) {
        // Starts from the detector's reference, not from the last angle fed: a sample too small to
        // move the reference does not shift the start.
        double a = detector->oldRoll();
        // Rounded, because a quotient such as 18.5 / 3.7 need not come out as exactly 5 and
        // truncation could lose a step. The direction comes from `total` alone, so the sign of
        // `step` does not matter.
        const int steps = static_cast<int>(std::lround(std::fabs(total / step)));
        for (int i = 0; i < steps; ++i) {
            a += total > 0 ? std::fabs(step) : -std::fabs(step);
            angle(a);
        }
    }
    int count() const { return recorder->count(); }

    // Members are initialised in the order they are declared: `start` reads `clock`, and
    // `detector` is created from `recorder`, so each must stay below what it uses.
    std::shared_ptr<core::ManualClock> clock;
    double start;
    double t = 1;
    double spacing = 0.02; // s between samples
    std::shared_ptr<MotionRecorder> recorder;
    std::shared_ptr<ZVVorarDetector2> detector;
};

// A copy of everything the detector lets a test read. The defaulted comparison takes the doubles
// exactly, so it suits state that must be untouched, not values that were computed anew.
struct Vorar2State {
    bool movingDown, hasCounted, isFirstMovement, movedDownEnough;
    double downDegrees, upDegrees, oldRoll, lastTime;
    explicit Vorar2State(const ZVVorarDetector2& d)
        : movingDown(d.movingDown())
        , hasCounted(d.hasCounted())
        , isFirstMovement(d.isFirstMovement())
        , movedDownEnough(d.movedDownEnough())
        , downDegrees(d.downDegrees())
        , upDegrees(d.upDegrees())
        , oldRoll(d.oldRoll())
        , lastTime(d.lastTime()) {}
    bool operator==(const Vorar2State&) const = default;
};

class ZVVorarDetector2Test : public DetectorTest {
protected:
    MotionRecorder countSitUps(const SitUpSignal& signal);
};

MotionRecorder ZVVorarDetector2Test::countSitUps(const SitUpSignal& signal) {
    auto recorder = std::make_shared<MotionRecorder>();
    auto detector = ZVVorarDetector2::create(recorder);
    detector->setSampleRate(50);
    detector->setInterfaceOrientation(signal.orientation);
    for (const auto& s : signal.samples()) {
        at(s.t);
        device::DeviceMotion motion;
        motion.attitude.roll = s.roll;
        motion.attitude.pitch = s.pitch;
        detector->insertDeviceMotionSample(motion);
    }
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a recorder.
    for (int type : recorder->motionTypes)
        EXPECT_EQ(type, 3);
    return *recorder;
}

} // namespace

TEST_F(ZVVorarDetector2Test, StartsWaitingForTheFirstMovement) {
    Vorar2Feeder f(clock);
    EXPECT_TRUE(f.detector->isFirstMovement());
    // Only the feeder's detector has had its sample rate set, so this also shows that
    // setSampleRate() leaves the compared state alone.
    EXPECT_EQ(Vorar2State(*f.detector), Vorar2State(*ZVVorarDetector2::create({})));
    EXPECT_EQ(f.detector->motionType(), 3);
}

TEST_F(ZVVorarDetector2Test, AngleFromPitchAndRoll) {
    struct Case {
        double pitchDeg, rollDeg;
        bool used;
        double angle;
    };
    // With a roll of -40, lying flat gives 270 + 40 = 310 and face down gives -40 + 90 = 50. The
    // pitches keep half a degree away from 20 and 160, so rounding in the conversion to radians
    // cannot change the case; the exact limits have their own test.
    const Case cases[] = {
        {0, -40, true, 310},     // lying flat: 270 - roll
        {19.5, -40, true, 310},  //
        {-19.5, -40, true, 310}, // the pitch counts by its magnitude
        {20.5, -40, false, 0},   // held upright: ignored
        {90, -40, false, 0},     //
        {-90, -40, false, 0},    //
        {159.5, -40, false, 0},  //
        {160.5, -40, true, 50},  // face down: roll + 90
        {-175, -40, true, 50},   //
    };
    for (const auto& c : cases) {
        // A new detector for each case, since a second sample would be measured against the first
        // one's reference. For an ignored pitch the reference stays at its initial 0.
        Vorar2Feeder f(clock);
        f.attitude(c.pitchDeg, c.rollDeg);
        // The first sample is a jump from 0 and only sets the reference.
        EXPECT_NEAR(f.detector->oldRoll(), c.angle, 1e-9) << c.pitchDeg;
        if (!c.used) {
            EXPECT_EQ(Vorar2State(*f.detector), Vorar2State(*ZVVorarDetector2::create({}))) << c.pitchDeg;
        }
    }
}

TEST_F(ZVVorarDetector2Test, PitchOfExactly20Or160TakesTheRollAsItIs) {
    for (double degrees : {20.0, 160.0}) {
        // A pitch in radians that converts back to exactly this many degrees.
        double pitch = degrees * kDeg;
        // Steps up to the first double that is not too small, then back down while it is too
        // large. The conversion is written as a multiplication followed by a division, since
        // another order can differ in the last bit; the assertion below stops the test if no exact
        // value was met.
        while (std::fabs(pitch * 180 / std::numbers::pi) < degrees)
            pitch = std::nextafter(pitch, 10.0);
        while (std::fabs(pitch * 180 / std::numbers::pi) > degrees)
            pitch = std::nextafter(pitch, -10.0);
        ASSERT_EQ(std::fabs(pitch * 180 / std::numbers::pi), degrees);
        Vorar2Feeder f(clock);
        device::DeviceMotion motion;
        motion.attitude.pitch = pitch;
        // A roll of 40 tells the three cases apart: taken as it is it gives 40, lying flat would
        // give 230 and face down 130.
        motion.attitude.roll = 40 * kDeg;
        f.detector->insertDeviceMotionSample(motion);
        EXPECT_NEAR(f.detector->oldRoll(), 40, 1e-9) << degrees;
    }
}

TEST_F(ZVVorarDetector2Test, SmallStepsAddUpAgainstTheReference) {
    Vorar2Feeder f(clock);
    f.angle(100);
    f.angle(101.5);
    EXPECT_EQ(f.detector->oldRoll(), 100) << "1.5 degrees are ignored";
    EXPECT_EQ(f.detector->upDegrees(), 0);
    // Measured from 100, not from the ignored 101.5. If the reference followed every sample, a
    // slow movement would never add up to a step.
    f.angle(103);
    EXPECT_NEAR(f.detector->oldRoll(), 103, 1e-9) << "3 degrees from the reference are a step";
    EXPECT_NEAR(f.detector->upDegrees(), 3, 1e-9);
}

TEST_F(ZVVorarDetector2Test, JumpMovesTheReferenceOnly) {
    Vorar2Feeder f(clock);
    f.angle(100);
    f.move(12, 3);
    const Vorar2State before(*f.detector);
    f.angle(f.detector->oldRoll() + 31);
    Vorar2State after(*f.detector);
    EXPECT_NEAR(after.oldRoll, before.oldRoll + 31, 1e-9);
    // With the reference made equal, the exact comparison covers all the rest: directions, travel
    // and the time of the last report.
    after.oldRoll = before.oldRoll;
    EXPECT_EQ(after, before);
    f.angle(f.detector->oldRoll() - 31);
    EXPECT_EQ(f.count(), 0);
}

TEST_F(ZVVorarDetector2Test, TravelNeededForARepetition) {
    struct Move {
        double total, step;
    };
    struct Case {
        const char* name;
        std::vector<Move> moves;
        int reports;
    };
    // The totals lie half a degree on either side of 18: five steps of 3.7 make 18.5, five of 3.5
    // make 17.5. The first repetition needs only a rise, each later one a fall and a rise that are
    // both long enough. In "one per cycle" the first rise counts at once and each later rise
    // counts thanks to the fall before it, which makes 3.
    const Case cases[] = {
        {"first repetition: 18.5 degrees up", {{18.5, 3.7}, {-3, 3}}, 1},
        {"first repetition: 17.5 degrees up is not enough", {{17.5, 3.5}, {-3, 3}}, 0},
        {"counted while still rising", {{21, 3}}, 1},
        {"later ones: 18.5 down, then 18.5 up", {{21, 3}, {-18.5, 3.7}, {18.5, 3.7}, {-3, 3}}, 2},
        {"a fall of 17.5 is not enough", {{21, 3}, {-17.5, 3.5}, {21, 3}, {-3, 3}}, 1},
        {"a rise of 17.5 is not enough", {{21, 3}, {-21, 3}, {17.5, 3.5}, {-3, 3}}, 1},
        {"one per cycle", {{21, 3}, {-21, 3}, {21, 3}, {-21, 3}, {21, 3}, {-21, 3}}, 3},
        {"a first movement downwards is not a repetition", {{-30, 3}}, 0},
        {"the rise after it is", {{-30, 3}, {21, 3}}, 1},
    };
    for (const auto& c : cases) {
        Vorar2Feeder f(clock);
        // At the usual 0.02 s the seven steps of a 21 degree move would take 0.14 s; at 0.1 s they
        // take 0.7 s.
        f.spacing = 0.1; // slow enough that the time between reports does not matter
        f.angle(100);
        for (const auto& m : c.moves)
            f.move(m.total, m.step);
        EXPECT_EQ(f.count(), c.reports) << c.name;
    }
}

TEST_F(ZVVorarDetector2Test, ReportsAreAtLeast300MillisecondsApart) {
    Vorar2Feeder f(clock);
    f.angle(100);
    // The reference is set at 1.00 s, so the four steps fall at 1.02, 1.04, 1.06 and 1.08 s.
    f.move(28, 7); // counted on the fourth sample, when 21 degrees lie behind
    ASSERT_EQ(f.count(), 1);
    const double first = f.detector->lastTime();
    EXPECT_NEAR(first, absoluteStart() + 1.08, 1e-6);
    // Down 21 and up 28: the count test passes again at 1.22 s, 0.14 s after the first.
    f.move(-21, 7);
    f.move(28, 7);
    EXPECT_EQ(f.count(), 1);
    // The refused candidate counts on a later sample once 0.3 s have passed.
    f.t = 1.36;
    f.angle(f.detector->oldRoll() + 2.5);
    EXPECT_EQ(f.count(), 1) << "0.28 s after the first";
    f.t = 1.40;
    f.angle(f.detector->oldRoll() + 2.5);
    EXPECT_EQ(f.count(), 2) << "0.32 s after the first";
}

TEST_F(ZVVorarDetector2Test, StateCarriesOverAReset) {
    Vorar2Feeder f(clock);
    f.angle(100);
    f.move(21, 3);
    // Taken after a rise, when the reference has moved to about 121 and differs from that of a new
    // detector.
    const Vorar2State before(*f.detector);
    f.detector->reset();
    EXPECT_EQ(Vorar2State(*f.detector), before);
}

// Both landscape orientations, amplitudes 25 to 90 degrees, 0.4 to 3 s per repetition, with
// and without noise on the attitude: every repetition counted once.
TEST_F(ZVVorarDetector2Test, CountsSyntheticSitUpsExactly) {
    for (int orientation : {3, 4})
        for (double amplitude : {25, 30, 40, 50, 60, 75, 90})
            for (double period : {0.4, 0.5, 0.7, 1.0, 1.5, 2.0, 3.0})
                for (double noise : {0.0, 0.4})
                    for (uint64_t seed : {1, 2}) {
                        SitUpSignal s;
                        s.repetitions = 10;
                        s.orientation = orientation;
                        s.amplitudeDeg = amplitude;
                        s.period = period;
                        s.angleNoiseDeg = noise;
                        s.seed = seed;
                        const auto recorder = countSitUps(s);
                        // Fatal, so the first of the 392 combinations that miscounts ends the test
                        // and names itself.
                        ASSERT_EQ(recorder.count(), s.repetitions)
                            << "orientation " << orientation << " amplitude " << amplitude << " period "
                            << period << " noise " << noise << " seed " << seed;
                        ASSERT_GE(recorder.shortestGap(), 0.3);
                    }
}

TEST_F(ZVVorarDetector2Test, Limits) {
    SitUpSignal shallow;
    shallow.amplitudeDeg = 15;
    EXPECT_EQ(countSitUps(shallow).count(), 0) << "less than 18 degrees of travel";

    // Repetitions faster than one in 0.3 s are not all counted.
    SitUpSignal fast;
    fast.period = 0.25;
    fast.amplitudeDeg = 60;
    const auto recorder = countSitUps(fast);
    // Which of the fast repetitions fall outside the gap depends on timing, so only bounds are
    // checked, not a number.
    EXPECT_LT(recorder.count(), fast.repetitions);
    EXPECT_GT(recorder.count(), 0);
    EXPECT_GE(recorder.shortestGap(), 0.3);
}

TEST_F(ZVVorarDetector2Test, UprightDeviceCountsNothing) {
    SitUpSignal s;
    auto recorder = std::make_shared<MotionRecorder>();
    auto detector = ZVVorarDetector2::create(recorder);
    // All three lie between 20 and 160 degrees, the outer two 5 degrees inside, which leaves room
    // for the signal's own pitch added below. One detector takes all three runs.
    for (double pitchDeg : {25.0, 90.0, 155.0}) {
        for (const auto& sample : s.samples()) {
            at(sample.t);
            device::DeviceMotion motion;
            motion.attitude.roll = sample.roll;
            motion.attitude.pitch = pitchDeg * kDeg + sample.pitch;
            detector->insertDeviceMotionSample(motion);
        }
    }
    EXPECT_EQ(recorder->count(), 0);
}
