/*
 * Holds one value out of a fixed set of types and tells which by its kind. Implicit constructors
 * take the value in and fold the integer types into int64_t and float into double; the as...
 * readers hand it back, empty or null when the kind does not fit. Kind is read straight from the
 * variant's index, so the enum and the variant's type list form one table kept in two places.
 */
#pragma once
#include "core/Value.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Transform.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace ui {

// A shared_ptr may be held to a type that is only declared, which spares users of this header both
// definitions.
class Image;
class Object;

// A dynamically typed value for reflection: what key paths, selector calls, layouts and
// animations pass around. None stands for "nothing" (nil).
class Variant {
public:
    // The order must follow the alternatives of _v one for one, because kind() casts the index. A
    // new kind goes in the same position in both, and describe needs a case for it.
    enum class Kind {
        None,
        Bool,
        Int,
        Double,
        Text,
        Color,
        Image,
        Rect,
        Point,
        Size,
        EdgeInsets,
        Transform,
        Font,
        Object,
        Value
    };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool v)
        : _v(v) {}
    // Each integer type from int upwards has its own constructor; without an exact match, the
    // choice between the int, double and bool overloads would be ambiguous.
    Variant(int v)
        : _v(static_cast<int64_t>(v)) {}
    Variant(unsigned v)
        : _v(static_cast<int64_t>(v)) {}
    Variant(long v)
        : _v(static_cast<int64_t>(v)) {}
    Variant(long long v)
        : _v(static_cast<int64_t>(v)) {}
    Variant(unsigned long v)
        : _v(static_cast<int64_t>(v)) {}
    // Values above the int64_t maximum wrap: 2^64 - 1 is held as -1.
    Variant(unsigned long long v)
        : _v(static_cast<int64_t>(v)) {}
    Variant(double v)
        : _v(v) {}
    Variant(float v)
        : _v(static_cast<double>(v)) {}
    // Without this overload a string literal would turn into a bool, as that built-in conversion
    // beats the one to std::string. The pointer must not be null.
    Variant(const char* v)
        : _v(std::string(v)) {}
    Variant(std::string v)
        : _v(std::move(v)) {}
    Variant(const Color& v)
        : _v(v) {}
    Variant(std::shared_ptr<Image> v);
    Variant(const Rect& v)
        : _v(v) {}
    Variant(const Point& v)
        : _v(v) {}
    Variant(const Size& v)
        : _v(v) {}
    Variant(const EdgeInsets& v)
        : _v(v) {}
    Variant(const Transform& v)
        : _v(v) {}
    Variant(const Font& v)
        : _v(v) {}
    // Image (declared only) is ruled out before is_base_of looks at it: clang refuses the
    // trait on an incomplete type.
    template <
        class T,
        std::enable_if_t<
            std::conjunction_v<std::negation<std::is_same<T, Image>>, std::is_base_of<Object, T>>, int> = 0>
    Variant(std::shared_ptr<T> v) {
        // A null pointer leaves the variant at None, so kind Object implies an instance. The
        // pointer is stored as its base, and callers cast back down from asObject.
        if (v) _v = std::static_pointer_cast<Object>(std::move(v));
    }
    // A dictionary, array or other dynamic value handed through unconverted.
    static Variant fromValue(core::Value v);

    Kind kind() const { return static_cast<Kind>(_v.index()); }
    bool isNone() const { return kind() == Kind::None; }
    // Bool counts as a number, in line with asDouble and asInt, which read it as 1 or 0.
    bool isNumber() const { return kind() == Kind::Bool || kind() == Kind::Int || kind() == Kind::Double; }

    // Numbers convert among themselves; nothing else converts.
    std::optional<double> asDouble() const;
    std::optional<int64_t> asInt() const;
    std::optional<bool> asBool() const;
    // The readers that return pointers point into this variant: the result is null for another
    // kind and must not be used after the variant is assigned to or destroyed.
    const std::string* asText() const { return std::get_if<std::string>(&_v); }
    const Color* asColor() const { return std::get_if<Color>(&_v); }
    std::shared_ptr<Image> asImage() const;
    const Rect* asRect() const { return std::get_if<Rect>(&_v); }
    const Point* asPoint() const { return std::get_if<Point>(&_v); }
    const Size* asSize() const { return std::get_if<Size>(&_v); }
    const EdgeInsets* asEdgeInsets() const { return std::get_if<EdgeInsets>(&_v); }
    const Transform* asTransform() const { return std::get_if<Transform>(&_v); }
    const Font* asFont() const { return std::get_if<Font>(&_v); }
    std::shared_ptr<Object> asObject() const;
    const core::Value* asValue() const { return std::get_if<core::Value>(&_v); }

    // Short text for dumps and error messages.
    std::string describe() const;
    bool operator==(const Variant& o) const;

private:
    // std::monostate comes first so that a default-constructed variant is None.
    std::variant<std::monostate, bool, int64_t, double, std::string, Color, std::shared_ptr<Image>, Rect,
                 Point, Size, EdgeInsets, Transform, Font, std::shared_ptr<Object>, core::Value>
        _v;
};

} // namespace ui
