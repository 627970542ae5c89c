#pragma once
#include "ui/Animation.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Object.h"
#include "ui/Path.h"
#include "ui/Transform.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class Timer;
}

namespace ui {

class GraphicsContext;
class Image;
class View;
struct LayerBacking;

// How content (an image, a drawing) sits in its bounds; the platform's numbering.
enum class ContentMode : int {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};
// Where content of the given natural size goes inside bounds.
Rect contentRect(ContentMode mode, const Rect& bounds, Size contentSize);

// The values a layer shows: the model values with running animations applied.
struct LayerState {
    Rect bounds;
    Point position;
    Point anchorPoint{0.5, 0.5};
    Transform transform;
    double opacity = 1.0;
    Color backgroundColor;
    double cornerRadius = 0;
    double zPosition = 0;
    // Maps a point of this layer's bounds space to its superlayer's.
    Transform toSuperlayer() const;
    Rect frame() const;
    // The box the bounds take around the position without the transform: what a frame set on
    // the layer places, whatever its transform.
    Rect untransformedFrame() const;
};

// A rectangle of content in a tree: background, border, corner radius, shadow, image
// contents, custom drawing, a mask and sublayers. Every view has one; stand-alone layers can
// be added to any layer. Changes to a stand-alone layer in a tree animate implicitly (0.25 s)
// unless a Transaction turns actions off.
class Layer : public Object {
    UI_OBJECT(Layer, Object)

public:
    static std::shared_ptr<Layer> create();
    Layer();
    ~Layer() override;

    // Geometry (model values).
    Rect bounds() const { return _model.bounds; }
    void setBounds(const Rect& b);
    Point position() const { return _model.position; }
    void setPosition(Point p);
    Point anchorPoint() const { return _model.anchorPoint; }
    void setAnchorPoint(Point p);
    Rect frame() const { return _model.frame(); }
    void setFrame(const Rect& f);
    Transform transform() const { return _model.transform; }
    void setTransform(const Transform& t);
    double zPosition() const { return _model.zPosition; }
    void setZPosition(double z);

    // Appearance.
    double opacity() const { return _model.opacity; }
    void setOpacity(double o);
    bool isHidden() const { return _hidden; }
    void setHidden(bool h);
    Color backgroundColor() const { return _model.backgroundColor; }
    void setBackgroundColor(const Color& c);
    bool masksToBounds() const { return _masksToBounds; }
    void setMasksToBounds(bool m);
    double cornerRadius() const { return _model.cornerRadius; }
    void setCornerRadius(double r);
    double borderWidth() const { return _borderWidth; }
    void setBorderWidth(double w);
    Color borderColor() const { return _borderColor; }
    void setBorderColor(const Color& c);
    Color shadowColor() const { return _shadowColor; }
    void setShadowColor(const Color& c);
    double shadowOpacity() const { return _shadowOpacity; }
    void setShadowOpacity(double o);
    Size shadowOffset() const { return _shadowOffset; }
    void setShadowOffset(Size s);
    double shadowRadius() const { return _shadowRadius; }
    void setShadowRadius(double r);
    const std::optional<Path>& shadowPath() const { return _shadowPath; }
    void setShadowPath(std::optional<Path> p);
    const std::shared_ptr<Image>& contents() const { return _contents; }
    void setContents(std::shared_ptr<Image> image);
    ContentMode contentsGravity() const { return _contentsGravity; }
    void setContentsGravity(ContentMode m);
    double contentsScale() const { return _contentsScale; }
    void setContentsScale(double s) { _contentsScale = s; }
    const std::string& name() const { return _name; }
    void setName(std::string n) { _name = std::move(n); }
    bool needsDisplayOnBoundsChange() const { return _needsDisplayOnBoundsChange; }
    void setNeedsDisplayOnBoundsChange(bool b) { _needsDisplayOnBoundsChange = b; }
    // A layer whose alpha (its rendered content) masks this one.
    const std::shared_ptr<Layer>& mask() const { return _mask; }
    void setMask(std::shared_ptr<Layer> m);

