#pragma once
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Text.h"

#include <string>

namespace ui {

// Where the glyphs of a text put ink, relative to the top left of its laid-out lines (as
// TextMetrics::measure lays them out): display faces may put accents above the first line's
// top, and a glyph may reach past its advance at the sides. Empty for no text or blanks only.
Rect textInkBounds(const std::string& text, const Font& font, double maxWidth = kUnbounded,
                   LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);

} // namespace ui
