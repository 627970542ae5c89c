/*
 * Draws chart gradients and builds rounded rectangles. Both gradients run down the rectangle's
 * height, but only the double one sets a clip of its own. The context form of AddRoundRect builds
 * its path through the path form and only adds it; filling or stroking is left to the caller.
 */
#include "frameworks/widgets/Utilities/Drawing.h"

#include "ui/GraphicsContext.h"
#include "ui/Path.h"

void DrawLinearGradient(ui::GraphicsContext& context, const ui::Color& start, const ui::Color& end,
                        const ui::Rect& rect) {
    ui::Gradient gradient{{start, end}, {0.0, 1.0}};
    // Both points share one x, so the colour bands run level across the whole clip; a caller clips
    // first to keep them inside the rectangle.
    context.drawLinearGradient(gradient, {rect.x(), rect.y()}, {rect.x(), rect.y() + rect.height()});
}

void DrawDoubleLinearGradient(ui::GraphicsContext& context, const ui::Color& outer, const ui::Color& middle,
                              const ui::Rect& rect) {
    context.save();
    context.clipToRect(rect);
    ui::Gradient gradient{{outer, middle, outer}, {0.0, 0.5, 1.0}};
    context.drawLinearGradient(gradient, {rect.x(), rect.y()}, {rect.x(), rect.y() + rect.height()});
    context.restore();
}

// Goes round the corners in the reverse order of the flags. Keep r within half the shorter side:
// at width 10 and r 6 the top edge would run from x 6 back to x 4.
void AddRoundRect(ui::Path& path, const ui::Rect& rect, double r, bool minXMaxY, bool maxXMaxY, bool maxXMinY,
                  bool minXMinY) {
    const double minX = rect.minX(), minY = rect.minY(), maxX = rect.maxX(), maxY = rect.maxY();
    // One corner: an arc tangent to both sides, or the square corner.
    auto corner = [&path, r](bool round, ui::Point at, ui::Point next) {
        if (round) {
            // The arc starts from the current point, so the line before each corner must stop r
            // short of it.
            path.addArcToPoint(at, next, r);
        } else {
            path.lineTo(at);
            path.lineTo(next);
        }
    };
    path.moveTo({minX, minY + r});
    corner(minXMinY, {minX, minY}, {minX + r, minY});
    path.lineTo({maxX - r, minY});
    corner(maxXMinY, {maxX, minY}, {maxX, minY + r});
    path.lineTo({maxX, maxY - r});
    corner(maxXMaxY, {maxX, maxY}, {maxX - r, maxY});
    path.lineTo({minX + r, maxY});
    corner(minXMaxY, {minX, maxY}, {minX, maxY - r});
    path.lineTo({minX, minY + r});
    path.close();
}

void AddRoundRect(ui::GraphicsContext& context, const ui::Rect& rect, double radius, bool minXMaxY,
                  bool maxXMaxY, bool maxXMinY, bool minXMinY) {
    ui::Path path;
    AddRoundRect(path, rect, radius, minXMaxY, maxXMaxY, maxXMinY, minXMinY);
    context.addPath(path);
}
