/*
 * Runs the lifting transform in place, halving the range at each forward level and doubling it on
 * the way back, with the arithmetic left to overridden predict and update steps.
 */
#include "app/motion/LiftBase.h"

#include "core/Log.h"

#include <utility>

void LiftBase::forwardTransformSize(float* vec, int n) {
    for (int m = n; m > 1; m >>= 1) {
        splitSize(vec, m);
        predictSizeForward(vec, m, true);
        updateSizeForward(vec, m, true);
    }
}

void LiftBase::inverseTransformSize(float* vec, int n) {
    // Steps run in reverse: update must be undone while the details it used are still there.
    for (int m = 2; m <= n; m <<= 1) {
        updateSizeForward(vec, m, false);
        predictSizeForward(vec, m, false);
        mergeSize(vec, m);
    }
}

// Swapping neighbours in ranges that shrink by one at each end moves the even elements to
// the front without a second buffer.
void LiftBase::splitSize(float* vec, int n) {
    // For elements 0 to 7 the passes give 02143657, 02416357 and 02461357.
    int start = 1;
    int end = n - 1;
    while (start < end) {
        for (int i = start; i < end; i += 2)
            std::swap(vec[i], vec[i + 1]);
        ++start;
        --end;
    }
}

void LiftBase::mergeSize(float* vec, int n) {
    // Repeats the passes of splitSize from last to first.
    int half = n >> 1;
    int start = half - 1;
    int end = half;
    while (start > 0) {
        for (int i = start; i < end; i += 2)
            std::swap(vec[i], vec[i + 1]);
        --start;
        ++end;
    }
}

void LiftBase::predictSizeForward(float*, int, bool) {
    core::Log::write(core::LogLevel::Warning, {}, "abstract method: predict");
}

void LiftBase::updateSizeForward(float*, int, bool) {
    core::Log::write(core::LogLevel::Warning, {}, "abstract method: update");
}
