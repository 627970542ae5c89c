#pragma once
#include "ui/Color.h"

#include <optional>
#include <string>

namespace ui {
class Object;
}

struct ZVStyleSheetArgumentHelper {
    // "0xRRGGBB" (opaque) or "0xRRGGBBAA"; a text of another length gives the fallback colour
    // 250, 175, 190 so that a malformed colour shows up; none without the "0x" start.
    static std::optional<ui::Color> colorFromString(const std::string& text);
    // The method name with ":" appended unless it ends with one.
    static std::string postProcessSelectorNameOnElement(const std::string& name, const ui::Object* element);
};
