/*
 * Keeps a value, its range and the optional looks of the thumb and both track parts. Layout goes
 * through two virtual hooks, used for drawing as well as for touches, so a subclass that moves the
 * track also moves the place where the thumb can be grabbed. The three tracking overrides form one
 * sequence that shares _grabOffset.
 */
#pragma once
#include "ui/Control.h"
#include "ui/Image.h"

#include <map>

namespace ui {

// A value between a minimum and a maximum chosen by dragging the thumb. Sends ValueChanged
// while dragging (continuous) or at the end; subclasses may move the track and thumb.
class Slider : public Control {
    UI_OBJECT(Slider, Control)

public:
    static std::shared_ptr<Slider> create(const Rect& frame = {});
    Slider();

    float value() const { return _value; }
    void setValue(float v) { setValue(v, false); }
    void setValue(float v, bool animated);
    float minimumValue() const { return _min; }
    void setMinimumValue(float v);
    float maximumValue() const { return _max; }
    void setMaximumValue(float v);
    bool isContinuous() const { return _continuous; }
    // Read when touch events arrive, so a change needs no redraw and applies to a drag already
    // under way.
    void setContinuous(bool c) { _continuous = c; }

    void setThumbImage(const std::shared_ptr<Image>& image, unsigned state);
    // Null when neither this state nor Normal has an image; the slider then draws its own thumb.
    std::shared_ptr<Image> thumbImageForState(unsigned state) const;
    void setMinimumTrackImage(const std::shared_ptr<Image>& image, unsigned state);
    std::shared_ptr<Image> minimumTrackImageForState(unsigned state) const;
    void setMaximumTrackImage(const std::shared_ptr<Image>& image, unsigned state);
    std::shared_ptr<Image> maximumTrackImageForState(unsigned state) const;
    std::optional<Color> minimumTrackTintColor() const { return _minTint; }
    void setMinimumTrackTintColor(const std::optional<Color>& c);
    std::optional<Color> maximumTrackTintColor() const { return _maxTint; }
    void setMaximumTrackTintColor(const std::optional<Color>& c);

    // Geometry hooks.
    virtual Rect trackRectForBounds(const Rect& bounds) const;
    // Receives the track already computed, so an override of trackRectForBounds carries over to
    // the thumb.
    virtual Rect thumbRectForBounds(const Rect& bounds, const Rect& trackRect, float value) const;

    bool beginTrackingWithTouch(const Touch& touch, const Event& event) override;
    bool continueTrackingWithTouch(const Touch& touch, const Event& event) override;
    void endTrackingWithTouch(const Touch* touch, const Event* event) override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;
    void describe(ViewDescription& d) const override;

private:
    Size thumbSize() const;
    float valueForX(double x) const;
    // Static and given the map, so the three image maps share one fallback rule.
    static std::shared_ptr<Image> lookup(const std::map<unsigned, std::shared_ptr<Image>>& m, unsigned state);
    // The value is clamped again whenever a bound changes. describe compares the bounds with these
    // defaults to leave out an ordinary range, so keep both in step.
    float _value = 0, _min = 0, _max = 1;
    bool _continuous = true;
    std::map<unsigned, std::shared_ptr<Image>> _thumbs, _minTracks, _maxTracks;
    // Without a value the minimum side takes the control's tint colour and the maximum side a
    // fixed grey.
    std::optional<Color> _minTint, _maxTint;
    // Set by a successful beginTrackingWithTouch and meaningful only until that drag ends.
    double _grabOffset = 0;
};

} // namespace ui
