/*
 * Reads hexadecimal colour texts and completes method names for the style sheet's argument
 * handling.
 */
#include "frameworks/stylesheet/ZVStyleSheetArgumentHelper.h"

#include "frameworks/stylesheet/StringZVStyleSheetAdditions.h"

std::optional<ui::Color> ZVStyleSheetArgumentHelper::colorFromString(const std::string& text) {
    if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
    uint32_t v = StringZVStyleSheetAdditions::hexIntValue(text);
    // Shifts one byte down and scales it to 0 to 1. The lengths count the "0x": ten characters
    // carry alpha in the lowest byte, so "0xFF800040" gives red 1, green 128/255, blue 0 and alpha
    // 64/255.
    auto component = [v](int shift) { return static_cast<double>((v >> shift) & 0xFF) / 255.0; };
    if (text.size() == 10) return ui::Color(component(24), component(16), component(8), component(0));
    if (text.size() == 8) return ui::Color(component(16), component(8), component(0), 1.0);
    return ui::Color::rgb255(250, 175, 190);
}

std::string ZVStyleSheetArgumentHelper::postProcessSelectorNameOnElement(const std::string& name,
                                                                         const ui::Object*) {
    // An empty name is tested first because back() needs a character; it becomes ":".
    if (!name.empty() && name.back() == ':') return name;
    return name + ":";
}
