#pragma once
#include "core/Date.h"

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace core {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

// A dynamic value: what JSON answers, notification user info, user defaults, style sheets
// and configuration hold. Readers are defensive: a wrong type reads as absent.
class Value {
public:
    enum class Type { Null, Bool, Integer, Double, String, Date, Object, Array, Dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : _v(b) {}
    Value(int i) : _v(static_cast<int64_t>(i)) {}
    Value(unsigned i) : _v(static_cast<int64_t>(i)) {}
    Value(long i) : _v(static_cast<int64_t>(i)) {}
    Value(long long i) : _v(static_cast<int64_t>(i)) {}
    Value(unsigned long i) : _v(static_cast<int64_t>(i)) {}
    Value(unsigned long long i) : _v(static_cast<int64_t>(i)) {}
    Value(double d) : _v(d) {}
    Value(float d) : _v(static_cast<double>(d)) {}
    Value(const char* s) : _v(std::string(s)) {}
    Value(std::string s) : _v(std::move(s)) {}
    Value(Date d) : _v(d) {}
    Value(Array a) : _v(std::make_shared<Array>(std::move(a))) {}
    Value(Dictionary d) : _v(std::make_shared<Dictionary>(std::move(d))) {}
    // Any object held by a shared_ptr; read back with object<T>() using the same T.
    template <class T>
    static Value fromObject(std::shared_ptr<T> obj) {
        Value v;
        if (obj) {
            const void* identity = obj.get();
            v._v = ObjectBox{std::any(std::move(obj)), identity};
        }
        return v;
    }

    Type type() const { return static_cast<Type>(_v.index()); }
    bool isNull() const { return _v.index() == 0; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Double || type() == Type::Bool; }

    // Typed reads: none when the type does not fit. Numbers convert between integer,
    // double and bool; nothing converts from or to text.
    std::optional<bool> asBool() const;
    std::optional<int64_t> asInt() const;
    std::optional<double> asDouble() const;
    const std::string* asString() const;
    std::optional<Date> asDate() const;
    const Array* asArray() const;
    const Dictionary* asDictionary() const;
    template <class T>
    std::shared_ptr<T> object() const {
        if (auto* box = std::get_if<ObjectBox>(&_v)) {
            if (auto* p = std::any_cast<std::shared_ptr<T>>(&box->obj)) return *p;
        }
        return nullptr;
    }

    // Convenience with defaults.
    bool boolOr(bool d) const { return asBool().value_or(d); }
    int64_t intOr(int64_t d) const { return asInt().value_or(d); }
    double doubleOr(double d) const { return asDouble().value_or(d); }
    std::string stringOr(std::string d) const { return asString() ? *asString() : std::move(d); }

    // Dictionary member (null Value when absent or not a dictionary).
    const Value& operator[](const std::string& key) const;
    // Array element (null Value when out of range or not an array).
    const Value& operator[](size_t index) const;
    size_t size() const;  // elements of an array or dictionary, else 0

    // Deep comparison; integers and doubles compare by value, objects by identity.
    bool operator==(const Value& other) const;

private:
    struct ObjectBox {
        std::any obj;
        // The object's address: objects compare by identity.
        const void* identity = nullptr;
    };
    std::variant<std::monostate, bool, int64_t, double, std::string, Date, ObjectBox, std::shared_ptr<Array>,
                 std::shared_ptr<Dictionary>>
        _v;
};

} // namespace core
