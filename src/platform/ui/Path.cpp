/*
 * Builds vector paths as a flat list of elements and works out their transforms and bounds. The
 * shape builders reduce to the primitive calls for moves, lines, curves, arcs and closes, which
 * append to the list and keep two points up to date: the current point, where the next segment
 * starts, and the subpath's start, where a close returns. transformed() and bounds() read the list
 * and leave the path as it was.
 */
#include "ui/Path.h"

#include <algorithm>
#include <cmath>

namespace ui {

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::roundedRect(const Rect& r, double radius, unsigned corners) {
    Path p;
    p.addRoundedRect(r, radius, corners);
    return p;
}

Path Path::ellipse(const Rect& r) {
    Path p;
    p.addEllipse(r);
    return p;
}

void Path::moveTo(Point p) {
    _elements.push_back({Element::Kind::Move, p, {}, {}});
    _current = _start = p;
}

void Path::lineTo(Point p) {
    // A line needs a point to start from, so on an empty path it becomes a move and draws nothing
    // yet.
    if (_elements.empty()) return moveTo(p);
    _elements.push_back({Element::Kind::Line, p, {}, {}});
    _current = p;
}

void Path::curveTo(Point c1, Point c2, Point p) {
    if (_elements.empty()) moveTo(c1);
    _elements.push_back({Element::Kind::Curve, p, c1, c2});
    _current = p;
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    Element e{Element::Kind::Arc, center, {}, {}};
    e.radius = radius;
    e.start = startAngle;
    e.end = endAngle;
    e.clockwise = clockwise;
    _elements.push_back(e);
    // The element holds a centre and angles, so the end is worked out here: centre (5, 5), radius
    // 5 and end angle 0 give (10, 5).
    _current = {center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle)};
}

void Path::addArcToPoint(Point p1, Point p2, double radius) {
    Point p0 = _current;
    if (_elements.empty()) {
        moveTo(p1);
        return;
    }
    double v1x = p0.x - p1.x, v1y = p0.y - p1.y, v2x = p2.x - p1.x, v2y = p2.y - p1.y;
    double l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
    if (radius <= 0 || l1 == 0 || l2 == 0) {
        lineTo(p1);
        return;
    }
    v1x /= l1;
    v1y /= l1;
    v2x /= l2;
    v2y /= l2;
    double cross = v1x * v2y - v1y * v2x;
    if (std::abs(cross) < 1e-9) { // collinear
        lineTo(p1);
        return;
    }
    // Rounding can push the dot product just past 1, where acos gives NaN. From (0, 0) round p1
    // (10, 0) towards p2 (10, 10) with radius 5, the angle is pi/2 and dist is 5, so the arc runs
    // clockwise from (5, 0) to (10, 5) about (5, 5).
    double angle = std::acos(std::clamp(v1x * v2x + v1y * v2y, -1.0, 1.0));
    double dist = radius / std::tan(angle / 2);
    Point t1{p1.x + v1x * dist, p1.y + v1y * dist};
    Point t2{p1.x + v2x * dist, p1.y + v2y * dist};
    // Centre along the bisector.
    double bx = v1x + v2x, by = v1y + v2y;
    double bl = std::hypot(bx, by);
    double cdist = radius / std::sin(angle / 2);
    Point c{p1.x + bx / bl * cdist, p1.y + by / bl * cdist};
    lineTo(t1);
    double a0 = std::atan2(t1.y - c.y, t1.x - c.x);
    double a1 = std::atan2(t2.y - c.y, t2.x - c.x);
    addArc(c, radius, a0, a1, cross < 0);
    // Replaces the end that addArc derived through cos and sin, so its rounding does not carry
    // into the next segment.
    _current = t2;
}

void Path::close() {
    if (_elements.empty()) return;
    _elements.push_back({Element::Kind::Close, _start, {}, {}});
    _current = _start;
}

void Path::addRect(const Rect& r) {
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    close();
}

void Path::addRoundedRect(const Rect& r, double radius, unsigned corners) {
    // Half the shorter side is the limit, or neighbouring corners would overlap: a 100 by 40 rect
    // asked for 30 gets 20.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius <= 0 || corners == 0) return addRect(r);
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // A corner missing from the mask gets radius 0: the lines on both sides then meet in a square
    // corner and its arc is skipped.
    auto rad = [&](unsigned c) { return (corners & c) ? radius : 0.0; };
    double tl = rad(RectCorner::TopLeft), tr = rad(RectCorner::TopRight), br = rad(RectCorner::BottomRight),
           bl = rad(RectCorner::BottomLeft);
    moveTo({x0 + tl, y0});
    lineTo({x1 - tr, y0});
    if (tr > 0) addArc({x1 - tr, y0 + tr}, tr, -M_PI / 2, 0, true);
    lineTo({x1, y1 - br});
    if (br > 0) addArc({x1 - br, y1 - br}, br, 0, M_PI / 2, true);
    lineTo({x0 + bl, y1});
    if (bl > 0) addArc({x0 + bl, y1 - bl}, bl, M_PI / 2, M_PI, true);
    lineTo({x0, y0 + tl});
    if (tl > 0) addArc({x0 + tl, y0 + tl}, tl, M_PI, 3 * M_PI / 2, true);
    close();
}

void Path::addEllipse(const Rect& r) {
    // Four cubic quarter arcs.
    const double k = 0.5522847498;
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    close();
}

void Path::append(const Path& other) {
    _elements.insert(_elements.end(), other._elements.begin(), other._elements.end());
    _current = other._current;
    _start = other._start;
}

Path Path::transformed(const Transform& t) const {
    Path out;
    for (auto e : _elements) {
        if (e.kind == Element::Kind::Arc) {
            // Arcs under a general transform become curves; sample them as lines.
            double sweep = e.end - e.start;
            // Gives the sweep the sign its direction needs: clockwise from 3pi/2 to 0 starts as
            // -3pi/2 and becomes pi/2.
            if (e.clockwise && sweep < 0) sweep += 2 * M_PI;
            if (!e.clockwise && sweep > 0) sweep -= 2 * M_PI;
            // One line for each pi/16 of sweep, but at least 4: a quarter turn becomes 8 lines
            // through 9 points.
            int steps = std::max(4, static_cast<int>(std::abs(sweep) / (M_PI / 16)));
            for (int i = 0; i <= steps; ++i) {
                double a = e.start + sweep * i / steps;
                Point p = t.apply(Point{e.p.x + e.radius * std::cos(a), e.p.y + e.radius * std::sin(a)});
                if (out._elements.empty())
                    out.moveTo(p);
                else
                    out.lineTo(p);
            }
            continue;
        }
        e.p = t.apply(e.p);
        e.c1 = t.apply(e.c1);
        e.c2 = t.apply(e.c2);
        out._elements.push_back(e);
    }
    out._current = t.apply(_current);
    out._start = t.apply(_start);
    return out;
}

Rect Path::bounds() const {
    // Keeps the zero start values out of the box of a path that lies away from the origin; an
    // empty path gives a zero rect.
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](Point p) {
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    for (auto& e : _elements) {
        switch (e.kind) {
        case Element::Kind::Arc:
            // Takes the full circle however short the arc is, so the box can be larger than the
            // drawn shape.
            add({e.p.x - e.radius, e.p.y - e.radius});
            add({e.p.x + e.radius, e.p.y + e.radius});
            break;
        case Element::Kind::Curve:
            add(e.c1);
            add(e.c2);
            add(e.p);
            break;
        default:
            add(e.p);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace ui
