#pragma once
// Private to the ui target: Pango layouts shared by measuring and drawing.
#include "ui/Text.h"

#include <pango/pangocairo.h>

#include <memory>

namespace ui::text_internal {

struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// The shared context: 72 dpi (1 pt = 1 unit), no hinting, so that sizes measured here match
// drawing at any scale.
PangoContext* context();
// Cached description of a font; owned by the cache.
const PangoFontDescription* description(const Font& font);

struct Params {
    double width = kUnbounded; // wrap/ellipsize width; unbounded for none
    LineBreakMode mode = LineBreakMode::WordWrap;
    int numberOfLines = 0;
    TextAlignment alignment = TextAlignment::Left;
    // With a truncating mode and no line limit: truncate to fit this height.
    double maxHeight = kUnbounded;
};

LayoutPtr makeLayout(const std::string& text, const Font& font, const Params& p);
LayoutPtr makeLayout(const AttributedString& text, const Font& baseFont,
                     const std::optional<Color>& baseColor, const Params& p);
// Logical size in points, counting at most numberOfLines lines (0: all).
Size layoutSize(PangoLayout* layout, int numberOfLines);

} // namespace ui::text_internal
