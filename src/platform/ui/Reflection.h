#pragma once
#include "ui/Object.h"
#include "ui/Variant.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ui {

class Image;

// Declared types of properties and method arguments.
enum class ValueType {
    Void,
    Int,      // 32-bit signed ("i")
    Unsigned, // 32-bit unsigned ("I")
    Int64,    // "q"
    UInt64,   // "Q"
    Float,    // "f"
    Double,   // "d"
    Bool,     // "c", the platform's boolean
    Color,
    Image,
    Rect,
    Point,
    Size,
    EdgeInsets,
    Transform,
    Text,
    Font,
    Object,
    Value, // a dynamic core::Value (dictionaries, arrays)
    Any,   // any Variant, unconverted
};

// Type code as the platform's method signatures write it ("i", "f", "d", "c", "@", "{Rect}", ...).
const char* typeCode(ValueType type);
const char* typeName(ValueType type);
bool isNumericType(ValueType type);

// Names of the values of an enumeration-typed number (for layouts and dumps).
using EnumTable = std::vector<std::pair<std::string, int64_t>>;
const std::string* enumName(const EnumTable* table, int64_t value);
std::optional<int64_t> enumValue(const EnumTable* table, const std::string& name);

struct TypeInfo {
    ValueType type = ValueType::Void;
    // For Object: the class an object must be of (null: any).
    const ClassInfo& (*objectClass)() = nullptr;
    // None is accepted (and passed as the type's empty value).
    bool nullable = false;
    const EnumTable* enums = nullptr;
};

// Converts a value to the declared type: numbers unbox into any numeric type, none only where
// nullable, objects only of the declared class. Empty with a reason on refusal.
std::optional<Variant> convertToType(const Variant& value, const TypeInfo& type,
                                     std::string* error = nullptr);
// The zero value of a type (0, false, none, empty rectangle).
Variant zeroValue(const TypeInfo& type);

struct PropertyInfo {
    std::string name;
    TypeInfo type;
    bool outlet = false;
    std::function<Variant(const Object&)> get;
    // Receives the value already converted to `type`; empty for read-only properties.
    std::function<void(Object&, const Variant&)> set;
    bool isReadOnly() const { return !set; }
};

struct MethodInfo {
    std::string selector;
    // The class that declares it; targets must be of that class.
    const ClassInfo* owner = nullptr;
    std::vector<TypeInfo> arguments;
    TypeInfo result;
    // Arguments already converted, one per declared argument.
    std::function<Variant(Object&, const std::vector<Variant>&)> call;
    size_t argumentCount() const { return arguments.size(); }
    const char* argumentTypeCode(size_t i) const {
        return i < arguments.size() ? typeCode(arguments[i].type) : "";
    }
};

class ClassInfo {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    ClassInfo(std::string name, const ClassInfo* superclass, Factory factory);
    const std::string& name() const { return _name; }
    const ClassInfo* superclass() const { return _super; }
    bool isSubclassOf(const ClassInfo& other) const;
    bool canInstantiate() const { return static_cast<bool>(_factory); }
    // A new object, constructed only (no init).
    std::shared_ptr<Object> instantiate() const;

    // Own or inherited.
    const PropertyInfo* findProperty(const std::string& name) const;
    // Own or inherited; "setX:" also finds the setter of a writable property "x".
    const MethodInfo* findMethod(const std::string& selector) const;
    // Own and inherited properties, superclass first.
    std::vector<const PropertyInfo*> allProperties() const;
    std::vector<const MethodInfo*> ownMethods() const;

    void addProperty(PropertyInfo p);
    void addMethod(MethodInfo m);

private:
    std::string _name;
    const ClassInfo* _super;
    Factory _factory;
    std::vector<std::unique_ptr<PropertyInfo>> _properties;
    std::map<std::string, const PropertyInfo*> _propertyIndex;
    std::map<std::string, std::unique_ptr<MethodInfo>> _methods;
    mutable std::map<std::string, std::unique_ptr<MethodInfo>> _synthesized;
};

// Every registered class by name. Main-thread use; registration at start-up.
class ClassRegistry {
public:
    static ClassRegistry& shared();
    const ClassInfo* find(const std::string& name) const;
    // Instantiates and runs init(); null for unknown or abstract classes.
    std::shared_ptr<Object> create(const std::string& name) const;
    std::vector<std::string> classNames() const;

    ClassInfo& define(const std::string& name, const ClassInfo* superclass, ClassInfo::Factory factory);

private:
    ClassRegistry() = default;
    void ensureToolkitClasses() const;
    std::map<std::string, std::unique_ptr<ClassInfo>> _classes;
    mutable std::recursive_mutex _mutex;
};

// ---- Type mapping between C++ types and reflection types ----

namespace detail {
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type { using element = T; };
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type { using element = T; };
} // namespace detail

template <class V, class Enable = void> struct TypeTraits; // no mapping: a compile error names the type

