/*
 * Applies a style's value to an element in one of two ways: through a key path, or through a
 * prepared method call. Texts are converted by the converter, while other values are handed over
 * with their own type. Both kinds of method call fill their arguments through setArgument, which
 * checks the index and sends numbers through the converter's check of the parameter type. A call
 * is made only after its arguments were accepted. The enumeration and variable tables are shared
 * with whoever supplied them, and the converter reads them back through this object.
 */
#include "frameworks/stylesheet/ZVStyleSheetArgumentProcessor.h"

#include "frameworks/stylesheet/ZVStyleSheetArgumentHelper.h"
#include "frameworks/stylesheet/ZVStyleSheetLogger.h"
#include "ui/Object.h"
#include "ui/Reflection.h"

namespace {

// A style-file value handed over unconverted (a mapping or sequence, or a non-text scalar).
ui::Variant rawValue(const core::Value& value) {
    switch (value.type()) {
    case core::Value::Type::Bool:
        return ui::Variant(*value.asBool());
    case core::Value::Type::Integer:
        return ui::Variant(*value.asInt());
    case core::Value::Type::Double:
        return ui::Variant(*value.asDouble());
    default:
        return ui::Variant::fromValue(value);
    }
}

} // namespace

// A null table is replaced by an empty one, so the lookups can dereference without a check. The
// converter keeps a bare pointer to this object and does not use it during construction; that
// pointer is also why a copy of the processor would not do, since a converter must point at its
// own owner.
ZVStyleSheetArgumentProcessor::ZVStyleSheetArgumentProcessor(std::shared_ptr<ZVStyleSheetEnums> enumsDict,
                                                             std::shared_ptr<core::Dictionary> variablesDict)
    : _enumsDict(enumsDict ? std::move(enumsDict) : std::make_shared<ZVStyleSheetEnums>())
    , _variablesDict(variablesDict ? std::move(variablesDict) : std::make_shared<core::Dictionary>())
    , _converter(std::make_unique<ZVStyleSheetArgumentConverter>(this)) {}

// One colon anywhere is enough: "setTitle:" counts just as "setTitle:forState:" does, while
// "title" does not.
bool ZVStyleSheetArgumentProcessor::isSelectorWithMultipleArguments(const std::string& key) const {
    return key.find(':') != std::string::npos;
}

// The match is exact and depends on case.
std::optional<int32_t> ZVStyleSheetArgumentProcessor::enumValue(const std::string& name) const {
    auto it = _enumsDict->find(name);
    if (it == _enumsDict->end()) return std::nullopt;
    return it->second;
}

ui::Variant ZVStyleSheetArgumentProcessor::convertArgumentToObject(const std::string& text) const {
    return _converter->convertArgumentToObject(text);
}

ui::KeyValueResult ZVStyleSheetArgumentProcessor::setKeyPathWithArgumentOnElement(const std::string& keyPath,
                                                                                  const core::Value& value,
                                                                                  ui::Object& element) {
    // A key path takes a single value, so mappings and sequences are refused before any
    // conversion.
    if (value.asDictionary() || value.asArray())
        return ui::KeyValueResult::fail(ui::KeyValueResult::Status::WrongType,
                                        "\"" + keyPath + "\" takes one argument, not a list");
    ui::Variant argument = value.asString() ? convertArgumentToObject(*value.asString()) : rawValue(value);
    return ui::setValueForKeyPath(element, keyPath, argument);
}

bool ZVStyleSheetArgumentProcessor::invokePropertyKeyPathNameWithArgumentOnElement(const std::string& keyPath,
                                                                                   const core::Value& value,
                                                                                   ui::Object& element) {
    // Drops the reason of a refusal and logs nothing; a caller that wants the message uses
    // setKeyPathWithArgumentOnElement.
    return static_cast<bool>(setKeyPathWithArgumentOnElement(keyPath, value, element));
}

