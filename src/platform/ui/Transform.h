#pragma once
#include "ui/Geometry.h"

namespace ui {

// A 2-D affine transform plus a translation in depth (tz) and a perspective term (m34, as
// in a 4x4 matrix: -1/eyeDistance). Depth only scales a layer about its anchor point
// (w = 1 + m34 * tz) and orders siblings; there is no real 3-D rotation.
//
//   x' = a*x + c*y + tx
//   y' = b*x + d*y + ty
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    double tz = 0;
    double m34 = 0;

    static constexpr Transform identity() { return {}; }
    static Transform scale(double sx, double sy);
    static Transform rotation(double radians);
    static Transform translation(double x, double y, double z = 0);
    static Transform make(double a, double b, double c, double d, double tx, double ty);

    bool isIdentity() const;
    // Affine part only.
    bool isAffineIdentity() const;
    // this, then other (points go through this first): other * this in matrix terms.
    Transform concat(const Transform& other) const;
    Transform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    Transform rotated(double radians) const { return rotation(radians).concat(*this); }
    Transform translated(double x, double y, double z = 0) const;
    Transform inverted() const;

    Point apply(Point p) const;
    // Applies the linear part only (no translation).
    Point applyToVector(Point p) const;
    // Bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;

    // Scale factor of the depth translation (1 without perspective or depth).
    double depthScale() const;

    // Decomposition used for interpolation: translation, rotation, scale.
    double scaleX() const;
    double scaleY() const;
    double rotationAngle() const;
    static Transform interpolate(const Transform& from, const Transform& to, double t);

    bool operator==(const Transform&) const = default;
};

} // namespace ui
