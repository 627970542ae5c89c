#pragma once
#include "ui/Color.h"
#include "ui/Geometry.h"

namespace ui {
class GraphicsContext;
class Path;
} // namespace ui

// Chart drawing helpers.

// Fills the current clip with a gradient from `start` at the rectangle's top edge to `end` at
// its bottom edge, not extended beyond them.
void DrawLinearGradient(ui::GraphicsContext& context, const ui::Color& start, const ui::Color& end,
                        const ui::Rect& rect);
// Fills the rectangle with outer, middle, outer from its top to its bottom edge.
void DrawDoubleLinearGradient(ui::GraphicsContext& context, const ui::Color& outer, const ui::Color& middle,
                              const ui::Rect& rect);
// Adds a closed path around the rectangle with the flagged corners rounded by `radius`. The
// flags name the corners (minX, maxY), (maxX, maxY), (maxX, minY), (minX, minY) in this order.
void AddRoundRect(ui::GraphicsContext& context, const ui::Rect& rect, double radius, bool minXMaxY,
                  bool maxXMaxY, bool maxXMinY, bool minXMinY);
void AddRoundRect(ui::Path& path, const ui::Rect& rect, double radius, bool minXMaxY, bool maxXMaxY,
                  bool maxXMinY, bool minXMinY);
