#pragma once
#include "core/Value.h"
#include "frameworks/stylesheet/ZVStyleSheetArgumentConverter.h"
#include "frameworks/stylesheet/ZVStyleSheetEnumLoader.h"
#include "ui/KeyValue.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Object;
}

// Applies one property of a style to an element: a key path set through the reflection, or a
// method called with arguments converted to the types its parameters declare. A value that
// does not fit is refused and logged, never passed on.
class ZVStyleSheetArgumentProcessor {
public:
    // The style sheet's own tables (shared, not copied).
    ZVStyleSheetArgumentProcessor(std::shared_ptr<ZVStyleSheetEnums> enumsDict,
                                  std::shared_ptr<core::Dictionary> variablesDict);
    ZVStyleSheetArgumentProcessor(const ZVStyleSheetArgumentProcessor&) = delete;
    ZVStyleSheetArgumentProcessor& operator=(const ZVStyleSheetArgumentProcessor&) = delete;

    const std::shared_ptr<ZVStyleSheetEnums>& enumsDict() const { return _enumsDict; }
    const std::shared_ptr<core::Dictionary>& variablesDict() const { return _variablesDict; }
    const ZVStyleSheetArgumentConverter& converter() const { return *_converter; }

    bool isSelectorWithMultipleArguments(const std::string& key) const;
    // True when the value was set; false when the path refuses (no such key, a value of
    // another type, a mapping or sequence).
    bool invokePropertyKeyPathNameWithArgumentOnElement(const std::string& keyPath, const core::Value& value,
                                                        ui::Object& element);
    // The same with the reason of a refusal.
    ui::KeyValueResult setKeyPathWithArgumentOnElement(const std::string& keyPath, const core::Value& value,
                                                       ui::Object& element);
    // One call of "<name>:" with one argument; nothing when the element has no such method.
    void invokeSelectorNameWithArgumentOnElement(const std::string& name, const core::Value& value,
                                                 ui::Object& element);
    // One call of the method per argument list of the sequence.
    void invokeSelectorNameWithArgumentsOnElement(const std::string& name, const core::Value& value,
                                                  ui::Object& element);
    ui::Variant convertArgumentToObject(const std::string& text) const;

    std::optional<int32_t> enumValue(const std::string& name) const;

private:
    // Sets argument `index` of the prepared call from a style-file value.
    ui::KeyValueResult setArgument(ui::Invocation& invocation, size_t index, const core::Value& item) const;

    std::shared_ptr<ZVStyleSheetEnums> _enumsDict;
    std::shared_ptr<core::Dictionary> _variablesDict;
    std::unique_ptr<ZVStyleSheetArgumentConverter> _converter;
};
