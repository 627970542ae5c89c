/*
 * Keeps the runtime records of classes, their properties and their methods, so that code can find
 * and use them by name. ClassRegistry owns one ClassInfo for each class name, and each ClassInfo
 * owns its property and method records and points to its superclass, along which lookups climb.
 * convertToType prepares values for the setters and calls in those records, which expect arguments
 * already converted. The toolkit's own classes are registered on the first find or classNames, and
 * define refuses a name that is already taken.
 */
#include "ui/Reflection.h"

#include "core/Abort.h"
#include "core/Format.h"

#include <cctype>

namespace ui {

void registerToolkitClasses(); // ToolkitClasses.cpp

// Colours, images, texts, fonts, objects and dynamic values share "@", so the code alone cannot
// tell them apart; typeName can.
const char* typeCode(ValueType type) {
    switch (type) {
    case ValueType::Void:
        return "v";
    case ValueType::Int:
        return "i";
    case ValueType::Unsigned:
        return "I";
    case ValueType::Int64:
        return "q";
    case ValueType::UInt64:
        return "Q";
    case ValueType::Float:
        return "f";
    case ValueType::Double:
        return "d";
    case ValueType::Bool:
        return "c";
    case ValueType::Rect:
        return "{Rect}";
    case ValueType::Point:
        return "{Point}";
    case ValueType::Size:
        return "{Size}";
    case ValueType::EdgeInsets:
        return "{EdgeInsets}";
    case ValueType::Transform:
        return "{Transform}";
    case ValueType::Color:
    case ValueType::Image:
    case ValueType::Text:
    case ValueType::Font:
    case ValueType::Object:
    case ValueType::Value:
    case ValueType::Any:
        return "@";
    }
    return "?";
}

const char* typeName(ValueType type) {
    switch (type) {
    case ValueType::Void:
        return "void";
    case ValueType::Int:
        return "int";
    case ValueType::Unsigned:
        return "unsigned";
    case ValueType::Int64:
        return "int64";
    case ValueType::UInt64:
        return "uint64";
    case ValueType::Float:
        return "float";
    case ValueType::Double:
        return "double";
    case ValueType::Bool:
        return "bool";
    case ValueType::Color:
        return "colour";
    case ValueType::Image:
        return "image";
    case ValueType::Rect:
        return "rect";
    case ValueType::Point:
        return "point";
    case ValueType::Size:
        return "size";
    case ValueType::EdgeInsets:
        return "insets";
    case ValueType::Transform:
        return "transform";
    case ValueType::Text:
        return "text";
    case ValueType::Font:
        return "font";
    case ValueType::Object:
        return "object";
    case ValueType::Value:
        return "value";
    case ValueType::Any:
        return "any";
    }
    return "?";
}

// Bool counts as numeric here, while the geometry types do not.
bool isNumericType(ValueType t) {
    switch (t) {
    case ValueType::Int:
    case ValueType::Unsigned:
    case ValueType::Int64:
    case ValueType::UInt64:
    case ValueType::Float:
    case ValueType::Double:
    case ValueType::Bool:
        return true;
    default:
        return false;
    }
}

// The result points into the table and is valid only as long as the table is unchanged. If two
// names share a value, the first one listed is returned.
const std::string* enumName(const EnumTable* table, int64_t value) {
    if (!table) return nullptr;
    for (auto& [n, v] : *table)
        if (v == value) return &n;
    return nullptr;
}

std::optional<int64_t> enumValue(const EnumTable* table, const std::string& name) {
    if (!table) return std::nullopt;
    for (auto& [n, v] : *table)
        if (n == name) return v;
    return std::nullopt;
}

// Types outside the numbers, booleans and geometry, such as colours, texts and objects, get an
// empty Variant.
Variant zeroValue(const TypeInfo& t) {
    switch (t.type) {
    case ValueType::Int:
    case ValueType::Unsigned:
    case ValueType::Int64:
    case ValueType::UInt64:
        return Variant(0);
    case ValueType::Float:
    case ValueType::Double:
        return Variant(0.0);
    case ValueType::Bool:
        return Variant(false);
    case ValueType::Rect:
        return Variant(Rect());
    case ValueType::Point:
        return Variant(Point());
    case ValueType::Size:
        return Variant(Size());
    case ValueType::EdgeInsets:
        return Variant(EdgeInsets());
    case ValueType::Transform:
        return Variant(Transform());
    default:
        return Variant();
    }
}

// Checks run from general to specific: Any passes through, then none is settled by nullable, then
// the declared type decides. A refusal returns nullopt and writes the reason if error is given; on
// success error is left untouched.
std::optional<Variant> convertToType(const Variant& v, const TypeInfo& t, std::string* error) {
    auto refuse = [&](const std::string& why) -> std::optional<Variant> {
        if (error) *error = why;
        return std::nullopt;
    };
    auto mismatch = [&] {
        return refuse(std::string("expected ") + typeName(t.type) + ", got " + v.describe());
    };
    // Tested before none, so an Any argument takes none whatever its nullable flag says.
    if (t.type == ValueType::Any) return v;
    if (v.isNone()) {
        if (!t.nullable) return refuse(std::string("nil is not a ") + typeName(t.type));
        return Variant();
    }
    switch (t.type) {
    case ValueType::Int:
    case ValueType::Unsigned:
    case ValueType::Int64:
    case ValueType::UInt64: {
        // Text given for an integer type is looked up only as an enumeration name, never parsed as
        // a number: "12" is refused unless the table has an entry of that name.
        if (auto* s = v.asText()) {
            if (auto e = enumValue(t.enums, *s)) return Variant(*e);
            return mismatch();
        }
        auto i = v.asInt();
        if (!i) return mismatch();
        // Values too wide for 32 bits are cut to their low bits, not refused: 4294967301 becomes
        // 5. For Unsigned, -1 becomes 4294967295.
        if (t.type == ValueType::Int) return Variant(static_cast<int64_t>(static_cast<int32_t>(*i)));
        if (t.type == ValueType::Unsigned) return Variant(static_cast<int64_t>(static_cast<uint32_t>(*i)));
        return Variant(*i);
    }
    case ValueType::Float:
    case ValueType::Double: {
        auto d = v.asDouble();
        if (!d) return mismatch();
        // Going through float drops the extra precision now, so the result holds just what a float
        // setter will receive; 0.1 becomes about 0.100000001.
        if (t.type == ValueType::Float) return Variant(static_cast<double>(static_cast<float>(*d)));
        return Variant(*d);
    }
    case ValueType::Bool: {
        auto b = v.asBool();
        if (!b) return mismatch();
        return Variant(*b);
    }
    case ValueType::Color:
        // From here on the value is only checked and handed back unchanged, without conversion
        // between kinds.
        return v.asColor() ? std::optional<Variant>(v) : mismatch();
    case ValueType::Image:
        return v.asImage() ? std::optional<Variant>(v) : mismatch();
    case ValueType::Rect:
        return v.asRect() ? std::optional<Variant>(v) : mismatch();
    case ValueType::Point:
        return v.asPoint() ? std::optional<Variant>(v) : mismatch();
    case ValueType::Size:
        return v.asSize() ? std::optional<Variant>(v) : mismatch();
    case ValueType::EdgeInsets:
        return v.asEdgeInsets() ? std::optional<Variant>(v) : mismatch();
    case ValueType::Transform:
        return v.asTransform() ? std::optional<Variant>(v) : mismatch();
    case ValueType::Text:
        return v.asText() ? std::optional<Variant>(v) : mismatch();
    case ValueType::Font:
        return v.asFont() ? std::optional<Variant>(v) : mismatch();
    case ValueType::Value:
        return v.asValue() ? std::optional<Variant>(v) : mismatch();
    case ValueType::Object: {
        auto o = v.asObject();
        if (!o) return mismatch();
        // objectClass is a function, called only when a check is needed; where it is null, an
        // object of any class passes.
        if (t.objectClass && !o->isKindOfClass(t.objectClass()))
            return refuse("expected a " + t.objectClass().name() + ", got a " + o->className());
        return v;
    }
    case ValueType::Void:
    case ValueType::Any:
        break;
    }
    return mismatch();
}

// ---- ClassInfo ----

ClassInfo::ClassInfo(std::string name, const ClassInfo* superclass, Factory factory)
    : _name(std::move(name))
    , _super(superclass)
    , _factory(std::move(factory)) {}

// Compares records by address, which works because the registry holds a single record per class. A
// class counts as a subclass of itself.
bool ClassInfo::isSubclassOf(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->_super)
        if (c == &other) return true;
    return false;
}

