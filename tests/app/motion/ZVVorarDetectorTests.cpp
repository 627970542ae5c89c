/*
 * Feeds accelerometer samples to a ZVVorarDetector and checks each stage on the way to a report:
 * the tilt stored per sample, the block means, the search for a crossing of 20 degrees and the
 * final count. insertAccelerationSample() runs the whole path and analyses after every fourth
 * sample. CrossingSearch enters halfway, with downsampleDifferentiate() on a ready buffer followed
 * by detectZeroCrossings(), which must come in that order. The index of the last counted crossing
 * is carried from one analysis to the next and decides where the next search starts.
 */
#include "MotionTestSupport.h"
#include "SitUpSignal.h"
#include "app/motion/ZVVorarDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The default orientation 4 turns negative tilts into positive stored values and positive ones
// into 0, so callers that keep it must tilt the negative way to be counted.
std::shared_ptr<ZVVorarDetector> makeVorarDetector(std::shared_ptr<MotionRecorder> recorder,
                                                   int orientation = 4) {
    auto detector = ZVVorarDetector::create(recorder);
    detector->setSampleRate(50);
    detector->setInterfaceOrientation(orientation);
    return detector;
}

// A buffer whose 32 block means are the given values.
std::vector<float> vorarBlocks(const std::vector<float>& means) {
    std::vector<float> buffer;
    // Four equal samples make a block whose mean is exactly the value. Five values fill 20
    // samples, and the resize sets the other 108 to 0, so blocks 5 to 31 have the mean 0 and add
    // no rise.
    for (float m : means)
        buffer.insert(buffer.end(), 4, m);
    buffer.resize(128, 0.0f);
    return buffer;
}

// 20 degrees in radians, as a float like the block means, so that a mean can equal the level
// exactly.
constexpr float kLevel = 0.34906584f;

class ZVVorarDetectorTest : public DetectorTest {
protected:
    MotionRecorder countSitUps(const SitUpSignal& signal);
};

MotionRecorder ZVVorarDetectorTest::countSitUps(const SitUpSignal& signal) {
    auto recorder = std::make_shared<MotionRecorder>();
    auto detector = makeVorarDetector(recorder, signal.orientation);
    for (const auto& s : signal.samples()) {
        at(s.t);
        detector->insertAccelerationSample(s.x, s.y, s.z);
    }
    for (int type : recorder->motionTypes)
        EXPECT_EQ(type, 3);
    return *recorder;
}

} // namespace

TEST_F(ZVVorarDetectorTest, TiltInQuarterRadians) {
    struct Case {
        int orientation;
        double tilt; // radians
        float stored;
    };
    // The tilt is rounded to the nearest quarter: 0.37 * 4 = 1.48 gives 1 and is stored as 0.25,
    // while 0.38 * 4 = 1.52 gives 2 and is stored as 0.5. Orientations 1 and 2 store the
    // magnitude, the landscape ones keep one direction only.
    const Case cases[] = {
        {1, 0.37, 0.25f}, {1, 0.38, 0.5f},
        {1, -0.38, 0.5f}, {1, 0.125, 0.25f}, // halves away from zero
        {1, 0.1, 0.0f},   {1, 1.2, 1.25f},
        {2, -0.9, 1.0f},  {3, -0.5, 0.0f}, // landscape right: negative gives 0
        {3, 0.5, 0.5f},   {4, 0.5, 0.0f},  // landscape left: positive gives 0
        {4, -0.5, 0.5f},  {4, -0.37, 0.25f},
    };
    for (const auto& c : cases) {
        auto d = makeVorarDetector(nullptr, c.orientation);
        // atan(-x / sqrt(y^2 + z^2)) is the tilt for x = -tan(tilt), lying flat.
        d->insertAccelerationSample(-std::tan(c.tilt), 0, -1);
        // Exact comparison works because multiples of a quarter have an exact float value.
        EXPECT_EQ(d->samples()[0], c.stored) << "orientation " << c.orientation << " tilt " << c.tilt;
    }
}

