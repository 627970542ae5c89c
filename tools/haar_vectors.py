#!/usr/bin/python3
"""Reference vectors for the Haar lifting transform of the repetition detectors.

PyWavelets computes the orthonormal Haar decomposition; this script converts it to the
lifting layout (pair means and pair differences, odd minus even, coarsest first) and writes
inputs with their expected forward transforms, plus whole denoising passes (forward, hard
threshold, inverse), to a text file that the C++ tests read. Run once; the output is
committed, so the tests need no Python:

    /usr/bin/python3 tools/haar_vectors.py tests/app/motion/data/haar_vectors.txt
"""
import math
import sys

import numpy as np
import pywt


def lifting_from_pywt(coeffs):
    """[cA_J, cD_J, ..., cD_1] of pywt.wavedec -> one lifting-layout vector."""
    levels = len(coeffs) - 1
    out = [coeffs[0][0] / 2 ** (levels / 2)]
    for idx, detail in enumerate(coeffs[1:]):
        j = levels - idx  # level of this detail band, 1 is the finest
        out.extend(-detail * 2 ** ((2 - j) / 2))
    return np.array(out)


def pywt_from_lifting(vec):
    n = len(vec)
    levels = int(math.log2(n))
    coeffs = [np.array([vec[0] * 2 ** (levels / 2)])]
    pos = 1
    for j in range(levels, 0, -1):
        width = n >> j
        coeffs.append(-np.array(vec[pos:pos + width]) / 2 ** ((2 - j) / 2))
        pos += width
    return coeffs


def forward(x):
    return lifting_from_pywt(pywt.wavedec(x, "haar", level=int(math.log2(len(x)))))


def float32_exact(values):
    return np.asarray(values, dtype=np.float32).astype(np.float64)


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "tests/app/motion/data/haar_vectors.txt"
    rng = np.random.RandomState(20240611)
    lines = ["# Haar lifting transform reference vectors, made by tools/haar_vectors.py with PyWavelets "
             + pywt.__version__ + ".",
             "# forward <n>: input line, then its forward transform in the lifting layout.",
             "# denoise <n> <threshold>: input line, then forward, hard threshold, inverse."]

    for n in (2, 4, 8, 16, 32, 128, 128):
        x = float32_exact(rng.uniform(-2, 2, n))
        lines += ["forward %d" % n, fmt(x), fmt(forward(x))]

    # Constant and single-impulse inputs make layout mistakes obvious.
    for x in (np.full(128, 0.75), np.eye(1, 128, 37)[0], np.eye(1, 128, 127)[0]):
        x = float32_exact(x)
        lines += ["forward %d" % len(x), fmt(x), fmt(forward(x))]

    threshold = 0.08
    made = 0
    while made < 3:
        t = np.arange(128) / 50.0
        x = float32_exact(0.6 * np.sin(2 * np.pi * t / rng.uniform(0.5, 2.0) + rng.uniform(0, 6))
                          + rng.normal(0, 0.05, 128))
        c = forward(x)
        # Coefficients close to the threshold could fall either side in single precision.
        if np.any(np.abs(np.abs(c) - threshold) < 1e-3):
            continue
        kept = np.where(np.abs(c) < np.float32(threshold), 0.0, c)
        y = pywt.waverec(pywt_from_lifting(kept), "haar")
        lines += ["denoise 128 %r" % threshold, fmt(x), fmt(y)]
        made += 1

    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
