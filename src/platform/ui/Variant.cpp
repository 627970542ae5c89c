/*
 * Converts, compares and prints the dynamically typed value. Null images and null core values are
 * turned into None on the way in, which lets describe follow its image pointer without a check.
 * The numeric readers try bool, integer and double in turn and give nullopt for other kinds.
 * describe picks its format by kind and sends floating-point parts through num, so its text is
 * rounded and unfit for telling close values apart.
 */
#include "ui/Variant.h"

#include "ui/Image.h"
#include "ui/Object.h"
#include "ui/Reflection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

namespace {
// Rounds to two decimals and strips trailing zeros: 1.5 goes from "1.50" to "1.5", and 100 from
// "100.00" to "100". The zeros stop at the point, so whole numbers keep theirs.
std::string num(double v) {
    if (std::isnan(v)) return "nan";
    double r = std::round(v * 100) / 100;
    if (r == 0) r = 0; // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", r);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
} // namespace

Variant::Variant(std::shared_ptr<Image> v) {
    if (v) _v = std::move(v);
}

Variant Variant::fromValue(core::Value v) {
    Variant r;
    if (!v.isNull()) r._v = std::move(v);
    return r;
}

std::optional<double> Variant::asDouble() const {
    if (auto* b = std::get_if<bool>(&_v)) return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<int64_t>(&_v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&_v)) return *d;
    return std::nullopt;
}

std::optional<int64_t> Variant::asInt() const {
    if (auto* b = std::get_if<bool>(&_v)) return *b ? 1 : 0;
    if (auto* i = std::get_if<int64_t>(&_v)) return *i;
    if (auto* d = std::get_if<double>(&_v)) {
        if (!std::isfinite(*d)) return std::nullopt;
        // Casting a double outside the int64_t range is undefined, so the value is first held just
        // inside it. 2.9 gives 2, -2.9 gives -2, and 1e30 gives 9200000000000000000.
        return static_cast<int64_t>(std::trunc(std::clamp(*d, -9.2e18, 9.2e18)));
    }
    return std::nullopt;
}

std::optional<bool> Variant::asBool() const {
    if (auto* b = std::get_if<bool>(&_v)) return *b;
    if (auto* i = std::get_if<int64_t>(&_v)) return *i != 0;
    // Fractions count as true: 0.5 is not cut to 0 first as in asInt.
    if (auto* d = std::get_if<double>(&_v)) return *d != 0;
    return std::nullopt;
}

std::shared_ptr<Image> Variant::asImage() const {
    if (auto* p = std::get_if<std::shared_ptr<Image>>(&_v)) return *p;
    return nullptr;
}

std::shared_ptr<Object> Variant::asObject() const {
    if (auto* p = std::get_if<std::shared_ptr<Object>>(&_v)) return *p;
    return nullptr;
}

std::string Variant::describe() const {
    switch (kind()) {
    case Kind::None:
        return "nil";
    case Kind::Bool:
        return std::get<bool>(_v) ? "YES" : "NO";
    case Kind::Int:
        return std::to_string(std::get<int64_t>(_v));
    case Kind::Double:
        return num(std::get<double>(_v));
    case Kind::Text:
        return "\"" + std::get<std::string>(_v) + "\"";
    case Kind::Color:
        return std::get<Color>(_v).hexString();
    case Kind::Image: {
        auto& img = std::get<std::shared_ptr<Image>>(_v);
        return "image(" + (img->name().empty() ? std::string("unnamed") : img->name()) + ")";
    }
    case Kind::Rect: {
        auto& r = std::get<Rect>(_v);
        return "(" + num(r.x()) + "," + num(r.y()) + "," + num(r.width()) + "," + num(r.height()) + ")";
    }
    case Kind::Point: {
        auto& p = std::get<Point>(_v);
        return "(" + num(p.x) + "," + num(p.y) + ")";
    }
    case Kind::Size: {
        auto& s = std::get<Size>(_v);
        return "(" + num(s.width) + "x" + num(s.height) + ")";
    }
    case Kind::EdgeInsets: {
        auto& e = std::get<EdgeInsets>(_v);
        return "{" + num(e.top) + "," + num(e.left) + "," + num(e.bottom) + "," + num(e.right) + "}";
    }
    case Kind::Transform: {
        auto& t = std::get<Transform>(_v);
        std::string s = "[" + num(t.a) + "," + num(t.b) + "," + num(t.c) + "," + num(t.d) + "," + num(t.tx) +
                        "," + num(t.ty);
        // Depth is printed only when there is some, as in "[1,0,0,1,0,0,z5]"; m34 does not appear
        // in the text.
        if (t.tz != 0) s += ",z" + num(t.tz);
        return s + "]";
    }
    case Kind::Font:
        return "font(" + std::get<Font>(_v).description() + ")";
    case Kind::Object: {
        auto& o = std::get<std::shared_ptr<Object>>(_v);
        return "<" + o->className() + ">";
    }
    case Kind::Value:
        return "value";
    }
    // Reached when the variant holds no value after an exception, since its index then matches no
    // kind.
    return "?";
}

bool Variant::operator==(const Variant& o) const {
    // The kinds must match as well as the contents: Variant(1) and Variant(1.0) differ, although
    // asDouble gives 1 for both. Images and objects are equal when they are the same instance.
    return _v == o._v;
}

} // namespace ui