#define UI_SIMPLE_TRAITS(CppType, VType, Nullable, Getter)                                                   \
    template <> struct TypeTraits<CppType> {                                                                 \
        static TypeInfo info() { return {ValueType::VType, nullptr, Nullable, nullptr}; }                    \
        static CppType from(const Variant& v) { return Getter; }                                             \
        static Variant to(const CppType& x) { return Variant(x); }                                           \
    };

UI_SIMPLE_TRAITS(int, Int, false, static_cast<int>(v.asInt().value_or(0)))
UI_SIMPLE_TRAITS(unsigned, Unsigned, false, static_cast<unsigned>(v.asInt().value_or(0)))
UI_SIMPLE_TRAITS(long, Int64, false, static_cast<long>(v.asInt().value_or(0)))
UI_SIMPLE_TRAITS(unsigned long, UInt64, false, static_cast<unsigned long>(v.asInt().value_or(0)))
UI_SIMPLE_TRAITS(float, Float, false, static_cast<float>(v.asDouble().value_or(0)))
UI_SIMPLE_TRAITS(double, Double, false, v.asDouble().value_or(0))
UI_SIMPLE_TRAITS(bool, Bool, false, v.asBool().value_or(false))
UI_SIMPLE_TRAITS(Color, Color, true, v.asColor() ? *v.asColor() : Color())
UI_SIMPLE_TRAITS(Rect, Rect, false, v.asRect() ? *v.asRect() : Rect())
UI_SIMPLE_TRAITS(Point, Point, false, v.asPoint() ? *v.asPoint() : Point())
UI_SIMPLE_TRAITS(Size, Size, false, v.asSize() ? *v.asSize() : Size())
UI_SIMPLE_TRAITS(EdgeInsets, EdgeInsets, false, v.asEdgeInsets() ? *v.asEdgeInsets() : EdgeInsets())
UI_SIMPLE_TRAITS(Transform, Transform, false, v.asTransform() ? *v.asTransform() : Transform())
UI_SIMPLE_TRAITS(std::string, Text, true, v.asText() ? *v.asText() : std::string())
UI_SIMPLE_TRAITS(Font, Font, true, v.asFont() ? *v.asFont() : Font())
#undef UI_SIMPLE_TRAITS

template <> struct TypeTraits<std::shared_ptr<Image>> {
    static TypeInfo info() { return {ValueType::Image, nullptr, true, nullptr}; }
    static std::shared_ptr<Image> from(const Variant& v) { return v.asImage(); }
    static Variant to(const std::shared_ptr<Image>& x) { return Variant(x); }
};

template <> struct TypeTraits<std::optional<Color>> {
    static TypeInfo info() { return {ValueType::Color, nullptr, true, nullptr}; }
    static std::optional<Color> from(const Variant& v) {
        return v.asColor() ? std::optional<Color>(*v.asColor()) : std::nullopt;
    }
    static Variant to(const std::optional<Color>& x) { return x ? Variant(*x) : Variant(); }
};

template <> struct TypeTraits<core::Value> {
    static TypeInfo info() { return {ValueType::Value, nullptr, true, nullptr}; }
    static core::Value from(const Variant& v) { return v.asValue() ? *v.asValue() : core::Value(); }
    static Variant to(const core::Value& x) { return Variant::fromValue(x); }
};

template <> struct TypeTraits<Variant> {
    static TypeInfo info() { return {ValueType::Any, nullptr, true, nullptr}; }
    static Variant from(const Variant& v) { return v; }
    static Variant to(const Variant& x) { return x; }
};

template <class E> struct TypeTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static TypeInfo info() {
        return {std::is_unsigned_v<std::underlying_type_t<E>> ? ValueType::Unsigned : ValueType::Int, nullptr,
                false, nullptr};
    }
    static E from(const Variant& v) { return static_cast<E>(v.asInt().value_or(0)); }
    static Variant to(const E& x) { return Variant(static_cast<int64_t>(x)); }
};

template <class P>
struct TypeTraits<P, std::enable_if_t<detail::IsSharedPtr<P>::value &&
                                      std::is_base_of_v<Object, typename detail::IsSharedPtr<P>::element>>> {
    using U = typename detail::IsSharedPtr<P>::element;
    static const ClassInfo& objectClass() { return U::staticClassInfo(); }
    static TypeInfo info() { return {ValueType::Object, &objectClass, true, nullptr}; }
    static P from(const Variant& v) { return std::dynamic_pointer_cast<U>(v.asObject()); }
    static Variant to(const P& x) { return Variant(std::static_pointer_cast<Object>(x)); }
};

template <class T> using Decayed = std::remove_cv_t<std::remove_reference_t<T>>;

