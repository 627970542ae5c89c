/*
 * Draws layer trees with Cairo, either into new images or into pixels kept from frame to frame.
 * The render functions meet in drawTree, which reads a layer's presentation values and hands them
 * to drawContent; that paints shadow, background, contents, the layer's own drawing, sublayers and
 * border, in that order, and calls drawTree again for the sublayers. A layer's own drawing is
 * cached in its LayerBacking, and updateBacking redraws it when the pixel size, the scale or the
 * needs-display flag demands it. Both renderScreen and ScreenCanvas go through drawScreen, which
 * lays out each window before drawing it.
 */
#include "ui/Renderer.h"

#include "core/Clock.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/Window.h"
#include "ui/internal/Cairo.h"
#include "ui/internal/ViewAnimation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

// The cached pixels of one layer's own drawing, with the pixel size and scale they were made for.
// It owns the Cairo surface and releases it in the destructor.
struct LayerBacking {
    cairo_surface_t* surface = nullptr;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double scale = 0;
    ~LayerBacking() {
        if (surface) cairo_surface_destroy(surface);
    }
    // Frees the pixels but leaves scale as it was: updateBacking treats a null surface as stale
    // whatever the scale says.
    void drop() {
        if (surface) cairo_surface_destroy(surface);
        surface = nullptr;
        pixelWidth = pixelHeight = 0;
    }
};

// LayerBacking is defined in this source file, so code that knows just its name creates and
// deletes one through this pair of functions.
LayerBacking* createLayerBacking() {
    return new LayerBacking();
}
void destroyLayerBacking(LayerBacking* b) {
    delete b;
}

namespace {

// Maps a point to x' = a*x + c*y + tx and y' = b*x + d*y + ty, and does so before the transform
// already in the context, so nested layers compose from the inside out.
void applyTransform(cairo_t* cr, const Transform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr, &m);
}

// Brings the layer's drawing up to date and returns its surface (null when it draws nothing).
cairo_surface_t* updateBacking(Layer& layer, const Rect& b, double scale) {
    if (!layer.drawsContent()) return nullptr;
    // Partial pixels round up, so 33.25 points at scale 2 (66.5) take 67 pixels. The small
    // subtraction keeps floating-point noise from adding a pixel: 20.0000000001 stays 20.
    int pw = static_cast<int>(std::ceil(b.width() * scale - 1e-6));
    int ph = static_cast<int>(std::ceil(b.height() * scale - 1e-6));
    if (pw <= 0 || ph <= 0) return nullptr;
    LayerBacking& bk = layer.ensureBacking();
    bool stale = !bk.surface || bk.pixelWidth != pw || bk.pixelHeight != ph || bk.scale != scale ||
                 layer.needsDisplay();
    if (stale) {
        // The surface is reused when its pixel size still fits, even if the scale differs. Its old
        // pixels must then be wiped with the CLEAR operator, since painting transparency over them
        // would leave them visible.
        if (!bk.surface || bk.pixelWidth != pw || bk.pixelHeight != ph) {
            bk.drop();
            bk.surface = cairo_util::createSurface(pw, ph);
            bk.pixelWidth = pw;
            bk.pixelHeight = ph;
        } else {
            cairo_t* clear = cairo_create(bk.surface);
            cairo_set_operator(clear, CAIRO_OPERATOR_CLEAR);
            cairo_paint(clear);
            cairo_destroy(clear);
        }
        bk.scale = scale;
        cairo_t* c = cairo_create(bk.surface);
        // The drawing code works in points in the layer's bounds space; the shift puts the bounds'
        // origin on the surface's first pixel, also when that origin is not zero.
        cairo_scale(c, scale, scale);
        cairo_translate(c, -b.x(), -b.y());
        {
            GraphicsContext g(c, scale);
            // Drawing never animates.
            ViewAnimationContext::pushSuppressed();
            layer.drawInContext(g);
            ViewAnimationContext::pop();
        }
        cairo_destroy(c);
        cairo_surface_flush(bk.surface);
        layer.clearNeedsDisplay();
        // Asked a second time because running the drawing code can change the answer. If the layer
        // now reports no content, the pixels are freed and callers treat it like a layer without a
        // drawing.
        if (!layer.drawsContent()) {
            bk.drop();
            return nullptr;
        }
    }
    return bk.surface;
}