// The factory is empty for abstract classes and those without a default constructor (see
// defineClass), which gives null here.
std::shared_ptr<Object> ClassInfo::instantiate() const {
    return _factory ? _factory() : nullptr;
}

// The search starts at the class itself, so its own property hides an inherited one of the same
// name.
const PropertyInfo* ClassInfo::findProperty(const std::string& name) const {
    for (const ClassInfo* c = this; c; c = c->_super) {
        auto it = c->_propertyIndex.find(name);
        if (it != c->_propertyIndex.end()) return it->second;
    }
    return nullptr;
}

// Declared methods of the whole chain come first, then setters built earlier for this class, then
// a new setter made from a property. A real "setFoo:" in a superclass therefore wins over a built
// one.
const MethodInfo* ClassInfo::findMethod(const std::string& selector) const {
    for (const ClassInfo* c = this; c; c = c->_super) {
        auto it = c->_methods.find(selector);
        if (it != c->_methods.end()) return it->second.get();
    }
    auto cached = _synthesized.find(selector);
    if (cached != _synthesized.end()) return cached->second.get();
    // "setFoo:" -> the setter of property "foo".
    if (selector.size() > 4 && selector.compare(0, 3, "set") == 0 && selector.back() == ':' &&
        detail::countColons(selector) == 1) {
        // Removes "set" and the colon: "setTrackImage:" has 14 characters, so 10 are taken from
        // position 3, giving "TrackImage" and then "trackImage". Only the first letter is lowered,
        // so "setURL:" looks for "uRL".
        std::string key = selector.substr(3, selector.size() - 4);
        key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
        const PropertyInfo* p = nullptr;
        const ClassInfo* owner = this;
        // Once the property is found the step leaves owner in place, so it ends as the class that
        // declares the property, which the new method records as its owner.
        for (; owner && !p; owner = p ? owner : owner->_super) {
            auto it = owner->_propertyIndex.find(key);
            if (it != owner->_propertyIndex.end()) p = it->second;
        }
        // The nearest property decides: if it is read-only the result is null, even if a
        // superclass has a writable one of that name.
        if (p && !p->isReadOnly()) {
            auto m = std::make_unique<MethodInfo>();
            m->selector = selector;
            m->owner = owner;
            m->arguments = {p->type};
            // The captured pointer stays valid because addProperty never drops a record. An empty
            // args makes at(0) throw.
            m->call = [p](Object& o, const std::vector<Variant>& args) {
                p->set(o, args.at(0));
                return Variant();
            };
            // Taken before the move empties m; the map then owns the record, and its address does
            // not change as the map grows.
            auto* raw = m.get();
            _synthesized[selector] = std::move(m);
            return raw;
        }
    }
    return nullptr;
}

