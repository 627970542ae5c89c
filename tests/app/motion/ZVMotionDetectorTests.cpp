/*
 * Checks the detector stage by stage, then as a whole. The earlier tests drive single steps:
 * weighting the axes into one value, storing it in a ring of 128 samples, rotating that ring into
 * time order, averaging blocks and searching the means for a rise through zero. The last two rely
 * on the analysis that runs by itself after every 4 samples. Reports are read from a recorder,
 * while update notifications arrive through the main run loop and so appear once it has run.
 */
#include "MotionTestSupport.h"
#include "app/motion/ZVMotionDetector.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The parameters of the sit-up detectors, through the default chain.
std::shared_ptr<ZVMotionDetector> makeDetector(std::shared_ptr<MotionRecorder> recorder, float x = 0,
                                               float y = 0, float z = 1) {
    // By default z alone has weight, so the value stored is the z reading. A block of 4 samples at
    // 50 per second lasts 0.08 s; the gate of 0.3 s between reports therefore holds back a
    // crossing 3 blocks away (0.24 s).
    auto detector = std::make_shared<ZVMotionDetector>(3, recorder, x, y, z, 4, 0.08f, 4, 0.3);
    detector->setSampleRate(50);
    return detector;
}

// A buffer whose 32 block means are the given values.
std::vector<float> blocks(const std::vector<float>& means) {
    std::vector<float> buffer;
    for (float m : means)
        buffer.insert(buffer.end(), 4, m);
    // Fewer than 32 values leave zeros at the end, which count as below zero and add no upward
    // crossing; more than 32 would be cut off without notice.
    buffer.resize(128, 0.0f);
    return buffer;
}

using ZVMotionDetectorTest = DetectorTest;

} // namespace

TEST_F(ZVMotionDetectorTest, CreationStoresParameters) {
    auto recorder = std::make_shared<MotionRecorder>();
    ZVMotionDetector d(4, recorder, 1, 0.5f, 0.25f, 3, 0.1f, 2, 0.7);
    EXPECT_EQ(d.motionType(), 4);
    EXPECT_EQ(d.delegate().lock(), recorder);
    EXPECT_EQ(d.sampleBufferSize(), 128);
    EXPECT_EQ(d.sampleRate(), 0);
    EXPECT_EQ(d.updateInterval(), 3);
    EXPECT_EQ(d.downsampling(), 2);
    EXPECT_EQ(d.downsampledCount(), 64);
    EXPECT_EQ(d.minimumDetectionInterval(), 0.7);
    EXPECT_EQ(d.lastZeroCrossingIndex(), 0);
    EXPECT_FALSE(d.differentiateAndIntegrateInputSignal());
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(d.samples()[i], 0.0f);
}

TEST_F(ZVMotionDetectorTest, WeightedAxisMean) {
    struct Case {
        float wx, wy, wz;
        double x, y, z;
        bool stored;
        float value;
    };
    // The weighted sum is divided by the sum of the weights: for 1, 1, 2 that is (0.5 + 1.0 + 2 *
    // 0.25) / 4 = 0.5. Weights 1 and -1 cancel, so there is nothing to divide by.
    const Case cases[] = {
        {0, 0, 1, 0.3, 0.4, -0.9, true, -0.9f},
        {1, 1, 2, 0.5, 1.0, 0.25, true, 0.5f},
        {1, -1, 0, 0.3, 0.2, 5.0, false, 0}, // weights adding up to 0 drop the sample
        {0, 0, 0, 1.0, 1.0, 1.0, false, 0},
    };
    for (const auto& c : cases) {
        auto d = makeDetector(nullptr, c.wx, c.wy, c.wz);
        d->insertAccelerationSample(c.x, c.y, c.z);
        EXPECT_EQ(d->bufferHead(), c.stored ? 1 : 0) << c.wx << " " << c.wy << " " << c.wz;
        if (c.stored) {
            EXPECT_FLOAT_EQ(d->samples()[0], c.value);
        }
    }
}

TEST_F(ZVMotionDetectorTest, DifferentiateOptionStoresDifferencesStartingAtZero) {
    auto d = makeDetector(nullptr);
    d->setDifferentiateAndIntegrateInputSignal(true);
    const float input[] = {2.0f, 2.5f, 1.5f, 1.5f, 4.0f};
    for (float v : input)
        d->insertSample(v);
    EXPECT_EQ(d->samples()[0], 0.0f);
    EXPECT_EQ(d->samples()[1], 0.5f);
    EXPECT_EQ(d->samples()[2], -1.0f);
    EXPECT_EQ(d->samples()[3], 0.0f);
    EXPECT_EQ(d->samples()[4], 2.5f);

    d->reset();
    // The reset must forget the previous input as well. If 4.0 were kept, 7.0 would be stored as
    // 3.0 instead of 0.
    d->insertSample(7.0f);
    d->insertSample(7.25f);
    EXPECT_EQ(d->samples()[0], 0.0f);
    EXPECT_EQ(d->samples()[1], 0.25f);
}