// Undoes the scale for the paint, so that one surface pixel covers 1/scale points and lands on one
// device pixel when the context has the same scale and no further transform.
void paintSurface(cairo_t* cr, cairo_surface_t* s, const Rect& b, double scale, double alpha = 1.0) {
    cairo_save(cr);
    cairo_translate(cr, b.x(), b.y());
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_surface(cr, s, 0, 0);
    if (alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// Blurs an alpha mask in place with three rounds of horizontal and vertical averaging, which comes
// close to a Gaussian blur. A running sum makes the cost per pixel independent of the radius.
void boxBlurA8(unsigned char* data, int w, int h, int stride, int radius) {
    if (radius <= 0) return;
    std::vector<unsigned char> tmp(static_cast<size_t>(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            unsigned char* row = data + y * stride;
            int sum = 0, count = 0;
            // Starting at -radius fills the window before the first pixel is written. The count
            // holds just the samples inside the row, so edges are not darkened by imaginary zeros:
            // with w = 5 and radius 2, x = 0 averages 3 samples, x = 2 averages 5 and x = 3
            // averages 4.
            for (int x = -radius; x < w + radius; ++x) {
                int add = x + radius, sub = x - radius - 1;
                if (add < w && add >= 0) sum += row[add], ++count;
                if (sub >= 0 && sub < w) sum -= row[sub], --count;
                if (x >= 0 && x < w) tmp[x] = static_cast<unsigned char>(count ? sum / count : 0);
            }
            std::copy(tmp.begin(), tmp.begin() + w, row);
        }
        // The same sliding window down each column. It must go through tmp, because values written
        // straight back would be subtracted later in place of the ones that were added.
        for (int x = 0; x < w; ++x) {
            int sum = 0, count = 0;
            for (int y = -radius; y < h + radius; ++y) {
                int add = y + radius, sub = y - radius - 1;
                if (add < h && add >= 0) sum += data[add * stride + x], ++count;
                if (sub >= 0 && sub < h) sum -= data[sub * stride + x], --count;
                if (y >= 0 && y < h) tmp[y] = static_cast<unsigned char>(count ? sum / count : 0);
            }
            for (int y = 0; y < h; ++y)
                data[y * stride + x] = tmp[y];
        }
    }
}

// Builds an alpha mask of the layer's shape, blurs it and paints the shadow colour through it,
// moved by the shadow offset. A shadow path replaces the shape; otherwise background, contents and
// the layer's own drawing form it. Sublayers do not contribute.
void drawShadow(cairo_t* cr, Layer& layer, const LayerState& s, double scale, cairo_surface_t* backing) {
    Color c = layer.shadowColor();
    double opacity = layer.shadowOpacity() * c.alpha();
    if (opacity <= 0) return;
    const Rect& b = s.bounds;
    bool hasShape = layer.shadowPath() || !s.backgroundColor.isClear() || layer.contents() || backing;
    if (!hasShape) return;
    double r = layer.shadowRadius();
    // The margin leaves room for the blur to spread. With a shadow radius of 4 at scale 2, the
    // blur radius below is 4 pixels, so three rounds reach 12 pixels or 6 points, within the 9
    // points added here on each side.
    Rect area = b.insetBy(-2 * r - 1, -2 * r - 1);
    if (layer.shadowPath()) area = layer.shadowPath()->bounds().insetBy(-2 * r - 1, -2 * r - 1);
    int w = static_cast<int>(std::ceil(area.width() * scale)),
        h = static_cast<int>(std::ceil(area.height() * scale));
    // A mask above 8192 pixels on either side is not made, and the layer is then drawn without its
    // shadow.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    cairo_scale(m, scale, scale);
    cairo_translate(m, -area.x(), -area.y());
    // Full alpha here means that a half-transparent background still casts the shadow of a solid
    // shape; the shadow's own strength is applied when the mask is painted.
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    if (layer.shadowPath()) {
        GraphicsContext g(m, scale);
        g.addPath(*layer.shadowPath());
        cairo_fill(m);
    } else {
        if (!s.backgroundColor.isClear()) {
            cairo_util::roundedRect(m, b, s.cornerRadius);
            cairo_fill(m);
        }
        if (layer.contents()) {
            const Image& img = *layer.contents();
            cairo_util::drawImage(m, img, contentRect(layer.contentsGravity(), b, img.size()));
        }
        if (backing) paintSurface(m, backing, b, scale);
    }
    cairo_destroy(m);
    // Cairo requires the flush before its pixels are touched directly, and the mark_dirty
    // afterwards before it uses the surface again.
    cairo_surface_flush(mask);
    boxBlurA8(cairo_image_surface_get_data(mask), w, h, cairo_image_surface_get_stride(mask),
              static_cast<int>(std::lround(r * scale / 2)));
    cairo_surface_mark_dirty(mask);
    cairo_save(cr);
    cairo_translate(cr, area.x() + layer.shadowOffset().width, area.y() + layer.shadowOffset().height);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), opacity);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

void drawTree(cairo_t* cr, Layer& layer, double scale, double now, bool ownGeometry);

void drawContent(cairo_t* cr, Layer& layer, const LayerState& s, double scale, double now) {
    const Rect& b = s.bounds;
    // Must come before the shadow, which takes the alpha of this surface as part of its shape.
    cairo_surface_t* backing = updateBacking(layer, b, scale);
    if (layer.shadowOpacity() > 0) drawShadow(cr, layer, s, scale, backing);
    if (!s.backgroundColor.isClear()) {
        cairo_new_path(cr);
        cairo_util::roundedRect(cr, b, s.cornerRadius);
        if (s.backgroundColor.patternImage()) {
            cairo_save(cr);
            cairo_translate(cr, b.x(), b.y());
            cairo_util::setSourceColor(cr, s.backgroundColor);
            cairo_restore(cr);
        } else {
            cairo_util::setSourceColor(cr, s.backgroundColor);
        }
        cairo_fill(cr);
    }
    // The clip starts after the shadow and background and ends before the border, so masksToBounds
    // cuts contents, own drawing and sublayers but leaves a shadow outside the bounds visible.
    cairo_save(cr);
    if (layer.masksToBounds()) {
        cairo_new_path(cr);
        cairo_util::roundedRect(cr, b, s.cornerRadius);
        cairo_clip(cr);
    }
    if (layer.contents()) {
        const Image& img = *layer.contents();
        cairo_util::drawImage(cr, img, contentRect(layer.contentsGravity(), b, img.size()));
    }
    if (backing) paintSurface(cr, backing, b, scale);
    // Sublayers in z order (stable for equal z).
    std::vector<std::shared_ptr<Layer>> subs = layer.sublayers();
    // Sorts a copy, so the layer's own list keeps its order. The key is the model's zPosition, not
    // the presentation value that other properties are drawn with.
    std::stable_sort(subs.begin(), subs.end(),
                     [](auto& x, auto& y) { return x->model().zPosition < y->model().zPosition; });
    for (auto& sub : subs)
        drawTree(cr, *sub, scale, now, true);
    cairo_restore(cr);
    // The border lies inside the bounds: a layer without an area shows none.
    if (layer.borderWidth() > 0 && !layer.borderColor().isClear() && !b.isEmpty()) {
        // A stroke is centred on its path, so the path moves in by half the width. A border of 4
        // with corner radius 10 runs 2 inside the bounds with radius 8 and covers exactly the
        // outer 4 points.
        double bw = layer.borderWidth();
        cairo_new_path(cr);
        cairo_util::roundedRect(cr, b.insetBy(bw / 2, bw / 2), std::max(0.0, s.cornerRadius - bw / 2));
        cairo_util::setSourceColor(cr, layer.borderColor());
        cairo_set_line_width(cr, bw);
        cairo_stroke(cr);
    }
}

// Paints one moment of a transition, with p running from the old look (the snapshot) to the new
// one (content). The layer's opacity multiplies both sides; a missing snapshot leaves the old side
// empty.
void paintTransition(cairo_t* cr, const TransitionAnimation& t, double p, cairo_pattern_t* content,
                     const Rect& b, double opacity) {
    auto paintScaled = [&](bool snapshot, double sx, double sy, double alpha) {
        // At p = 0.5 a flip has a scale of 0, which Cairo rejects as a matrix that cannot be
        // inverted and which would put the context into an error state. Nothing is painted for
        // that moment.
        if (sx <= 0 || sy <= 0 || alpha <= 0) return;
        cairo_save(cr);
        cairo_translate(cr, b.midX(), b.midY());
        cairo_scale(cr, sx, sy);
        cairo_translate(cr, -b.midX(), -b.midY());
        if (snapshot) {
            if (t.snapshot) cairo_util::drawImage(cr, *t.snapshot, b, alpha);
        } else {
            cairo_set_source(cr, content);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_restore(cr);
    };
    switch (t.type) {
    case TransitionAnimation::Type::CrossDissolve:
        paintScaled(true, 1, 1, (1 - p) * opacity);
        paintScaled(false, 1, 1, p * opacity);
        break;
    case TransitionAnimation::Type::FlipFromBottom:
    case TransitionAnimation::Type::FlipFromTop:
        // Seen edge-on half way: the old face folds away, the new one unfolds.
        if (p < 0.5)
            paintScaled(true, 1, 1 - 2 * p, opacity);
        else
            paintScaled(false, 1, 2 * p - 1, opacity);
        break;
    case TransitionAnimation::Type::FlipFromLeft:
    case TransitionAnimation::Type::FlipFromRight:
        if (p < 0.5)
            paintScaled(true, 1 - 2 * p, 1, opacity);
        else
            paintScaled(false, 2 * p - 1, 1, opacity);
        break;
    case TransitionAnimation::Type::None:
        paintScaled(false, 1, 1, opacity);
        break;
    }
}

// Draws a layer and what lies below it. ownGeometry is false for the root of a render, whose
// position and transform are ignored, and true for sublayers and masks, which sit in their
// parent's space.
void drawTree(cairo_t* cr, Layer& layer, double scale, double now, bool ownGeometry) {
    if (layer.isHidden()) return;
    LayerState s = layer.presentation();
    if (s.opacity <= Layer::kInvisibleOpacity) return;
    cairo_save(cr);
    if (ownGeometry) applyTransform(cr, s.toSuperlayer());
    double progress = 0;
    auto transition = layer.activeTransition(now, &progress);
    // Opacity, mask and transition act on the finished picture of the whole subtree. Fading the
    // parts one by one would let overlapping sublayers show through each other.
    bool group = s.opacity < 1 || layer.mask() || transition;
    if (group) cairo_push_group(cr);
    drawContent(cr, layer, s, scale, now);
    if (group) {
        cairo_pattern_t* content = cairo_pop_group(cr);
        // The mask layer's alpha decides how much of the content stays, so a hidden mask layer
        // yields an empty mask and nothing of the content remains. The masked result takes the
        // place of content and still gets the opacity below.
        if (layer.mask()) {
            cairo_push_group(cr);
            drawTree(cr, *layer.mask(), scale, now, true);
            cairo_pattern_t* mask = cairo_pop_group(cr);
            cairo_push_group(cr);
            cairo_set_source(cr, content);
            cairo_mask(cr, mask);
            cairo_pattern_destroy(mask);
            cairo_pattern_destroy(content);
            content = cairo_pop_group(cr);
        }
        if (transition) {
            paintTransition(cr, *transition, progress, content, s.bounds, s.opacity);
        } else {
            cairo_set_source(cr, content);
            cairo_paint_with_alpha(cr, s.opacity);
        }
        cairo_pattern_destroy(content);
    }
    cairo_restore(cr);
}

void invalidate(Layer& layer) {
    layer.setNeedsDisplay();
    for (auto& s : layer.sublayers())
        invalidate(*s);
}

} // namespace

void Renderer::renderLayerInContext(const Layer& layer, GraphicsContext& context) {
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    // The const_cast is needed because drawing refreshes the layers' cached surfaces. The time is
    // read once, so transitions throughout the tree are drawn for the same moment.
    drawTree(cr, const_cast<Layer&>(layer), context.deviceScale(), core::now(), false);
    cairo_restore(cr);
}

std::shared_ptr<Image> Renderer::renderLayer(const Layer& layer, double scale) {
    Rect b = layer.presentation().bounds;
    ImageContext ctx(b.size, false, scale);
    // Moves the bounds' origin to the image's corner: with bounds starting at y = 100, content at
    // y = 100 lands in the top row.
    ctx.context().translate(-b.x(), -b.y());
    renderLayerInContext(layer, ctx.context());
    return ctx.image();
}

std::shared_ptr<Image> Renderer::renderView(const View& view, double scale, bool layout) {
    if (layout) const_cast<View&>(view).layoutIfNeeded();
    return renderLayer(*view.layer(), scale);
}

namespace {

// The screen's windows over black, in a context whose user space is the screen's points: back
// to front in the order in which Window::windowAt gives touches to them from the front.
void drawScreen(GraphicsContext& g, const Rect& screen) {
    g.setFillColor(Color::blackColor());
    g.fillRect(screen);
    for (auto& w : Window::visibleWindows()) {
        w->layoutIfNeeded();
        g.save();
        Rect f = w->frame();
        // The frame's origin is applied here because renderLayerInContext leaves out the root
        // layer's own geometry.
        g.translate(f.x(), f.y());
        Renderer::renderLayerInContext(*w->layer(), g);
        g.restore();
    }
}

} // namespace

std::shared_ptr<Image> Renderer::renderScreen(double scale) {
    Rect screen = Screen::bounds();
    ImageContext ctx(screen.size, true, scale);
    drawScreen(ctx.context(), screen);
    return ctx.image();
}

// ---- the kept screen ----

struct ScreenCanvas::Surface {
    cairo_surface_t* surface = nullptr;
    double scale = 0;
    ~Surface() {
        if (surface) cairo_surface_destroy(surface);
    }
};

// Defined here, where Surface is a complete type, as the unique_ptr needs that to delete it.
ScreenCanvas::ScreenCanvas() = default;
ScreenCanvas::~ScreenCanvas() = default;

void ScreenCanvas::render(double scale) {
    if (scale <= 0) scale = 1;
    Rect screen = Screen::bounds();
    // The size an ImageContext of the screen has, so that both draw the same pixels.
    int w = std::max(1, static_cast<int>(std::ceil(screen.width() * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(screen.height() * scale)));
    // Replacing the Surface frees the old pixels, so a pointer taken from data() earlier must not
    // be used after a render with a new size or scale.
    if (!_surface || _surface->scale != scale || pixelWidth() != w || pixelHeight() != h) {
        _surface = std::make_unique<Surface>();
        _surface->surface = cairo_util::createSurface(w, h);
        _surface->scale = scale;
        ++_allocations;
    }
    cairo_t* cr = cairo_create(_surface->surface);
    // The screen's black covers what the last frame left, unless its last column or row covers
    // only part of a pixel (a scale that is no whole number): then black goes everywhere first.
    if (screen.width() * scale != w || screen.height() * scale != h) {
        // For example, 375 points at scale 1.5 make 562.5, so w is 563 and the last column would
        // keep part of the previous frame. The operator must return to OVER, since the windows are
        // drawn with this same context.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_scale(cr, scale, scale);
    {
        GraphicsContext g(cr, scale);
        drawScreen(g, screen);
    }
    cairo_destroy(cr);
    // Completes pending drawing so that data() can be read directly.
    cairo_surface_flush(_surface->surface);
}

// Null before the first render; stride and pixel sizes are 0 until then.
const uint8_t* ScreenCanvas::data() const {
    return _surface ? cairo_image_surface_get_data(_surface->surface) : nullptr;
}

int ScreenCanvas::stride() const {
    return _surface ? cairo_image_surface_get_stride(_surface->surface) : 0;
}

int ScreenCanvas::pixelWidth() const {
    return _surface ? cairo_image_surface_get_width(_surface->surface) : 0;
}

int ScreenCanvas::pixelHeight() const {
    return _surface ? cairo_image_surface_get_height(_surface->surface) : 0;
}

// False when there is no image or when writing it fails.
bool Renderer::writeScreenPNG(double scale, const std::string& path) {
    auto img = renderScreen(scale);
    return img && img->writePNG(path);
}

bool Renderer::writePNG(const View& view, double scale, const std::string& path) {
    auto img = renderView(view, scale);
    return img && img->writePNG(path);
}

void Renderer::invalidateTree(const Layer& layer) {
    invalidate(const_cast<Layer&>(layer));
}

} // namespace ui
