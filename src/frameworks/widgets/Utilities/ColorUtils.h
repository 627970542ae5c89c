#pragma once
#include "ui/Color.h"

// Colour arithmetic on red, green, blue (or a grey's white) and alpha. A pattern colour comes
// back unchanged.
struct ColorUtils {
    // The grey of luminance 0.2989 R + 0.587 G + 0.114 B, alpha kept.
    static ui::Color grayScale(const ui::Color& color);
    // The colour with another alpha, as red, green and blue (a grey's white in all three).
    static ui::Color colorByChangingAlphaTo(const ui::Color& color, double alpha);
    // Red, green and blue times the factor, alpha kept; factor 1 gives the colour itself.
    static ui::Color colorDarkenedBy(const ui::Color& color, double factor);
};
