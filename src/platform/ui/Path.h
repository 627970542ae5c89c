#pragma once
#include "ui/Geometry.h"
#include "ui/Transform.h"

#include <vector>

namespace ui {

// Corners for rounded rectangles (bit mask, as the platform numbers them).
namespace RectCorner {
inline constexpr unsigned TopLeft = 1;
inline constexpr unsigned TopRight = 2;
inline constexpr unsigned BottomLeft = 4;
inline constexpr unsigned BottomRight = 8;
inline constexpr unsigned AllCorners = 15;
} // namespace RectCorner

// A vector path in points (shadow paths, masks, drawing).
class Path {
public:
    struct Element {
        enum class Kind { Move, Line, Curve, Arc, Close } kind;
        Point p;      // end point (Move/Line/Curve), centre (Arc)
        Point c1, c2; // Curve control points
        double radius = 0;
        double start = 0; // Arc angles, radians
        double end = 0;
        bool clockwise = true; // on screen (y down)
    };

    static Path rect(const Rect& r);
    static Path roundedRect(const Rect& r, double radius, unsigned corners = RectCorner::AllCorners);
    static Path ellipse(const Rect& r);

    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point c1, Point c2, Point p);
    // Angles in radians from the positive x axis; clockwise as seen on screen.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    // A line towards p1 then an arc tangent to both (p0-p1) and (p1-p2), as the platform's
    // arc-to-point does.
    void addArcToPoint(Point p1, Point p2, double radius);
    void close();
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius, unsigned corners = RectCorner::AllCorners);
    void addEllipse(const Rect& r);
    void append(const Path& other);
    Path transformed(const Transform& t) const;

    bool isEmpty() const { return _elements.empty(); }
    const std::vector<Element>& elements() const { return _elements; }
    Point currentPoint() const { return _current; }
    // Bounds of the points and control points.
    Rect bounds() const;

private:
    std::vector<Element> _elements;
    Point _current;
    Point _start;
};

} // namespace ui