    // Tree.
    Layer* superlayer() const { return _superlayer; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return _sublayers; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayerAtIndex(std::shared_ptr<Layer> layer, size_t index);
    void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
    void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
    void removeFromSuperlayer();
    // The view this layer backs (null for stand-alone layers).
    View* view() const { return _view; }

    // Drawing: drawInContext runs when the layer is displayed after setNeedsDisplay.
    void setNeedsDisplay();
    bool needsDisplay() const { return _needsDisplay; }
    virtual void drawInContext(GraphicsContext& context);
    using DrawCallback = std::function<void(Layer&, GraphicsContext&)>;
    void setDrawCallback(DrawCallback cb);

    // Layout of sublayers.
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSublayers();
    void setLayoutCallback(std::function<void(Layer&)> cb) { _layoutCallback = std::move(cb); }

    // Explicit animations (copied when added; an empty key never replaces).
    void addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key);
    std::shared_ptr<Animation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    bool hasAnimations() const { return !_animations.empty(); }
    // True while an animation of this layer changes what it shows (one that ended but stays
    // filled forwards does not count).
    bool hasActiveAnimations(double now) const;
    // Grows whenever a layer anywhere changes in a way that shows (hosts redraw when it moved).
    static uint64_t displayGeneration();
    // True while an animation that blocks touches runs on this layer.
    bool isAnimatingWithoutInteraction() const;
    // The running transition and its progress (rendering).
    std::shared_ptr<TransitionAnimation> activeTransition(double now, double* progress) const;

    // What the layer shows now: model values with running animations applied.
    LayerState presentation() const;
    // At or below this opacity (as it shows now) a layer is not drawn, nor anything in it.
    static constexpr double kInvisibleOpacity = 0.001;
    // Whether the layer is drawn now: not hidden, and not faded out as it shows at this moment
    // (a layer fading in or out is drawn).
    bool isDrawnNow() const;
    const LayerState& model() const { return _model; }
    // A value by animation key path ("position.y"); none for unknown paths.
    static std::optional<Variant> stateValue(const LayerState& s, const std::string& keyPath);
    static bool setStateValue(LayerState& s, const std::string& keyPath, const Variant& v);

    // Point conversion between layers of one tree (model geometry).
    Point convertPointToLayer(Point p, const Layer* other) const;
    Point convertPointFromLayer(Point p, const Layer* other) const;
    // Transform from this layer's bounds space to the root of its tree.
    Transform transformToRoot() const;

    // Renderer support.
    LayerBacking* backing() const { return _backing.get(); }
    LayerBacking& ensureBacking();
    bool drawsContent() const { return _drawsContent; }
    void setDrawsContent(bool d) { _drawsContent = d; }
    void clearNeedsDisplay() { _needsDisplay = false; }

protected:
    // Records a change for animation (view animation blocks, implicit animations).
    void willChange(const char* key, const Variant& from, const Variant& to);

private:
    friend class View;
    struct Running {
        std::string key;
        std::shared_ptr<Animation> animation;
        std::shared_ptr<core::Timer> endTimer;
        uint64_t id;
        bool ended = false;
    };
    void animationEnded(uint64_t id);
    void detachFromSuperlayer();
    void boundsSizeChanged(Size oldSize);

    LayerState _model;
    bool _hidden = false;
    bool _masksToBounds = false;
    double _borderWidth = 0;
    Color _borderColor = Color::blackColor();
    Color _shadowColor = Color::blackColor();
    double _shadowOpacity = 0;
    Size _shadowOffset{0, -3};
    double _shadowRadius = 3;
    std::optional<Path> _shadowPath;
    std::shared_ptr<Image> _contents;
    ContentMode _contentsGravity = ContentMode::ScaleToFill;
    double _contentsScale = 1;
    std::string _name;
    bool _needsDisplayOnBoundsChange = false;
    std::shared_ptr<Layer> _mask;

    Layer* _superlayer = nullptr;
    std::vector<std::shared_ptr<Layer>> _sublayers;
    View* _view = nullptr;

    bool _needsDisplay = true;
    bool _needsLayout = false;
    bool _drawsContent = true;
    DrawCallback _drawCallback;
    std::function<void(Layer&)> _layoutCallback;
    std::unique_ptr<LayerBacking, void (*)(LayerBacking*)> _backing;

    std::vector<Running> _animations;
    uint64_t _nextAnimationId = 1;
};

} // namespace ui
