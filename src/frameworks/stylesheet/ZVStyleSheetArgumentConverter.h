#pragma once
#include "frameworks/stylesheet/ZVStyleSheetArgumentValue.h"
#include "ui/KeyValue.h"
#include "ui/Variant.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Image;
}
class ZVStyleSheetArgumentProcessor;

// Turns an argument text of a style file into a value: a pattern colour ("pattern(x.png)"),
// none ("nil"), a variable's value ("$name"), an image ("[(caps)] name.png"), a colour
// ("0x..."), an enumeration's number, a flag (t/f/y/n/true/false/yes/no), a decimal number
// (en_US) or none, the first of these that applies.
class ZVStyleSheetArgumentConverter {
public:
    // processor: the owner, not owned.
    explicit ZVStyleSheetArgumentConverter(ZVStyleSheetArgumentProcessor* processor)
        : _processor(processor) {}
    ZVStyleSheetArgumentProcessor* processor() const { return _processor; }

    ui::Variant convertArgumentToObject(const std::string& text) const;
    // "[(l t) | (top left bottom right)] name[.png]": the image, stretchable or resizable by the
    // caps; the tall-phone variant "-568h@2x" first on a tall phone. None when not found.
    std::shared_ptr<ui::Image> getImageForPath(const std::string& text) const;
    // The parts of "name(argument)"; none for a text of another form.
    std::optional<ZVStyleSheetArgumentValue> checkArgumentForFunctions(const std::string& text) const;
    // "pattern(x.png)": a colour repeating the image; none for anything else.
    ui::Variant applyMethodForArgumentValue(const std::optional<ZVStyleSheetArgumentValue>& value) const;
    // Stores a number into a numeric argument (int, unsigned, 64-bit, float, double, flag) of
    // the prepared call; refuses an argument of any other type, which keeps its value.
    ui::KeyValueResult setPrimitiveDataTypeArgumentForInvocationAtIndexAndMethodSignature(
        const ui::Variant& number, ui::Invocation& invocation, size_t index,
        const ui::MethodInfo& signature) const;

private:
    ui::Variant convert(const std::string& text, std::vector<std::string>& variablesInUse) const;
    ZVStyleSheetArgumentProcessor* _processor;
};
