/*
 * Implements colour parsing, formatting and arithmetic on plain values: operations return a new
 * colour and leave the original alone. The colour space travels along as a tag, and each operation
 * decides whether its result may keep it.
 */
#include "ui/Color.h"

#include "ui/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

Color Color::pattern(std::shared_ptr<Image> image) {
    Color c(0, 0, 0, 1);
    c._space = Space::Pattern;
    c._pattern = std::move(image);
    return c;
}

// Returns false for a wrong length or a non-hex character, and out is then left untouched because
// it is written only at the end. The leading # is optional.
bool Color::parseHex(const std::string& text, Color& out) {
    std::string s = text;
    if (!s.empty() && s[0] == '#') s = s.substr(1);
    if (s.size() != 6 && s.size() != 8) return false;
    // Alpha starts at 255, so six digits give an opaque colour.
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < s.size() / 2; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 2; ++k) {
            char ch = s[i * 2 + k];
            int d;
            if (ch >= '0' && ch <= '9')
                d = ch - '0';
            else if (ch >= 'a' && ch <= 'f')
                d = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F')
                d = ch - 'A' + 10;
            else
                return false;
            // For "8F": 8, then 8 * 16 + 15 = 143.
            byte = byte * 16 + d;
        }
        v[i] = byte;
    }
    out = rgb255(v[0], v[1], v[2], v[3] / 255.0);
    return true;
}

Color Color::withAlpha(double a) const {
    Color c = *this;
    c._a = a;
    // A grey becomes RGB here; a pattern keeps its space and image.
    if (c._space == Space::Gray) c._space = Space::RGB;
    return c;
}

Color Color::grayScale() const {
    double w = 0.2989 * _r + 0.587 * _g + 0.114 * _b;
    return white(static_cast<float>(w), _a);
}

Color Color::darkenedBy(double factor) const {
    // A factor of exactly 1 keeps the space and pattern; any other gives a plain RGB colour.
    if (factor == 1) return *this;
    return Color(_r * factor, _g * factor, _b * factor, _a);
}

Color Color::interpolate(const Color& to, double t) const {
    // Images cannot be blended, so the result switches from one colour to the other at the halfway
    // point.
    if (_pattern || to._pattern) return t < 0.5 ? *this : to;
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    Color c(lerp(_r, to._r), lerp(_g, to._g), lerp(_b, to._b), lerp(_a, to._a));
    if (_space == Space::Gray && to._space == Space::Gray) c._space = Space::Gray;
    return c;
}

std::string Color::hexString() const {
    if (_pattern)
        return "pattern(" + (_pattern->name().empty() ? std::string("image") : _pattern->name()) + ")";
    // Out-of-range components are clamped, then rounded: 0.5 gives 127.5, which becomes 128, or 80
    // in hex.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buf[16];
    if (byte(_a) == 255)
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(_r), byte(_g), byte(_b));
    else
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(_r), byte(_g), byte(_b), byte(_a));
    return buf;
}

bool Color::operator==(const Color& o) const {
    // The space is not compared, so white(1) equals RGB (1, 1, 1). Patterns are equal only if they
    // share the same image object.
    return _r == o._r && _g == o._g && _b == o._b && _a == o._a && _pattern == o._pattern;
}

} // namespace ui