// Each class adds its properties in order of registration. One redeclared in a subclass appears
// twice, the inherited record first.
std::vector<const PropertyInfo*> ClassInfo::allProperties() const {
    std::vector<const PropertyInfo*> out;
    if (_super) out = _super->allProperties();
    for (auto& p : _properties)
        out.push_back(p.get());
    return out;
}

// Sorted by selector, as the map is; setters built by findMethod are not included.
std::vector<const MethodInfo*> ClassInfo::ownMethods() const {
    std::vector<const MethodInfo*> out;
    for (auto& [k, m] : _methods)
        out.push_back(m.get());
    return out;
}

void ClassInfo::addProperty(PropertyInfo p) {
    auto ptr = std::make_unique<PropertyInfo>(std::move(p));
    // The index refers to the record on the heap, so growth of _properties does not disturb it. A
    // repeated name points the index at the newer record, and the older one stays in the list.
    _propertyIndex[ptr->name] = ptr.get();
    _properties.push_back(std::move(ptr));
}

void ClassInfo::addMethod(MethodInfo m) {
    // The key is copied first because the right side of the assignment below is evaluated before
    // the left, when m has already been moved from. A repeated selector replaces and frees the
    // earlier record.
    std::string sel = m.selector;
    m.owner = this;
    _methods[sel] = std::make_unique<MethodInfo>(std::move(m));
}

// ---- ClassRegistry ----

ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry* registry = new ClassRegistry(); // never destroyed: class records outlive statics
    return *registry;
}

void ClassRegistry::ensureToolkitClasses() const {
    static bool done = false;
    if (done) return;
    // Set before the call, so a lookup made during registration returns here instead of starting
    // it again.
    done = true;
    registerToolkitClasses();
}

// The pointer stays valid after the lock is released, since classes are never removed and the map
// owns each record separately.
const ClassInfo* ClassRegistry::find(const std::string& name) const {
    ensureToolkitClasses();
    std::lock_guard lock(_mutex);
    auto it = _classes.find(name);
    return it == _classes.end() ? nullptr : it->second.get();
}

std::shared_ptr<Object> ClassRegistry::create(const std::string& name) const {
    const ClassInfo* info = find(name);
    if (!info) return nullptr;
    auto obj = info->instantiate();
    // Runs after construction is complete; instantiate alone leaves this step to its caller.
    if (obj) obj->init();
    return obj;
}

std::vector<std::string> ClassRegistry::classNames() const {
    ensureToolkitClasses();
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (auto& [k, v] : _classes)
        out.push_back(k);
    return out;
}

// The superclass record must exist already, as only its address is stored; defineClass asks for it
// before calling this.
ClassInfo& ClassRegistry::define(const std::string& name, const ClassInfo* superclass,
                                 ClassInfo::Factory factory) {
    std::lock_guard lock(_mutex);
    // A new name gets an empty slot here, so a filled one means the name was registered before.
    auto& slot = _classes[name];
    if (slot) {
        core::abortWithBacktrace(core::format("ui: class \"%s\" registered twice", name.c_str()).c_str());
    }
    slot = std::make_unique<ClassInfo>(name, superclass, std::move(factory));
    return *slot;
}

// Gives the number of arguments a selector takes: "setProgress:animated:" has 2, matching its
// float and bool.
size_t detail::countColons(const std::string& selector) {
    size_t n = 0;
    for (char c : selector)
        n += c == ':';
    return n;
}

// Called from checkSelector while a class is being registered, so a wrong selector stops the
// program then and not at its first call.
void reportBadSelector(const char* selector, size_t arity) {
    core::abortWithBacktrace(
        core::format("ui: selector \"%s\" does not fit a method of %zu arguments", selector, arity).c_str());
}

} // namespace ui