TEST_F(ZVVorarDetectorTest, AnalysesEveryFourSamplesWithoutDenoising) {
    auto recorder = std::make_shared<MotionRecorder>();
    auto d = makeVorarDetector(recorder, 1);
    // Tilts of 0.5, 0.5, 0.25, 0.25 give a block mean of 0.375, above 20 degrees: a crossing
    // 31 blocks after the start.
    const double tilts[] = {0.5, 0.5, 0.25, 0.25};
    for (double tilt : tilts)
        d->insertAccelerationSample(-std::tan(tilt), 0, -1);
    // The newest block stands last, at 31; the blocks before it still hold the zeros of an
    // unfilled buffer.
    EXPECT_EQ(d->downsampled()[31], 0.375f);
    EXPECT_EQ(d->downsampled()[30], 0.0f);
    EXPECT_EQ(recorder->count(), 1);
    EXPECT_EQ(d->lastZeroCrossingIndex(), 31);
}

TEST_F(ZVVorarDetectorTest, CrossingSearch) {
    // A block is 4 samples, 0.08 s at 50 samples per second. Three blocks are 0.24 s and too close
    // for the 0.3 s between reports, four are 0.32 s and pass.
    struct Case {
        const char* name;
        int lastCrossing; // block of the last counted crossing before this analysis
        std::vector<float> means;
        int sampleRate;
        int reports;
        // Every analysis first moves the old index down by one block, as the buffer has moved on:
        // 5 becomes 4, so a rise at block 7 is 3 blocks away and is refused, and one at block 8 is
        // 4 away and counts. Without a counted crossing the moved index is what remains. The cases
        // with 0 rely on a new detector starting at 1.
        int lastCrossingAfter;
    };
    const float L = kLevel;
    const float below = 0.3125f, above = 0.375f;
    const Case cases[] = {
        {"rise through 20 degrees", 0, {0, 0, 0, 0, above}, 50, 1, 4},
        {"reaching the level exactly is a crossing", 0, {0, 0, 0, 0, L}, 50, 1, 4},
        {"starting at the level is not", 0, {0, 0, 0, L, L, above}, 50, 0, 0},
        {"a mean below the level is not", 0, {0, 0, 0, 0, below}, 50, 0, 0},
        {"3 blocks after the search start", 5, {0, 0, 0, 0, 0, 0, 0, above}, 50, 0, 4},
        {"4 blocks after the search start", 5, {0, 0, 0, 0, 0, 0, 0, 0, above}, 50, 1, 8},
        {"two crossings: the first that passes the gate", 0, {0, above, 0, 0, 0, above, 0, above}, 50, 1, 5},
        // With no sample rate every crossing passes the gate, which shows the pairs compared.
        {"first comparison reaches over block s", 6, {0, 0, 0, 0, 0, above, above}, 0, 1, 6},
        {"so a rise at s+1 after a high s-1 is missed", 6, {0, 0, 0, 0, above, 0, above, above}, 0, 0, 5},
        {"at the start block 0 pairs with block 1", 0, {0, above}, 0, 1, 1},
    };
    for (const auto& c : cases) {
        auto recorder = std::make_shared<MotionRecorder>();
        auto d = makeVorarDetector(recorder);
        // Puts the detector into the wanted starting state by a real analysis: a single high block
        // at that index, with the sample rate at 0 so that the gate cannot refuse it. The report
        // this causes is cleared afterwards, or it would be counted with the case's own.
        if (c.lastCrossing > 0) {
            std::vector<float> at(32, 0.0f);
            at[c.lastCrossing] = 1;
            d->setSampleRate(0);
            d->downsampleDifferentiate(vorarBlocks(at).data(), false);
            d->detectZeroCrossings();
            ASSERT_EQ(d->lastZeroCrossingIndex(), c.lastCrossing) << c.name;
            recorder->motionTypes.clear();
        }
        d->setSampleRate(c.sampleRate);
        // The buffer is a temporary that is gone once this call ends; the search below works on
        // the block means made from it.
        d->downsampleDifferentiate(vorarBlocks(c.means).data(), false);
        d->detectZeroCrossings();
        EXPECT_EQ(recorder->count(), c.reports) << c.name;
        EXPECT_EQ(d->lastZeroCrossingIndex(), c.lastCrossingAfter) << c.name;
    }
}

