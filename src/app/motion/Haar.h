#pragma once
#include "app/motion/LiftBase.h"

// Haar lifting steps: pair differences and pair means.
class Haar : public LiftBase {
public:
    void predictSizeForward(float* vec, int n, bool forward) override;
    void updateSizeForward(float* vec, int n, bool forward) override;
};
