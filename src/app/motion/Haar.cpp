/*
 * Supplies the two Haar steps, each with its inverse: predict turns the second half into
 * differences, update the first into means, so 4 and 6 become mean 5 and difference 2.
 */
#include "app/motion/Haar.h"

void Haar::predictSizeForward(float* vec, int n, bool forward) {
    if (n < 2) return;
    const int half = n / 2;
    for (int i = 0; i < half; ++i) {
        if (forward)
            vec[half + i] = vec[half + i] - vec[i];
        else
            vec[half + i] = vec[half + i] + vec[i];
    }
}

void Haar::updateSizeForward(float* vec, int n, bool forward) {
    if (n < 2) return;
    const int half = n / 2;
    for (int i = 0; i < half; ++i) {
        if (forward)
            vec[i] = vec[i] + 0.5f * vec[half + i];
        else
            vec[i] = vec[i] - 0.5f * vec[half + i];
    }
}
