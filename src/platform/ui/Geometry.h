/*
 * Provides small value types for positions, sizes, margins and rectangles. Operations return new
 * values and leave their operands alone, and nearly all are constexpr. Rectangles store an origin
 * and a size that may be negative; the edge getters sort that out, and containment and overlap are
 * built on those edges.
 */
#pragma once
#include <algorithm>
#include <cmath>

namespace ui {

// Geometry in points (doubles). Rectangles have a top-left origin, y grows downwards.

struct Point {
    double x = 0;
    double y = 0;
    constexpr Point() = default;
    constexpr Point(double x_, double y_)
        : x(x_)
        , y(y_) {}
    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator*(double s) const { return {x * s, y * s}; }
    // Exact comparison of doubles with no tolerance, so values reached by different arithmetic may
    // differ.
    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    constexpr Size() = default;
    constexpr Size(double w, double h)
        : width(w)
        , height(h) {}
    constexpr bool operator==(const Size&) const = default;
    // A zero or negative extent in one direction is enough to be empty.
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
};

// Distances from the four edges inwards; the constructor takes them in the order top, left,
// bottom, right.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(double t, double l, double b, double r)
        : top(t)
        , left(l)
        , bottom(b)
        , right(r) {}
    constexpr bool operator==(const EdgeInsets&) const = default;
    constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
};

struct Rect {
    Point origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h)
        : origin(x, y)
        , size(w, h) {}
    constexpr Rect(Point o, Size s)
        : origin(o)
        , size(s) {}
    constexpr bool operator==(const Rect&) const = default;

    constexpr double x() const { return origin.x; }
    constexpr double y() const { return origin.y; }
    // Returns the stored width with its sign, whereas minX and maxX are ordered.
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    // With origin 10 and width -4 the left edge is 6 and the right edge is 10.
    constexpr double minX() const { return std::min(origin.x, origin.x + size.width); }
    constexpr double minY() const { return std::min(origin.y, origin.y + size.height); }
    constexpr double maxX() const { return std::max(origin.x, origin.x + size.width); }
    constexpr double maxY() const { return std::max(origin.y, origin.y + size.height); }
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double midY() const { return origin.y + size.height / 2; }
    constexpr Point center() const { return {midX(), midY()}; }
    constexpr bool isEmpty() const { return size.isEmpty(); }

    constexpr bool contains(Point p) const {
        // The left and top edges belong to the rectangle, the right and bottom ones do not. Of two
        // rectangles side by side at 0 to 10 and 10 to 20, a point at x = 10 is thus in the second
        // alone.
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    constexpr Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    // Positive values shrink the rectangle on both sides (like an inset on every edge).
    constexpr Rect insetBy(double dx, double dy) const {
        // The size shrinks by twice the amount because both sides move: x 0, width 100 and dx 10
        // give x 10, width 80. Nothing is clamped, so a large inset makes the size negative and
        // the result empty.
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    constexpr Rect inset(const EdgeInsets& i) const {
        // Left and top move the origin and also reduce the size; right and bottom reduce the size
        // alone.
        return {origin.x + i.left, origin.y + i.top, size.width - i.left - i.right,
                size.height - i.top - i.bottom};
    }
    Rect intersection(const Rect& o) const;
    Rect unionWith(const Rect& o) const;
    // Follows intersection, so touching edges or a zero-sized rectangle do not count.
    bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
    // Rounds the edges outwards to whole points.
    Rect integral() const;
};

} // namespace ui
