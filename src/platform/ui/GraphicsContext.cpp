/*
 * Draws paths, images, gradients and text through a Cairo context. Fill and stroke colours, alpha
 * and open masks live in _stack, while transform, line style and clip live in Cairo, so save() and
 * restore() move both together. Path calls add to Cairo's current path, which a fill, stroke or
 * clip then uses up; the fill and stroke colours reach Cairo only at painting time, through
 * applySource(). clipToMask() redirects later drawing into a Cairo group, which popMasks()
 * composites when the state level ends. ImageContext gives such a context a bitmap of its own and
 * hands out copies of it.
 */
#include "ui/GraphicsContext.h"

#include "ui/Image.h"
#include "ui/internal/Cairo.h"
#include "ui/internal/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace ui {

GraphicsContext::GraphicsContext(_cairo* cr, double deviceScale)
    : _cr(cr)
    , _deviceScale(deviceScale) {
    // This reference belongs to the object and is given back in the destructor, so the caller can
    // drop its own straight after construction.
    cairo_reference(_cr);
    // The base state. restore() refuses to pop it, so _stack.back() is valid in every method.
    _stack.push_back({});
}

GraphicsContext::~GraphicsContext() {
    // Levels left open are closed innermost first, so that their masked drawing still reaches the
    // surface. The base level has no cairo_save() to undo, only masks of its own.
    while (_stack.size() > 1)
        restore();
    popMasks(_stack.back());
    cairo_destroy(_cr);
}

void GraphicsContext::save() {
    cairo_save(_cr);
    State st = _stack.back();
    // Masks belong to the level that opened them. If the copy kept them, the inner restore() would
    // pop groups pushed before this save(), and the outer level would find none left.
    st.masks.clear();
    _stack.push_back(std::move(st));
}

void GraphicsContext::restore() {
    if (_stack.size() <= 1) return; // unbalanced restore: ignore
    // Groups opened on this level were pushed after its cairo_save(), so they have to be popped
    // before cairo_restore() for the nesting to match.
    popMasks(_stack.back());
    cairo_restore(_cr);
    _stack.pop_back();
}

void GraphicsContext::translate(double x, double y) {
    cairo_translate(_cr, x, y);
}
void GraphicsContext::scale(double sx, double sy) {
    cairo_scale(_cr, sx, sy);
}
void GraphicsContext::rotate(double radians) {
    cairo_rotate(_cr, radians);
}

// The new transform acts on coordinates before the one already in force: after translate(10, 0),
// concatenating a scale of 2 takes x = 3 to 2 * 3 + 10 = 16.
void GraphicsContext::concat(const Transform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(_cr, &m);
}

void GraphicsContext::setFillColor(const Color& c) {
    _stack.back().fill = c;
}
void GraphicsContext::setStrokeColor(const Color& c) {
    _stack.back().stroke = c;
}
// The reference points into the top of _stack, so it must not be kept across save() or restore(),
// which can move or remove that entry.
const Color& GraphicsContext::fillColor() const {
    return _stack.back().fill;
}
const Color& GraphicsContext::strokeColor() const {
    return _stack.back().stroke;
}
void GraphicsContext::setLineWidth(double w) {
    cairo_set_line_width(_cr, w);
}
double GraphicsContext::lineWidth() const {
    return cairo_get_line_width(_cr);
}

void GraphicsContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(_cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
}

void GraphicsContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(_cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void GraphicsContext::setAlpha(double a) {
    _stack.back().alpha = std::clamp(a, 0.0, 1.0);
}
double GraphicsContext::alpha() const {
    return _stack.back().alpha;
}

void GraphicsContext::setShouldAntialias(bool on) {
    cairo_set_antialias(_cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// Called right before each fill, stroke or text drawing. Setting the source every time means that
// a source left behind by a gradient does not matter, and that a later setAlpha() or colour change
// affects only later painting.
void GraphicsContext::applySource(const Color& c) {
    _drawn = true;
    cairo_util::setSourceColor(_cr, c, _stack.back().alpha);
}

void GraphicsContext::beginPath() {
    cairo_new_path(_cr);
}
void GraphicsContext::moveTo(Point p) {
    cairo_move_to(_cr, p.x, p.y);
}
void GraphicsContext::lineTo(Point p) {
    if (!cairo_has_current_point(_cr))
        cairo_move_to(_cr, p.x, p.y);
    else
        cairo_line_to(_cr, p.x, p.y);
}
void GraphicsContext::curveTo(Point c1, Point c2, Point p) {
    cairo_curve_to(_cr, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
}

// With y pointing down, growing angles turn clockwise, which is the direction of cairo_arc. An end
// angle behind the start is taken round the circle: clockwise from 0 to -π/2 sweeps three quarters
// of a turn.
void GraphicsContext::addArc(Point c, double r, double a0, double a1, bool clockwise) {
    if (clockwise)
        cairo_arc(_cr, c.x, c.y, r, a0, a1);
    else
        cairo_arc_negative(_cr, c.x, c.y, r, a0, a1);
}

// Lets Path work out the tangent geometry in a scratch path, then replays the resulting lines and
// arcs onto Cairo's current path.
void GraphicsContext::addArcToPoint(Point p1, Point p2, double radius) {
    Path p;
    double x = 0, y = 0;
    // Path needs the starting point to find the tangents. Without a current point it starts from
    // (0, 0), and a first lineTo() then only places the point.
    if (cairo_has_current_point(_cr)) cairo_get_current_point(_cr, &x, &y);
    p.moveTo({x, y});
    p.addArcToPoint(p1, p2, radius);
    // Skip the leading move so that the arc continues the current sub-path.
    for (size_t i = 1; i < p.elements().size(); ++i) {
        auto& e = p.elements()[i];
        if (e.kind == Path::Element::Kind::Line)
            lineTo(e.p);
        else if (e.kind == Path::Element::Kind::Arc)
            addArc(e.p, e.radius, e.start, e.end, e.clockwise);
    }
}

void GraphicsContext::closePath() {
    cairo_close_path(_cr);
}
void GraphicsContext::addRect(const Rect& r) {
    cairo_rectangle(_cr, r.x(), r.y(), r.width(), r.height());
}
void GraphicsContext::addRoundedRect(const Rect& r, double radius, unsigned corners) {
    cairo_util::roundedRect(_cr, r, radius, corners);
}
void GraphicsContext::addEllipse(const Rect& r) {
    addPath(Path::ellipse(r));
}

// Appends to the current path instead of starting a new one, so several shapes can be combined
// before one fill or clip.
void GraphicsContext::addPath(const Path& path) {
    for (auto& e : path.elements()) {
        switch (e.kind) {
        case Path::Element::Kind::Move:
            cairo_move_to(_cr, e.p.x, e.p.y);
            break;
        case Path::Element::Kind::Line:
            lineTo(e.p);
            break;
        case Path::Element::Kind::Curve:
            cairo_curve_to(_cr, e.c1.x, e.c1.y, e.c2.x, e.c2.y, e.p.x, e.p.y);
            break;
        case Path::Element::Kind::Arc:
            addArc(e.p, e.radius, e.start, e.end, e.clockwise);
            break;
        case Path::Element::Kind::Close:
            cairo_close_path(_cr);
            break;
        }
    }
}

void GraphicsContext::fillPath(bool evenOdd) {
    // The fill rule stays set in Cairo, so it is chosen afresh for each fill. For two nested
    // rectangles drawn in the same direction, a point in the inner one has winding number 2: it is
    // filled under the winding rule but left as a hole under even-odd.
    cairo_set_fill_rule(_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    applySource(fillColor());
    cairo_fill(_cr);
}

void GraphicsContext::strokePath() {
    applySource(strokeColor());
    cairo_stroke(_cr);
}

void GraphicsContext::fillAndStrokePath() {
    applySource(fillColor());
    // Keeps the path for the stroke, which goes on top and covers the inner half of its line width
    // over the fill.
    cairo_fill_preserve(_cr);
    applySource(strokeColor());
    cairo_stroke(_cr);
}

void GraphicsContext::fillRect(const Rect& r) {
    // Drops any path under construction, which would otherwise be painted along with the
    // rectangle. The other shape helpers start the same way.
    cairo_new_path(_cr);
    addRect(r);
    fillPath();
}

void GraphicsContext::strokeRect(const Rect& r) {
    cairo_new_path(_cr);
    addRect(r);
    strokePath();
}

void GraphicsContext::clearRect(const Rect& r) {
    _drawn = true;
    // Confines the CLEAR operator to this one fill; left in force, it would make later drawing
    // erase too.
    cairo_save(_cr);
    cairo_new_path(_cr);
    addRect(r);
    cairo_set_operator(_cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(_cr);
    cairo_restore(_cr);
}

void GraphicsContext::fillEllipse(const Rect& r) {
    cairo_new_path(_cr);
    addEllipse(r);
    fillPath();
}

void GraphicsContext::strokeEllipse(const Rect& r) {
    cairo_new_path(_cr);
    addEllipse(r);
    strokePath();
}

void GraphicsContext::clip(bool evenOdd) {
    cairo_set_fill_rule(_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(_cr);
}

void GraphicsContext::clipToRect(const Rect& r) {
    cairo_new_path(_cr);
    addRect(r);
    cairo_clip(_cr);
}

// Cairo has no clip with soft coverage, so the mask is only recorded here and applied later by
// popMasks(). The shared pointer keeps the image alive until then, which requires that it is
// already owned by one.
void GraphicsContext::clipToMask(const Rect& r, const Image& mask) {
    cairo_matrix_t m;
    cairo_get_matrix(_cr, &m);
    // The rectangle is in the user space of this moment, so the matrix is stored with it; later
    // transforms must not move the mask.
    _stack.back().masks.push_back(
        {mask.shared_from_this(), r, Transform::make(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0)});
    cairo_push_group(_cr);
}

// Takes the masks last first, matching the nesting of the groups: the inner result is painted into
// the next outer group, which then gets its own mask.
void GraphicsContext::popMasks(State& st) {
    while (!st.masks.empty()) {
        PendingMask pm = st.masks.back();
        st.masks.pop_back();
        cairo_pattern_t* content = cairo_pop_group(_cr);
        cairo_save(_cr);
        cairo_matrix_t m;
        cairo_matrix_init(&m, pm.ctm.a, pm.ctm.b, pm.ctm.c, pm.ctm.d, pm.ctm.tx, pm.ctm.ty);
        // Brings back the user space in which the mask rectangle was given.
        cairo_set_matrix(_cr, &m);
        cairo_set_source(_cr, content);
        cairo_pattern_t* maskPat = cairo_pattern_create_for_surface(pm.mask->pixels()->surface);
        cairo_matrix_t pmx;
        // A pattern matrix maps user space to mask pixels. For a rectangle at x = 10, 50 wide, and
        // a mask 100 pixels wide, x = 35 becomes (35 - 10) * 2 = 50, the middle of the mask. The
        // lower bound of 1e-6 avoids dividing by zero for an empty rectangle.
        cairo_matrix_init_scale(&pmx, pm.mask->pixelWidth() / std::max(pm.rect.width(), 1e-6),
                                pm.mask->pixelHeight() / std::max(pm.rect.height(), 1e-6));
        cairo_matrix_translate(&pmx, -pm.rect.x(), -pm.rect.y());
        cairo_pattern_set_matrix(maskPat, &pmx);
        cairo_pattern_set_filter(maskPat, CAIRO_FILTER_GOOD);
        // Outside the mask image the pattern is transparent, so nothing drawn beyond the rectangle
        // shows.
        cairo_mask(_cr, maskPat);
        cairo_pattern_destroy(maskPat);
        cairo_pattern_destroy(content);
        cairo_restore(_cr);
    }
}

Rect GraphicsContext::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(_cr, &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void GraphicsContext::drawLinearGradient(const Gradient& g, Point start, Point end, bool extendBefore,
                                         bool extendAfter) {
    _drawn = true;
    if (g.colors.empty()) return;
    cairo_pattern_t* pat = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    size_t n = g.colors.size();
    for (size_t i = 0; i < n; ++i) {
        // Colours without a location are spread by index: three colours give 0, 0.5 and 1. A
        // single colour is handled apart, as n - 1 would be zero.
        double loc = i < g.locations.size() ? g.locations[i] : (n == 1 ? 0.0 : double(i) / double(n - 1));
        const Color& c = g.colors[i];
        // The level's alpha goes into each stop, because cairo_paint() takes no alpha itself.
        cairo_pattern_add_color_stop_rgba(pat, loc, c.red(), c.green(), c.blue(), c.alpha() * alpha());
    }
    cairo_pattern_set_extend(pat, (extendBefore || extendAfter) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_source(_cr, pat);
    cairo_paint(_cr);
    cairo_pattern_destroy(pat);
}

void GraphicsContext::drawImage(const Image& image, Point at, double a) {
    _drawn = true;
    Size s = image.size();
    cairo_util::drawImage(_cr, image, {at.x, at.y, s.width, s.height}, a * alpha());
}

void GraphicsContext::drawImage(const Image& image, const Rect& r, double a) {
    _drawn = true;
    cairo_util::drawImage(_cr, image, r, a * alpha());
}

void GraphicsContext::drawTiledImage(const Image& image, const Rect& r) {
    _drawn = true;
    cairo_save(_cr);
    cairo_new_path(_cr);
    addRect(r);
    cairo_clip(_cr);
    // Cairo fixes a source to the user space in force when it is set, so moving the origin first
    // makes the tiling start at the rectangle's corner.
    cairo_translate(_cr, r.x(), r.y());
    cairo_util::setSourceColor(_cr, Color::pattern(std::const_pointer_cast<Image>(image.shared_from_this())));
    // The alpha is applied here and not in the source colour; doing both would count it twice.
    cairo_paint_with_alpha(_cr, alpha());
    cairo_restore(_cr);
}

Size GraphicsContext::drawText(const std::string& text, Point at, const Font& font) {
    if (text.empty()) return {};
    auto layout = text_internal::makeLayout(text, font, {});
    Size s = text_internal::layoutSize(layout.get(), 0);
    applySource(fillColor());
    cairo_move_to(_cr, at.x, at.y);
    pango_cairo_show_layout(_cr, layout.get());
    // Removes the point set by cairo_move_to(), so that a later lineTo() does not continue from
    // the text.
    cairo_new_path(_cr);
    return s;
}

namespace {
Size showLayout(cairo_t* cr, PangoLayout* layout, const Rect& r, int numberOfLines, TextAlignment alignment) {
    Size s = text_internal::layoutSize(layout, numberOfLines);
    cairo_save(cr);
    // Lines past the limit stay hidden even when they would fit the rectangle. Ink that rises
    // above the first line stays: some display faces put the accents of capitals (É, Ó) above
    // their ascent.
    double h = numberOfLines > 0 ? std::min(r.height(), s.height) : r.height();
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    // Ink above the layout's top has a negative y in Pango units: -3072 / 1024 means 3 points
    // above, so the clip starts 3 points higher and grows by as much.
    double above = std::max(0.0, -ink.y / double(PANGO_SCALE));
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x(), r.y() - above, r.width(), h + above);
    cairo_clip(cr);
    // A single clipped line has no layout width, so Pango does not align it: place it here.
    double dx = 0;
    if (pango_layout_get_width(layout) < 0) {
        // Text 80 wide in a rectangle 200 wide moves by 60 when centred and by 120 when
        // right-aligned. Text wider than the rectangle gives a negative offset and the clip cuts
        // what sticks out.
        if (alignment == TextAlignment::Center) dx = (r.width() - s.width) / 2;
        if (alignment == TextAlignment::Right) dx = r.width() - s.width;
    }
    cairo_move_to(cr, r.x() + dx, r.y());
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    // The path is not covered by cairo_restore(), so the text position is dropped separately.
    cairo_new_path(cr);
    return {std::min(s.width, r.width()), std::min(s.height, r.height())};
}
} // namespace

Size GraphicsContext::drawText(const std::string& text, const Rect& r, const Font& font, LineBreakMode mode,
                               TextAlignment alignment, int numberOfLines) {
    if (text.empty()) return {};
    auto layout =
        text_internal::makeLayout(text, font, {r.width(), mode, numberOfLines, alignment, r.height()});
    applySource(fillColor());
    return showLayout(_cr, layout.get(), r, numberOfLines, alignment);
}

Size GraphicsContext::drawText(const AttributedString& text, const Rect& r, const Font& baseFont,
                               LineBreakMode mode, TextAlignment alignment, int numberOfLines) {
    if (text.empty()) return {};
    auto layout = text_internal::makeLayout(text, baseFont, std::nullopt,
                                            {r.width(), mode, numberOfLines, alignment, r.height()});
    applySource(fillColor());
    return showLayout(_cr, layout.get(), r, numberOfLines, alignment);
}

// ---- ImageContext ----

ImageContext::ImageContext(Size size, bool opaque, double scale)
    : _size(size)
    , _scale(scale > 0 ? scale : 1) {
    // Rounds up so that a fractional size still fits: 10.2 points at scale 2 need 21 pixels. Cairo
    // gets at least one pixel each way.
    int w = std::max(1, static_cast<int>(std::ceil(size.width * _scale)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * _scale)));
    _target = Image::blank(w, h, _scale);
    cairo_t* cr = cairo_create(_target->pixels()->surface);
    if (opaque) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    // Comes after the black fill and before the wrapping, so that the GraphicsContext starts out
    // with one unit per point.
    cairo_scale(cr, _scale, _scale);
    _context = std::make_unique<GraphicsContext>(cr, _scale);
    cairo_destroy(cr); // the GraphicsContext holds its own reference
}

// Members go in reverse order of declaration, so _context closes its open groups before _target is
// released.
ImageContext::~ImageContext() = default;

// Later drawing does not change the returned picture. Drawing under a clipToMask() that is still
// open sits in a group and is missing from the copy until restore().
std::shared_ptr<Image> ImageContext::image() const {
    cairo_surface_flush(_target->pixels()->surface);
    int w = _target->pixelWidth(), h = _target->pixelHeight();
    auto copy = Image::blank(w, h, _scale);
    cairo_t* cr = cairo_create(copy->pixels()->surface);
    cairo_set_source_surface(cr, _target->pixels()->surface, 0, 0);
    // Replaces the destination instead of blending, so that colour and alpha are copied as they
    // are.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
}

} // namespace ui
