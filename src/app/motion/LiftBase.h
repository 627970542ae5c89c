#pragma once

// Wavelet transform by the lifting scheme, in place on a float buffer whose length is a
// power of two. The lifting steps themselves belong to subclasses.
class LiftBase {
public:
    virtual ~LiftBase() = default;

    // Forward: split, predict and update on the first n, n/2, ..., 2 elements, leaving the
    // overall coarse value at position 0 followed by the details, coarsest first.
    void forwardTransformSize(float* vec, int n);
    // Exactly undoes forwardTransformSize.
    void inverseTransformSize(float* vec, int n);

    // Even positions first, then odd positions, each in their order.
    void splitSize(float* vec, int n);
    void mergeSize(float* vec, int n);

    virtual void predictSizeForward(float* vec, int n, bool forward);
    virtual void updateSizeForward(float* vec, int n, bool forward);
};
