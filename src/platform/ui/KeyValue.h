#pragma once
#include "ui/Reflection.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

// Outcome of a reflective set or call: refused with a reason instead of a crash.
struct KeyValueResult {
    enum class Status { Ok, UnknownKey, ReadOnly, WrongType, NilInPath, UnknownSelector, WrongArgumentCount };
    Status status = Status::Ok;
    std::string message;

    static KeyValueResult ok() { return {}; }
    static KeyValueResult fail(Status s, std::string m) { return {s, std::move(m)}; }
    explicit operator bool() const { return status == Status::Ok; }
};

// Resolves a dotted key path ("textLabel.textColor") to the object that holds the last key
// and that key's property. Each key before the last must be an object-valued property.
struct ResolvedKeyPath {
    std::shared_ptr<Object> owner;
    const PropertyInfo* property = nullptr;
};
KeyValueResult resolveKeyPath(Object& root, const std::string& keyPath, ResolvedKeyPath& out);

// Sets a value at a dotted key path, converting numbers to the property's type.
KeyValueResult setValueForKeyPath(Object& root, const std::string& keyPath, const Variant& value);
// The value at a key path; none (with the reason) when the path does not resolve.
KeyValueResult valueForKeyPath(const Object& root, const std::string& keyPath, Variant& out);
// Convenience: none when it does not resolve.
Variant valueForKeyPath(const Object& root, const std::string& keyPath);

// A prepared call of a method found by its selector text ("setTitleColor:forState:").
// Arguments start as the zero value of their type and keep what was set until changed, so a
// prepared call can be reused.
class Invocation {
public:
    // Null method: every call refuses.
    explicit Invocation(const MethodInfo* method);
    static Invocation forSelector(const Object& target, const std::string& selector);

    bool isValid() const { return _method != nullptr; }
    const MethodInfo* method() const { return _method; }
    size_t argumentCount() const { return _method ? _method->argumentCount() : 0; }
    ValueType argumentType(size_t index) const;
    const char* argumentTypeCode(size_t index) const;
    // Converts to the argument's type; refuses (and keeps the old argument) on a mismatch.
    KeyValueResult setArgument(size_t index, const Variant& value);
    const Variant& argument(size_t index) const { return _args.at(index); }
    KeyValueResult invoke(Object& target, Variant* result = nullptr) const;

private:
    const MethodInfo* _method;
    std::vector<Variant> _args;
};

// Looks up and calls in one step (arguments by position).
KeyValueResult invokeSelector(Object& target, const std::string& selector, const std::vector<Variant>& args,
                              Variant* result = nullptr);

} // namespace ui