ui::KeyValueResult ZVStyleSheetArgumentProcessor::setArgument(ui::Invocation& invocation, size_t index,
                                                              const core::Value& item) const {
    // Callers check isValid() on the invocation first, so the method is there to be read.
    const ui::MethodInfo& signature = *invocation.method();
    if (index >= signature.argumentCount())
        return ui::KeyValueResult::fail(ui::KeyValueResult::Status::WrongArgumentCount,
                                        signature.selector + " takes " +
                                            std::to_string(signature.argumentCount()) + " arguments");
    const std::string* text = item.asString();
    // Only texts are converted; a nested list or mapping reaches the parameter as it is, and the
    // invocation decides whether it fits.
    if (!text) return invocation.setArgument(index, rawValue(item));
    if (auto e = enumValue(*text)) {
        // An enumeration name is a number, whatever else the parameter may take.
        return _converter->setPrimitiveDataTypeArgumentForInvocationAtIndexAndMethodSignature(
            ui::Variant(static_cast<int64_t>(*e)), invocation, index, signature);
    }
    ui::Variant converted = convertArgumentToObject(*text);
    // A text that turns out to be a number takes the same strict route as an enumeration name:
    // "12" is refused for a parameter that is not numeric.
    if (converted.isNumber())
        return _converter->setPrimitiveDataTypeArgumentForInvocationAtIndexAndMethodSignature(
            converted, invocation, index, signature);
    return invocation.setArgument(index, converted);
}

void ZVStyleSheetArgumentProcessor::invokeSelectorNameWithArgumentOnElement(const std::string& name,
                                                                            const core::Value& value,
                                                                            ui::Object& element) {
    // The style may leave out the colon: "setTitle" looks for the method "setTitle:".
    std::string selector = ZVStyleSheetArgumentHelper::postProcessSelectorNameOnElement(name, &element);
    auto invocation = ui::Invocation::forSelector(element, selector);
    // An element without the method is logged as ignored, not as refused, and its value is never
    // converted.
    if (!invocation.isValid()) {
        ZVStyleSheetLogger::defaultLogger().logIgnored(element.className() + " has no " + selector);
        return;
    }
    auto& logger = ZVStyleSheetLogger::defaultLogger();
    // A refused argument ends the work here, so the method is not called with an argument that was
    // never set.
    if (auto r = setArgument(invocation, 0, value); !r) {
        logger.logRefusal(element.className() + ": " + r.message);
        return;
    }
    if (auto r = invocation.invoke(element); !r) logger.logRefusal(element.className() + ": " + r.message);
}

void ZVStyleSheetArgumentProcessor::invokeSelectorNameWithArgumentsOnElement(const std::string& name,
                                                                             const core::Value& value,
                                                                             ui::Object& element) {
    auto& logger = ZVStyleSheetLogger::defaultLogger();
    const core::Array* lists = value.asArray();
    if (!lists) {
        logger.logRefusal(element.className() + ": " + name + " takes a list of argument lists");
        return;
    }
    // The name is used as written, colons included, since it has to spell out every parameter:
    // "setTitle:forState:".
    auto invocation = ui::Invocation::forSelector(element, name);
    if (!invocation.isValid()) {
        logger.logIgnored(element.className() + " has no " + name);
        return;
    }
    // One prepared call serves every list: a shorter list leaves the later arguments as the
    // list before set them.
    for (const core::Value& list : *lists) {
        const core::Array* items = list.asArray();
        // An entry that is not a list makes no call and is passed over without a log entry.
        if (!items) continue;
        bool refused = false;
        for (size_t i = 0; i < items->size() && !refused; ++i) {
            // The position in the list is the argument index, so a list longer than the signature
            // is refused at its first surplus item.
            if (auto r = setArgument(invocation, i, (*items)[i]); !r) {
                logger.logRefusal(element.className() + ": " + r.message);
                refused = true;
            }
        }
        // A refusal costs only this list its call; the lists after it are still tried.
        if (refused) continue;
        if (auto r = invocation.invoke(element); !r)
            logger.logRefusal(element.className() + ": " + r.message);
    }
}