TEST_F(ZVMotionDetectorTest, RingBufferWrapsAndRotatesOldestFirst) {
    auto d = makeDetector(nullptr);
    for (int i = 0; i < 130; ++i)
        d->insertSample(static_cast<float>(i));
    EXPECT_EQ(d->bufferHead(), 2);
    EXPECT_EQ(d->samples()[0], 128.0f);
    EXPECT_EQ(d->samples()[1], 129.0f);
    EXPECT_EQ(d->samples()[2], 2.0f);

    std::vector<float> ordered(128);
    // The head, 2, is the slot of the oldest sample still held. Moving every element up by 128 - 2
    // = 126 places, modulo 128, takes slot 2 to slot 0, so the values then run from 2 to 129.
    ZVMotionDetector::shiftRingBufferByIntoLength(d->samples(), 128 - d->bufferHead(), ordered.data(), 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(ordered[i], static_cast<float>(i + 2)) << i;

    std::vector<float> back(128);
    ZVMotionDetector::shiftRingBufferByIntoLength(ordered.data(), -5, back.data(), 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(back[i], ordered[(i + 5) % 128]) << i;
}

TEST_F(ZVMotionDetectorTest, BlockMeansAndZeroBand) {
    struct Case {
        float mean;
        float expected;
    };
    const Case cases[] = {{0.004f, 0}, {-0.004f, 0}, {0.006f, 0.006f}, {-0.006f, -0.006f}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        auto d = makeDetector(nullptr);
        // Mean of 0.5 c, 1.5 c, c, c is c.
        std::vector<float> buffer(128, 0.0f);
        buffer[8] = 0.5f * c.mean;
        buffer[9] = 1.5f * c.mean;
        buffer[10] = c.mean;
        buffer[11] = c.mean;
        d->downsampleDifferentiate(buffer.data(), false);
        EXPECT_FLOAT_EQ(d->downsampled()[2], c.expected) << c.mean;
        EXPECT_EQ(d->downsampled()[1], 0.0f);
    }
}

TEST_F(ZVMotionDetectorTest, DifferentiatedBlockMeans) {
    auto d = makeDetector(nullptr);
    // From each block its successor is subtracted: 1 - 3 = -2, 3 - 2 = 1, and 2 - 0 = 2 against
    // the padding.
    d->downsampleDifferentiate(blocks({1, 3, 2}).data(), true);
    EXPECT_EQ(d->downsampled()[0], -2.0f);
    EXPECT_EQ(d->downsampled()[1], 1.0f);
    EXPECT_EQ(d->downsampled()[2], 2.0f);
    EXPECT_EQ(d->downsampled()[31], 0.0f);
}

TEST_F(ZVMotionDetectorTest, ZeroCrossingSearch) {
    struct Case {
        const char* name;
        int lastCrossing; // block of the last counted crossing before this analysis
        std::vector<float> means;
        int sampleRate;
        int reports;
        int lastCrossingAfter;
    };
    // An analysis first moves the last crossing down by one block, not below 0, as the buffer
    // advances by one block of 4 samples between analyses; the search starts there. With 5 the
    // start is 4, so a crossing at 7 is 3 blocks away and too close, while one at 8 passes. Where
    // none passes, the moved index remains. The first crossing that passes ends the search, so one
    // analysis gives at most one report.
    const Case cases[] = {
        {"no crossing", 0, {-1, -1, 0, 0}, 50, 0, 0},
        {"crossing too close to the last one", 0, {-1, -1, 1}, 50, 0, 0},
        // 4 blocks of 4 samples at 50 per second: 0.32 s > 0.3 s.
        {"crossing 4 blocks after the last one", 0, {-1, -1, -1, -1, 1}, 50, 1, 4},
        {"crossing 3 blocks after the search start", 5, {0, 0, 0, 0, 0, -1, -1, 1}, 50, 0, 4},
        {"crossing 4 blocks after the search start", 5, {0, 0, 0, 0, 0, -1, -1, -1, 1}, 50, 1, 8},
        {"crossing before the search start", 5, {-1, -1, -1, -1, 1, 1, 1, 1}, 50, 0, 4},
        {"two crossings: the first that passes the gate", 0, {-1, 1, -1, -1, -1, 1, -1, 1}, 50, 1, 5},
        {"zero counts as below", 0, {0, 0, 0, 0, 0.5f}, 50, 1, 4},
        {"no sample rate counts at once", 0, {-1, 1, -1, 1}, 0, 1, 1},
        {"negative sample rate never passes", 0, {-1, -1, -1, -1, -1, -1, 1}, -50, 0, 0},
    };
    for (const auto& c : cases) {
        auto recorder = std::make_shared<MotionRecorder>();
        auto d = makeDetector(recorder);
        if (c.lastCrossing > 0) {
            // Count a crossing at that block without a time gate.
            std::vector<float> at(32, -1.0f);
            at[c.lastCrossing] = 1;
            d->setSampleRate(0);
            d->downsampleDifferentiate(blocks(at).data(), false);
            d->detectZeroCrossings();
            ASSERT_EQ(d->lastZeroCrossingIndex(), c.lastCrossing);
            // The preparation reported a repetition too, which must not count towards the case.
            recorder->motionTypes.clear();
        }
        d->setSampleRate(c.sampleRate);
        d->downsampleDifferentiate(blocks(c.means).data(), false);
        d->detectZeroCrossings();
        EXPECT_EQ(recorder->count(), c.reports) << c.name;
        EXPECT_EQ(d->lastZeroCrossingIndex(), c.lastCrossingAfter) << c.name;
        if (c.reports > 0) {
            EXPECT_EQ(recorder->motionTypes[0], 3) << c.name;
        }
    }
}

TEST_F(ZVMotionDetectorTest, ResetClearsBufferState) {
    auto d = makeDetector(nullptr);
    d->setDifferentiateAndIntegrateInputSignal(true);
    for (int i = 0; i < 10; ++i)
        d->insertSample(static_cast<float>(i * i));
    // Two analyses have run by now, after 4 and 8 samples, so there is state to clear. The last
    // crossing goes to 1, whereas a new detector starts at 0.
    d->reset();
    EXPECT_EQ(d->bufferHead(), 0);
    EXPECT_EQ(d->lastZeroCrossingIndex(), 1);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(d->samples()[i], 0.0f);
}

// The default chain follows a steady oscillation once the buffer holds it: one report per
// upward crossing.
TEST_F(ZVMotionDetectorTest, DefaultChainCountsSteadyOscillation) {
    struct Case {
        double period, amplitude, phase;
    };
    const Case cases[] = {{0.4, 0.1, 0}, {0.4, 1.0, 2}, {1.0, 0.3, 1},
                          {1.0, 1.0, 0}, {3.0, 0.1, 2}, {3.0, 1.0, 1}};
    for (const auto& c : cases) {
        auto recorder = std::make_shared<MotionRecorder>();
        auto d = makeDetector(recorder);
        const int settle = 200; // samples until the buffer holds only the oscillation
        const int cycles = 8;
        const int total = settle + static_cast<int>(std::lround(cycles * c.period * 50));
        int before = 0;
        for (int k = 0; k < total; ++k) {
            // Reports made while the buffer fills are left out. The rest covers exactly 8 periods,
            // for example 8 * 20 = 160 samples at 0.4 s, so 8 upward crossings fall in it whatever
            // the phase.
            if (k == settle) before = recorder->count();
            d->insertAccelerationSample(
                0, 0, c.amplitude * std::sin(2 * std::numbers::pi * k / (c.period * 50) + c.phase));
        }
        EXPECT_EQ(recorder->count() - before, cycles)
            << "period " << c.period << " amplitude " << c.amplitude << " phase " << c.phase;
    }
}

TEST_F(ZVMotionDetectorTest, PostsUpdateNotificationOnMainAfterEachAnalysis) {
    auto d = makeDetector(nullptr);
    int posted = 0;
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        MotionDetectorDidUpdateNotification, d.get(), [&](const core::Notification&) { ++posted; });
    // With an analysis every 4 samples, 11 samples give two, after the 4th and the 8th; both
    // notifications wait for the loop.
    for (int i = 0; i < 11; ++i)
        d->insertSample(0.1f);
    EXPECT_EQ(posted, 0);
    loop().runPending();
    EXPECT_EQ(posted, 2);

    // A detector released before the main queue runs posts nothing.
    for (int i = 0; i < 4; ++i)
        d->insertSample(0.1f);
    // The 12th sample has queued one more notification. This drops the last reference, so the
    // queued work must not keep the detector alive or use it once it is gone.
    d.reset();
    loop().runPending();
    EXPECT_EQ(posted, 2);
}
