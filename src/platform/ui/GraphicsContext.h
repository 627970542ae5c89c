#pragma once
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Path.h"
#include "ui/Text.h"
#include "ui/Transform.h"

#include <memory>
#include <string>
#include <vector>

struct _cairo; // Cairo's context, kept out of this header

namespace ui {

class Image;

// Colours along a line; locations 0..1 (empty: evenly spaced).
struct Gradient {
    std::vector<Color> colors;
    std::vector<double> locations;
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

// A drawing surface in points with the platform's graphics-state model: fill and stroke
// colours, line width, alpha and clipping are saved and restored together.
class GraphicsContext {
public:
    // Wraps a Cairo context whose user space is in points; deviceScale is pixels per point.
    GraphicsContext(_cairo* cr, double deviceScale);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    _cairo* cairo() const { return _cr; }
    // True once anything has been painted through this context.
    bool hasDrawn() const { return _drawn; }
    double deviceScale() const { return _deviceScale; }

    void save();
    void restore();

    void translate(double x, double y);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concat(const Transform& t);

    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    const Color& fillColor() const;
    const Color& strokeColor() const;
    void setLineWidth(double w);
    double lineWidth() const;
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    // Multiplies every later drawing's alpha.
    void setAlpha(double a);
    double alpha() const;
    void setShouldAntialias(bool on);

    // Path building (the current path is not part of the saved state).
    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point c1, Point c2, Point p);
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addArcToPoint(Point p1, Point p2, double radius);
    void closePath();
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius, unsigned corners = RectCorner::AllCorners);
    void addEllipse(const Rect& r);
    void addPath(const Path& path);

    // Painting consumes the current path.
    void fillPath(bool evenOdd = false);
    void strokePath();
    void fillAndStrokePath();
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void clearRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);

    // Clipping intersects with the current clip.
    void clip(bool evenOdd = false);
    void clipToRect(const Rect& r);
    // Coverage from the image's alpha stretched over the rectangle; in force until the
    // matching restore() (call save() before).
    void clipToMask(const Rect& r, const Image& mask);
    Rect clipBoundingBox() const;

    // Fills the current clip with a linear gradient from start to end.
    void drawLinearGradient(const Gradient& g, Point start, Point end, bool extendBefore = false,
                            bool extendAfter = false);

    // Natural size at the point.
    void drawImage(const Image& image, Point at, double alpha = 1.0);
    // Stretched into the rectangle (caps kept).
    void drawImage(const Image& image, const Rect& r, double alpha = 1.0);
    // Repeated from the rectangle's origin.
    void drawTiledImage(const Image& image, const Rect& r);

    // Text in the fill colour. Returns the size of the drawn text.
    Size drawText(const std::string& text, Point at, const Font& font);
    Size drawText(const std::string& text, const Rect& r, const Font& font,
                  LineBreakMode mode = LineBreakMode::WordWrap, TextAlignment alignment = TextAlignment::Left,
                  int numberOfLines = 0);
    Size drawText(const AttributedString& text, const Rect& r, const Font& baseFont,
                  LineBreakMode mode = LineBreakMode::WordWrap, TextAlignment alignment = TextAlignment::Left,
                  int numberOfLines = 0);

private:
    struct PendingMask {
        std::shared_ptr<const Image> mask;
        Rect rect;
        Transform ctm;
    };
    struct State {
        Color fill = Color::blackColor();
        Color stroke = Color::blackColor();
        double alpha = 1.0;
        // Drawing after clipToMask goes into a group that restore() paints through the mask.
        std::vector<PendingMask> masks;
    };
    void applySource(const Color& c);
    void popMasks(State& st);
    _cairo* _cr;
    double _deviceScale;
    std::vector<State> _stack;
    bool _drawn = false;
};

// An offscreen bitmap to draw into, like the platform's image context.
class ImageContext {
public:
    ImageContext(Size size, bool opaque, double scale);
    ~ImageContext();
    GraphicsContext& context() { return *_context; }
    Size size() const { return _size; }
    // A copy of what has been drawn so far.
    std::shared_ptr<Image> image() const;

private:
    Size _size;
    double _scale;
    std::shared_ptr<Image> _target;
    std::unique_ptr<GraphicsContext> _context;
};

} // namespace ui