namespace detail {
template <class F> struct MemberFn;
template <class R, class C, class... A> struct MemberFn<R (C::*)(A...)> {
    using Result = R;
    using Class = C;
    using Args = std::tuple<A...>;
};
template <class R, class C, class... A> struct MemberFn<R (C::*)(A...) const> : MemberFn<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct MemberFn<R (C::*)(A...) noexcept> : MemberFn<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct MemberFn<R (C::*)(A...) const noexcept> : MemberFn<R (C::*)(A...)> {};

template <class Tuple, size_t... I> std::vector<TypeInfo> argInfos(std::index_sequence<I...>) {
    return {TypeTraits<Decayed<std::tuple_element_t<I, Tuple>>>::info()...};
}

size_t countColons(const std::string& selector);
} // namespace detail

// Registration of one class's properties and methods; see UI_DEFINE_CLASS.
template <class T> class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info)
        : _info(info) {}

    // getter: member function or callable(const T&); setter: member function or callable(T&, V).
    template <class G, class S>
    ClassBuilder& property(const char* name, G getter, S setter, const EnumTable* enums = nullptr) {
        using V = Decayed<std::invoke_result_t<G, const T&>>;
        PropertyInfo p;
        p.name = name;
        p.type = TypeTraits<V>::info();
        p.type.enums = enums;
        p.get = [getter](const Object& o) {
            return TypeTraits<V>::to(std::invoke(getter, static_cast<const T&>(o)));
        };
        p.set = [setter](Object& o, const Variant& v) {
            std::invoke(setter, static_cast<T&>(o), TypeTraits<V>::from(v));
        };
        _info.addProperty(std::move(p));
        return *this;
    }

    template <class G> ClassBuilder& readonly(const char* name, G getter, const EnumTable* enums = nullptr) {
        using V = Decayed<std::invoke_result_t<G, const T&>>;
        PropertyInfo p;
        p.name = name;
        p.type = TypeTraits<V>::info();
        p.type.enums = enums;
        p.get = [getter](const Object& o) {
            return TypeTraits<V>::to(std::invoke(getter, static_cast<const T&>(o)));
        };
        _info.addProperty(std::move(p));
        return *this;
    }

    // A field that a layout connects (std::shared_ptr<U> member, U an Object).
    template <class M, class C> ClassBuilder& outlet(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        PropertyInfo p;
        p.name = name;
        p.type = TypeTraits<M>::info();
        p.outlet = true;
        p.get = [member](const Object& o) { return TypeTraits<M>::to(static_cast<const T&>(o).*member); };
        p.set = [member](Object& o, const Variant& v) {
            static_cast<T&>(o).*member = TypeTraits<M>::from(v);
        };
        _info.addProperty(std::move(p));
        return *this;
    }

    // A member function reachable by its selector text; the number of colons must equal the
    // number of arguments. argEnums optionally names enumeration arguments for layouts.
    template <class F>
    ClassBuilder& method(const char* selector, F fn, std::vector<const EnumTable*> argEnums = {}) {
        using Traits = detail::MemberFn<F>;
        using Args = typename Traits::Args;
        constexpr size_t N = std::tuple_size_v<Args>;
        MethodInfo m;
        m.selector = selector;
        m.arguments = detail::argInfos<Args>(std::make_index_sequence<N>{});
        for (size_t i = 0; i < argEnums.size() && i < N; ++i)
            m.arguments[i].enums = argEnums[i];
        if constexpr (std::is_void_v<typename Traits::Result>)
            m.result = {};
        else
            m.result = TypeTraits<Decayed<typename Traits::Result>>::info();
        m.call = [fn](Object& o, const std::vector<Variant>& args) {
            return callWith<Traits>(fn, static_cast<T&>(o), args, std::make_index_sequence<N>{});
        };
        checkSelector(selector, N);
        _info.addMethod(std::move(m));
        return *this;
    }

private:
    template <class Traits, class F, size_t... I>
    static Variant callWith(F fn, T& obj, const std::vector<Variant>& args, std::index_sequence<I...>) {
        using Args = typename Traits::Args;
        if constexpr (std::is_void_v<typename Traits::Result>) {
            (obj.*fn)(TypeTraits<Decayed<std::tuple_element_t<I, Args>>>::from(args[I])...);
            return {};
        } else {
            using R = Decayed<typename Traits::Result>;
            return TypeTraits<R>::to(
                (obj.*fn)(TypeTraits<Decayed<std::tuple_element_t<I, Args>>>::from(args[I])...));
        }
    }
    static void checkSelector(const char* selector, size_t arity);

    ClassInfo& _info;
};

void reportBadSelector(const char* selector, size_t arity);

template <class T> void ClassBuilder<T>::checkSelector(const char* selector, size_t arity) {
    if (detail::countColons(selector) != arity) reportBadSelector(selector, arity);
}

template <class T> const ClassInfo& defineClass(const char* name, void (*members)(ClassBuilder<T>&)) {
    const ClassInfo* super = &T::Super::staticClassInfo();
    ClassInfo::Factory factory;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        factory = [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
    ClassInfo& info = ClassRegistry::shared().define(name, super, std::move(factory));
    ClassBuilder<T> builder(info);
    members(builder);
    return info;
}

} // namespace ui
