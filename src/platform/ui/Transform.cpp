/*
 * Builds, combines, inverts and applies 2-D transforms with a depth offset. The factories start
 * from the struct's identity defaults and set just the terms they need. Points act as row vectors,
 * so in concat the left operand is applied first, and translated relies on that to put its step in
 * front. interpolate splits both ends into scale, angle and offset and rebuilds a transform from
 * the blended parts.
 */
#include "ui/Transform.h"

#include <cmath>

namespace ui {

Transform Transform::scale(double sx, double sy) {
    Transform t;
    t.a = sx;
    t.d = sy;
    return t;
}

Transform Transform::rotation(double radians) {
    Transform t;
    double cs = std::cos(radians), sn = std::sin(radians);
    t.a = cs;
    t.b = sn;
    t.c = -sn;
    t.d = cs;
    return t;
}

Transform Transform::translation(double x, double y, double z) {
    Transform t;
    t.tx = x;
    t.ty = y;
    t.tz = z;
    return t;
}

Transform Transform::make(double a, double b, double c, double d, double tx, double ty) {
    Transform t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.d = d;
    t.tx = tx;
    t.ty = ty;
    return t;
}

bool Transform::isIdentity() const {
    // m34 is left out because it has no effect while tz is 0.
    return isAffineIdentity() && tz == 0;
}

bool Transform::isAffineIdentity() const {
    return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0;
}

Transform Transform::concat(const Transform& o) const {
    Transform r;
    r.a = a * o.a + b * o.c;
    r.b = a * o.b + b * o.d;
    r.c = c * o.a + d * o.c;
    r.d = c * o.b + d * o.d;
    r.tx = tx * o.a + ty * o.c + o.tx;
    r.ty = tx * o.b + ty * o.d + o.ty;
    r.tz = tz + o.tz;
    // The later transform's perspective wins when it has one; the two terms are not combined.
    r.m34 = o.m34 != 0 ? o.m34 : m34;
    return r;
}

Transform Transform::translated(double x, double y, double z) const {
    // The offset passes through this transform as well: scale(2, 2).translated(10, 0) has tx 20.
    return translation(x, y, z).concat(*this);
}

Transform Transform::inverted() const {
    double det = a * d - b * c;
    // A transform that flattens the plane has no inverse and is returned as it is.
    if (det == 0) return *this;
    Transform r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.tx = (c * ty - d * tx) / det;
    r.ty = (b * tx - a * ty) / det;
    r.tz = -tz;
    r.m34 = m34;
    return r;
}

Point Transform::apply(Point p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

Point Transform::applyToVector(Point p) const {
    return {a * p.x + c * p.y, b * p.x + d * p.y};
}

Rect Transform::apply(const Rect& r) const {
    Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                  apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

double Transform::depthScale() const {
    if (m34 == 0 || tz == 0) return 1;
    double w = 1 + m34 * tz;
    // With m34 = -0.002 and tz = 250, w is 0.5 and the scale 2. Close to the eye or behind it, the
    // scale stays at 100 instead of growing without bound or turning negative.
    return w > 0.01 ? 1 / w : 100;
}

double Transform::scaleX() const {
    return std::sqrt(a * a + b * b);
}

double Transform::scaleY() const {
    double det = a * d - b * c;
    double sx = scaleX();
    // Keeps the sign of the determinant, so mirroring shows up here: scale(-1, 1) reads as scaleX
    // 1, angle pi, scaleY -1.
    return sx == 0 ? std::sqrt(c * c + d * d) : det / sx;
}

double Transform::rotationAngle() const {
    return std::atan2(b, a);
}

Transform Transform::interpolate(const Transform& from, const Transform& to, double t) {
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    double r0 = from.rotationAngle(), r1 = to.rotationAngle();
    // Turn the short way round.
    while (r1 - r0 > M_PI)
        r1 -= 2 * M_PI;
    // From 170 to -170 degrees the difference is -340, so the end becomes 190 and the turn covers
    // 20 degrees.
    while (r1 - r0 < -M_PI)
        r1 += 2 * M_PI;
    Transform r = scale(lerp(from.scaleX(), to.scaleX()), lerp(from.scaleY(), to.scaleY()))
                      .concat(rotation(lerp(r0, r1)));
    r.tx = lerp(from.tx, to.tx);
    r.ty = lerp(from.ty, to.ty);
    r.tz = lerp(from.tz, to.tz);
    // If just one end has perspective, the term switches halfway; blending applies when both have
    // it.
    r.m34 = t < 0.5 ? from.m34 : to.m34;
    if (from.m34 != 0 && to.m34 != 0) r.m34 = lerp(from.m34, to.m34);
    return r;
}

} // namespace ui
