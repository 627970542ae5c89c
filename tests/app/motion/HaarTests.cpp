/*
 * Checks the Haar transform and the denoising built on it, both of which work in place on a float
 * buffer. Vectors read from a data file give the expected numbers, and small hand-made inputs pin
 * down the reordering, the threshold and the shortest length. The transforms take their length as
 * an argument, while denoise takes none and is given 128 values throughout.
 */
#include "app/motion/Haar.h"
#include "app/motion/ZVMotionDetector.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The threshold matters to "denoise" cases alone; a "forward" case is also run backwards to its
// input.
struct ReferenceCase {
    std::string kind; // "forward" or "denoise"
    float threshold = 0;
    std::vector<float> input;
    std::vector<double> expected;
};

// Reads up to the end of the line or the first thing that is not a number. A blank line or the end
// of the file gives an empty vector, which the size checks below then report.
std::vector<double> readLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    std::istringstream values(line);
    std::vector<double> out;
    for (double v; values >> v;)
        out.push_back(v);
    return out;
}

// Vectors computed once with PyWavelets by tools/haar_vectors.py.
std::vector<ReferenceCase> referenceCases() {
    // Without the variable the path starts at the working directory. A file that can't be opened
    // gives no cases, which the test's minimum of ten catches.
    const char* root = std::getenv("RIZARE_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/tests/app/motion/data/haar_vectors.txt");
    std::vector<ReferenceCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        // Comments and blank lines may stand between cases but not inside one: the two lines after
        // a head are taken as input and expected values.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream head(line);
        ReferenceCase c;
        size_t n = 0;
        head >> c.kind >> n >> c.threshold;
        for (double v : readLine(in))
            c.input.push_back(static_cast<float>(v));
        c.expected = readLine(in);
        EXPECT_EQ(c.input.size(), n) << line;
        EXPECT_EQ(c.expected.size(), n) << line;
        cases.push_back(std::move(c));
    }
    return cases;
}

// The settings are those the vorar detectors are created with, but for the threshold and an empty
// delegate.
ZVMotionDetector makeDetector(float threshold) {
    return ZVMotionDetector(3, {}, 0, 0, 1, 4, threshold, 4, 0.3);
}

} // namespace

TEST(Haar, MatchesReferenceVectors) {
    const auto cases = referenceCases();
    ASSERT_GE(cases.size(), 10u) << "reference vectors missing";
    Haar haar;
    int denoised = 0;
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.input.size());
        std::vector<float> buffer = c.input;
        if (c.kind == "forward") {
            haar.forwardTransformSize(buffer.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(buffer[i], c.expected[i], 1e-5) << "forward n=" << n << " at " << i;
            // Works on the forward result still in the buffer, so it tests the round trip.
            haar.inverseTransformSize(buffer.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(buffer[i], c.input[i], 1e-5) << "inverse n=" << n << " at " << i;
        } else {
            // denoise is not told a length, so a shorter buffer would be overrun.
            ASSERT_EQ(n, 128);
            auto detector = makeDetector(c.threshold);
            detector.denoise(buffer.data());
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(buffer[i], c.expected[i], 1e-5) << "denoise at " << i;
            ++denoised;
        }
    }
    // Guards against a data file without denoise cases, which would pass without testing them.
    EXPECT_GT(denoised, 0);
}

TEST(Haar, SplitPutsEvenPositionsFirstAndMergeUndoesIt) {
    Haar haar;
    for (int n : {2, 4, 8, 16, 128}) {
        std::vector<float> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(i);
        // For n = 8 the values 0 to 7 become 0 2 4 6 1 3 5 7.
        haar.splitSize(v.data(), n);
        for (int i = 0; i < n / 2; ++i) {
            ASSERT_EQ(v[i], 2 * i) << n;
            ASSERT_EQ(v[n / 2 + i], 2 * i + 1) << n;
        }
        haar.mergeSize(v.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(v[i], i) << n;
    }
}

// Equal neighbours have no difference, so what remains is their average, 0.75, in the first place.
// A threshold of 0.7 lets it through and the inverse spreads it over the buffer again; 0.8 clears
// it and leaves zeros. 0.75 is exact in binary, so the comparisons can be exact.
TEST(Haar, EqualValuesLeaveTheValueFirstAndAThresholdAboveItClearsAll) {
    std::vector<float> v(128, 0.75f);
    Haar().forwardTransformSize(v.data(), 128);
    EXPECT_EQ(v[0], 0.75f);
    for (int i = 1; i < 128; ++i)
        ASSERT_EQ(v[i], 0.0f) << i;

    std::vector<float> below(128, 0.75f), above(128, 0.75f);
    makeDetector(0.7f).denoise(below.data());
    makeDetector(0.8f).denoise(above.data());
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(below[i], 0.75f) << i;
        ASSERT_EQ(above[i], 0.0f) << i;
    }
}

// One value has no neighbour to pair with, so the transforms and the single steps must all leave
// it.
TEST(Haar, ShortLengthsAreLeftAlone) {
    float one[1] = {3};
    Haar haar;
    haar.forwardTransformSize(one, 1);
    haar.inverseTransformSize(one, 1);
    haar.predictSizeForward(one, 1, true);
    haar.updateSizeForward(one, 1, true);
    EXPECT_EQ(one[0], 3);
}

TEST(LiftBase, WithoutLiftingStepsOnlyReordersAndSaysSo) {
    // Has to exist before the transform runs, to catch its messages.
    core::LogCapture log;
    std::vector<float> v = {1, 2, 3, 4};
    LiftBase().forwardTransformSize(v.data(), 4);
    // Splitting puts positions 0 and 2 first: 1 3, then 2 4. Splitting the first half again would
    // change nothing, as two values are already in order.
    EXPECT_EQ(v, (std::vector<float>{1, 3, 2, 4}));
    EXPECT_TRUE(log.contains("abstract method: predict"));
    EXPECT_TRUE(log.contains("abstract method: update"));
}
