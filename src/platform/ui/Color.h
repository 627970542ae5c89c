#pragma once
#include <memory>
#include <string>

namespace ui {

class Image;

// An RGBA colour with components 0..1 (not premultiplied). A colour made from a white level
// remembers that it is grey; a pattern colour repeats an image.
class Color {
public:
    enum class Space { RGB, Gray, Pattern };

    // Clear (0, 0, 0, 0).
    Color() = default;
    Color(double r, double g, double b, double a = 1.0)
        : _r(r)
        , _g(g)
        , _b(b)
        , _a(a) {}

    static Color rgb(double r, double g, double b, double a = 1.0) { return Color(r, g, b, a); }
    // Components 0-255, alpha 0..1.
    static Color rgb255(double r, double g, double b, double a = 1.0) {
        return Color(r / 255.0, g / 255.0, b / 255.0, a);
    }
    static Color white(double w, double a = 1.0) {
        Color c(w, w, w, a);
        c._space = Space::Gray;
        return c;
    }
    static Color pattern(std::shared_ptr<Image> image);
    // "#RRGGBB" or "#RRGGBBAA"; none when malformed.
    static bool parseHex(const std::string& text, Color& out);

    static Color clearColor() { return white(0, 0); }
    static Color blackColor() { return white(0, 1); }
    static Color whiteColor() { return white(1, 1); }
    static Color redColor() { return Color(1, 0, 0, 1); }
    static Color greenColor() { return Color(0, 1, 0, 1); }
    static Color blueColor() { return Color(0, 0, 1, 1); }
    static Color grayColor() { return white(0.5, 1); }
    static Color lightGrayColor() { return white(2.0 / 3.0, 1); }
    static Color darkGrayColor() { return white(1.0 / 3.0, 1); }

    double red() const { return _r; }
    double green() const { return _g; }
    double blue() const { return _b; }
    double alpha() const { return _a; }
    Space space() const { return _space; }
    const std::shared_ptr<Image>& patternImage() const { return _pattern; }
    bool isClear() const { return _a <= 0 && !_pattern; }

    Color withAlpha(double a) const;
    // Grey of the same alpha: 0.2989 R + 0.587 G + 0.114 B.
    Color grayScale() const;
    // RGB multiplied by the factor, alpha kept.
    Color darkenedBy(double factor) const;
    Color interpolate(const Color& to, double t) const;

    // "#RRGGBB" or "#RRGGBBAA" (alpha only when not opaque); "pattern(...)" for patterns.
    std::string hexString() const;

    bool operator==(const Color& o) const;

private:
    double _r = 0, _g = 0, _b = 0, _a = 0;
    Space _space = Space::RGB;
    std::shared_ptr<Image> _pattern;
};

} // namespace ui
