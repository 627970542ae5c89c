/*
 * Reads, writes and calls members of an Object by name through its class information, and reports
 * refusals as a status with a message. A dotted path is split and walked object by object to the
 * last key's owner and property, which the getter and setter then use. Calls go through
 * Invocation, which converts arguments as they are set and checks the target's class before
 * calling.
 */
#include "ui/KeyValue.h"

namespace ui {

namespace {
// Keeps empty parts, so "a..b" gives "a", "" and "b", and an empty path gives one empty part. The
// walker can then refuse a stray dot instead of skipping over it.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        // For "a." this becomes 2, the string's length, where substr() is still valid and gives
        // the empty last part.
        start = dot + 1;
    }
    return parts;
}
} // namespace

// Fills out only on success; a failed walk leaves it as it was.
KeyValueResult resolveKeyPath(Object& root, const std::string& keyPath, ResolvedKeyPath& out) {
    using S = KeyValueResult::Status;
    auto parts = splitPath(keyPath);
    // The root must already be owned by a shared_ptr. Holding each object this way keeps it alive
    // during the walk, and keeps the owner alive in the result.
    std::shared_ptr<Object> current = root.shared_from_this();
    std::string walked;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& key = parts[i];
        if (key.empty()) return KeyValueResult::fail(S::UnknownKey, "empty key in \"" + keyPath + "\"");
        const PropertyInfo* p = current->classInfo().findProperty(key);
        if (!p)
            return KeyValueResult::fail(S::UnknownKey, current->className() + " has no property \"" + key +
                                                           "\" (in \"" + keyPath + "\")");
        // The last key returns before the type check and is not read, so it may name a property of
        // any type.
        if (i + 1 == parts.size()) {
            out.owner = current;
            out.property = p;
            return KeyValueResult::ok();
        }
        if (p->type.type != ValueType::Object)
            return KeyValueResult::fail(S::WrongType, current->className() + "." + key + " is a " +
                                                          typeName(p->type.type) + ", not an object (in \"" +
                                                          keyPath + "\")");
        auto next = p->get(*current).asObject();
        // Records how far the walk came: if b is nil in "a.b.c", the message names "a.b" as the
        // nil part.
        walked += (walked.empty() ? "" : ".") + key;
        if (!next)
            return KeyValueResult::fail(S::NilInPath, "\"" + walked + "\" is nil (in \"" + keyPath + "\")");
        current = std::move(next);
    }
    return KeyValueResult::fail(S::UnknownKey, "empty key path");
}

KeyValueResult setValueForKeyPath(Object& root, const std::string& keyPath, const Variant& value) {
    using S = KeyValueResult::Status;
    ResolvedKeyPath r;
    if (auto res = resolveKeyPath(root, keyPath, r); !res) return res;
    // Tested before the conversion, so a read-only property reports ReadOnly even if the value has
    // the wrong type too.
    if (r.property->isReadOnly())
        return KeyValueResult::fail(S::ReadOnly, "\"" + keyPath + "\" is read-only");
    std::string why;
    auto converted = convertToType(value, r.property->type, &why);
    if (!converted) return KeyValueResult::fail(S::WrongType, "\"" + keyPath + "\": " + why);
    r.property->set(*r.owner, *converted);
    return KeyValueResult::ok();
}

KeyValueResult valueForKeyPath(const Object& root, const std::string& keyPath, Variant& out) {
    ResolvedKeyPath r;
    // Resolution does not modify; the const_cast only lets it share the walker.
    if (auto res = resolveKeyPath(const_cast<Object&>(root), keyPath, r); !res) return res;
    out = r.property->get(*r.owner);
    return KeyValueResult::ok();
}

Variant valueForKeyPath(const Object& root, const std::string& keyPath) {
    Variant v;
    if (!valueForKeyPath(root, keyPath, v)) return {};
    return v;
}

Invocation::Invocation(const MethodInfo* method)
    : _method(method) {
    // One value per declared argument keeps _args and the method's argument list the same length,
    // so an index checked against one is valid in the other.
    if (_method)
        for (auto& a : _method->arguments)
            _args.push_back(zeroValue(a));
}

Invocation Invocation::forSelector(const Object& target, const std::string& selector) {
    return Invocation(target.classInfo().findMethod(selector));
}

ValueType Invocation::argumentType(size_t index) const {
    // Void also stands for an index out of range or a missing method, so callers get an answer
    // without checking first.
    return _method && index < _method->arguments.size() ? _method->arguments[index].type : ValueType::Void;
}

const char* Invocation::argumentTypeCode(size_t index) const {
    return typeCode(argumentType(index));
}

KeyValueResult Invocation::setArgument(size_t index, const Variant& value) {
    using S = KeyValueResult::Status;
    if (!_method) return KeyValueResult::fail(S::UnknownSelector, "no method");
    if (index >= _args.size())
        return KeyValueResult::fail(S::WrongArgumentCount, _method->selector + " takes " +
                                                               std::to_string(_args.size()) + " arguments");
    std::string why;
    auto converted = convertToType(value, _method->arguments[index], &why);
    if (!converted)
        return KeyValueResult::fail(S::WrongType,
                                    _method->selector + " argument " + std::to_string(index) + ": " + why);
    _args[index] = std::move(*converted);
    return KeyValueResult::ok();
}

KeyValueResult Invocation::invoke(Object& target, Variant* result) const {
    using S = KeyValueResult::Status;
    if (!_method) return KeyValueResult::fail(S::UnknownSelector, "no method");
    // The method may have been looked up on another object, so the target must be of the class
    // that owns it or a subclass. A method with no owner skips this test.
    if (_method->owner && !target.isKindOfClass(*_method->owner))
        return KeyValueResult::fail(S::UnknownSelector,
                                    target.className() + " does not answer " + _method->selector);
    // Arguments hold values of their declared types (zero values count as set).
    for (size_t i = 0; i < _args.size(); ++i) {
        // None passes only for a nullable argument, whether it was set or is what the argument
        // started with.
        if (_args[i].isNone() && !_method->arguments[i].nullable)
            return KeyValueResult::fail(S::WrongType,
                                        _method->selector + " argument " + std::to_string(i) + " unset");
    }
    Variant r = _method->call(target, _args);
    if (result) *result = std::move(r);
    return KeyValueResult::ok();
}

KeyValueResult invokeSelector(Object& target, const std::string& selector, const std::vector<Variant>& args,
                              Variant* result) {
    using S = KeyValueResult::Status;
    Invocation inv = Invocation::forSelector(target, selector);
    if (!inv.isValid())
        return KeyValueResult::fail(S::UnknownSelector, target.className() + " does not answer " + selector);
    // Too few arguments must be caught here: setArgument() refuses only an index that is too high,
    // and the ones left out would go in as zero values.
    if (args.size() != inv.argumentCount())
        return KeyValueResult::fail(S::WrongArgumentCount,
                                    selector + " takes " + std::to_string(inv.argumentCount()) +
                                        " arguments, got " + std::to_string(args.size()));
    // A failed conversion returns before invoke(), so the target is not called with half its
    // arguments.
    for (size_t i = 0; i < args.size(); ++i)
        if (auto r = inv.setArgument(i, args[i]); !r) return r;
    return inv.invoke(target, result);
}

} // namespace ui