// A sample of no acceleration at all (a handler called without a record hands over 0, 0, 0)
// has no tilt: it is skipped, and the repetitions around it still count.
TEST_F(ZVVorarDetectorTest, ASampleWithoutAccelerationIsSkipped) {
    auto recorder = std::make_shared<MotionRecorder>();
    auto d = makeVorarDetector(recorder, 4);
    // With x, y and z all 0 the tilt formula divides 0 by 0, which gives NaN. The head staying at
    // 0 shows that nothing was stored.
    d->insertAccelerationSample(0, 0, 0);
    EXPECT_EQ(d->bufferHead(), 0);

    SitUpSignal s;
    s.orientation = 4;
    int i = 0;
    for (const auto& sample : s.samples()) {
        at(sample.t);
        // Put in addition to the real sample, not in its place, so the signal itself stays
        // complete and the full count can be expected.
        if (i++ % 25 == 0) d->insertAccelerationSample(0, 0, 0);
        d->insertAccelerationSample(sample.x, sample.y, sample.z);
        // The whole buffer is looked at after each sample, since a single NaN would spoil the mean
        // of its block for as long as it stayed there.
        for (int k = 0; k < 128; ++k)
            ASSERT_FALSE(std::isnan(d->samples()[k])) << k;
    }
    EXPECT_EQ(recorder->count(), s.repetitions);
}

TEST_F(ZVVorarDetectorTest, ResetEmptiesTheBuffer) {
    auto recorder = std::make_shared<MotionRecorder>();
    auto d = makeVorarDetector(recorder, 4);
    // Six samples are one full block, which is analysed, and half of the next. The tilt is -1
    // radian, which orientation 4 stores as 1, so reset() has both stored tilts and a moved index
    // to clear.
    for (int i = 0; i < 6; ++i)
        d->insertAccelerationSample(std::sin(1.0), 0, -std::cos(1.0));
    d->reset();
    EXPECT_EQ(d->bufferHead(), 0);
    // The starting value: the next analysis moves it down to 0, the first block.
    EXPECT_EQ(d->lastZeroCrossingIndex(), 1);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(d->samples()[i], 0.0f);
}

// Both landscape orientations, amplitudes 25 to 90 degrees, 0.4 to 3 s per repetition, with
// and without noise on the accelerometer: every repetition counted once.
TEST_F(ZVVorarDetectorTest, CountsSyntheticSitUpsExactly) {
    for (int orientation : {3, 4})
        for (double amplitude : {25, 30, 40, 50, 60, 75, 90})
            for (double period : {0.4, 0.5, 0.7, 1.0, 1.5, 2.0, 3.0})
                for (double noise : {0.0, 0.01})
                    for (uint64_t seed : {1, 2}) {
                        // Each combination gets its own signal and detector, so no tilt or
                        // crossing index carries over to the next.
                        SitUpSignal s;
                        s.repetitions = 10;
                        s.orientation = orientation;
                        s.amplitudeDeg = amplitude;
                        s.period = period;
                        s.accelNoise = noise;
                        s.seed = seed;
                        const auto recorder = countSitUps(s);
                        ASSERT_EQ(recorder.count(), s.repetitions)
                            << "orientation " << orientation << " amplitude " << amplitude << " period "
                            << period << " noise " << noise << " seed " << seed;
                        ASSERT_GE(recorder.shortestGap(), 0.3);
                    }
}

TEST_F(ZVVorarDetectorTest, Limits) {
    SitUpSignal shallow;
    // A tilt of 20 degrees is 0.349 radians and is stored as 0.25, well below the level; 25
    // degrees, the smallest amplitude counted above, is 0.436 and is stored as 0.5.
    shallow.amplitudeDeg = 20;
    EXPECT_EQ(countSitUps(shallow).count(), 0) << "never above 20 degrees";

    // Sitting up the other way round is a tilt away from the user.
    SitUpSignal reversed;
    // The signal is made for orientation 3 and the detector set to 4, so the tilts of the movement
    // have the sign that is stored as 0.
    reversed.orientation = 3;
    auto recorder = std::make_shared<MotionRecorder>();
    auto d = makeVorarDetector(recorder, 4);
    for (const auto& s : reversed.samples())
        d->insertAccelerationSample(s.x, s.y, s.z);
    EXPECT_EQ(recorder->count(), 0);

    SitUpSignal fast;
    // A repetition of 0.25 s spans about three blocks, fewer than the four the gate asks for.
    fast.period = 0.25;
    fast.amplitudeDeg = 60;
    const auto fastRecorder = countSitUps(fast);
    EXPECT_LT(fastRecorder.count(), fast.repetitions);
    EXPECT_GT(fastRecorder.count(), 0);
    EXPECT_GE(fastRecorder.shortestGap(), 0.3);
}
