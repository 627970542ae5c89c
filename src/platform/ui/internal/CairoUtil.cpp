/*
 * Wraps the Cairo calls for surfaces, colours, images and rounded paths. setSourceColor and
 * roundedRect leave their source or path on the context for the caller's next fill or stroke.
 * drawImage paints at once: it cuts a resizable image into nine parts and has paintPart scale each
 * into place, with the context's state restored after each.
 */
#include "ui/internal/Cairo.h"

#include <algorithm>
#include <cmath>

namespace ui::cairo_util {

cairo_surface_t* createSurface(int w, int h) {
    // Sizes below 1 become 1, so 0 by 20 gives a surface of 1 by 20. The caller owns the result.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 1), std::max(h, 1));
    return s;
}

void setSourceColor(cairo_t* cr, const Color& c, double alphaFactor) {
    if (c.patternImage()) {
        const Image& img = *c.patternImage();
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(img.pixels()->surface);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        // A pattern matrix leads from user space to pattern pixels, so it scales up: at scale 2,
        // 10 points cover 20 pixels of the tile.
        cairo_matrix_init_scale(&m, img.scale(), img.scale());
        cairo_pattern_set_matrix(pat, &m);
        cairo_set_source(cr, pat);
        // The context holds its own reference by now.
        cairo_pattern_destroy(pat);
        return;
    }
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha() * alphaFactor);
}

namespace {
// Paints the source rectangle (pixels) of the surface into the destination rectangle (points).
void paintPart(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh, double dx,
               double dy, double dw, double dh, double alpha) {
    // Caps of zero lead to empty parts, which would otherwise divide by zero below.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    // Clipping uses up the current path and cairo_restore does not bring it back, so no path may
    // be under construction here.
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / sw, dh / sh);
    // The shift puts source pixel (sx, sy) at the destination's corner.
    cairo_set_source_surface(cr, surface, -sx, -sy);
    cairo_pattern_t* pat = cairo_get_source(cr);
    // Smoothing reads past the edge of the picture; padding repeats the border pixels there, where
    // the default would blend in transparency. The clip keeps the padding inside the part.
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_GOOD);
    if (alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}
} // namespace

void drawImage(cairo_t* cr, const Image& image, const Rect& rect, double alpha) {
    cairo_surface_t* surface = image.pixels()->surface;
    double pw = image.pixelWidth(), ph = image.pixelHeight(), s = image.scale();
    if (!image.isResizable()) {
        paintPart(cr, surface, 0, 0, pw, ph, rect.x(), rect.y(), rect.width(), rect.height(), alpha);
        return;
    }
    EdgeInsets caps = image.capInsets();
    Size size = image.size();
    // Caps may not overlap: shrink them to the image.
    double l = std::min(caps.left, size.width), r = std::min(caps.right, std::max(0.0, size.width - l));
    double t = std::min(caps.top, size.height), b = std::min(caps.bottom, std::max(0.0, size.height - t));
    // When the destination is smaller than the caps, scale the caps down.
    double fx = (l + r) > rect.width() && (l + r) > 0 ? rect.width() / (l + r) : 1.0;
    // Caps of 20 and 20 in a height of 30 give 0.75: two ends of 15 and an empty middle.
    double fy = (t + b) > rect.height() && (t + b) > 0 ? rect.height() / (t + b) : 1.0;
    double dl = l * fx, dr = r * fx, dt = t * fy, db = b * fy;
    // Source values are pixels, destination values points. An image 40 pixels wide at scale 2 with
    // side caps of 5 has columns at 0, 10 and 30; drawn 100 wide from 0 they land at 0, 5 and 95.
    double sxs[3] = {0, l * s, pw - r * s};
    double sws[3] = {l * s, pw - (l + r) * s, r * s};
    double sys[3] = {0, t * s, ph - b * s};
    double shs[3] = {t * s, ph - (t + b) * s, b * s};
    double dxs[3] = {rect.x(), rect.x() + dl, rect.maxX() - dr};
    double dws[3] = {dl, rect.width() - dl - dr, dr};
    double dys[3] = {rect.y(), rect.y() + dt, rect.maxY() - db};
    double dhs[3] = {dt, rect.height() - dt - db, db};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            paintPart(cr, surface, sxs[col], sys[row], sws[col], shs[row], dxs[col], dys[row], dws[col],
                      dhs[row], alpha);
}

void roundedRect(cairo_t* cr, const Rect& r, double radius, unsigned corners) {
    // At most half the shorter side, so that arcs cannot overlap: 40 by 20 turns a radius of 15
    // into 10.
    radius = std::clamp(radius, 0.0, std::min(std::abs(r.width()), std::abs(r.height())) / 2);
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    if (radius <= 0 || corners == 0) {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        return;
    }
    auto rad = [&](unsigned c) { return (corners & c) ? radius : 0.0; };
    double tl = rad(1), tr = rad(2), bl = rad(4), br = rad(8);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x0 + tl, y0);
    cairo_line_to(cr, x1 - tr, y0);
    // With y pointing down, growing angles run clockwise, the way the whole path goes. A corner
    // left out of the mask has radius 0 and stays a sharp point between two lines.
    if (tr > 0) cairo_arc(cr, x1 - tr, y0 + tr, tr, -M_PI / 2, 0);
    cairo_line_to(cr, x1, y1 - br);
    if (br > 0) cairo_arc(cr, x1 - br, y1 - br, br, 0, M_PI / 2);
    cairo_line_to(cr, x0 + bl, y1);
    if (bl > 0) cairo_arc(cr, x0 + bl, y1 - bl, bl, M_PI / 2, M_PI);
    cairo_line_to(cr, x0, y0 + tl);
    if (tl > 0) cairo_arc(cr, x0 + tl, y0 + tl, tl, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

} // namespace ui::cairo_util
