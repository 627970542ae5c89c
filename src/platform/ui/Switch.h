/*
 * Stores an on/off state and two optional colours in a control that does not let its size be
 * changed. setFrame and sizeThatFits both answer with kSize, so layout and drawing agree on the
 * dimensions.
 */
#pragma once
#include "ui/Control.h"

namespace ui {

// An on/off switch of the platform's fixed size (51 x 31); a tap flips it and sends
// ValueChanged.
class Switch : public Control {
    UI_OBJECT(Switch, Control)

public:
    static constexpr Size kSize{51, 31};
    static std::shared_ptr<Switch> create(const Rect& frame = {});
    Switch();

    bool isOn() const { return _on; }
    // Forwards to the two-argument form, so both share its check for an unchanged state.
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);
    std::optional<Color> onTintColor() const { return _onTint; }
    void setOnTintColor(const std::optional<Color>& c);
    std::optional<Color> thumbTintColor() const { return _thumbTint; }
    void setThumbTintColor(const std::optional<Color>& c);

    void setFrame(const Rect& frame) override;
    Size sizeThatFits(Size size) const override {
        (void)size;
        return kSize;
    }
    void endTrackingWithTouch(const Touch* touch, const Event* event) override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void describe(ViewDescription& d) const override;

private:
    bool _on = false;
    // Without a value drawRect uses a green track when on, and likewise a white thumb.
    std::optional<Color> _onTint;
    std::optional<Color> _thumbTint;
};

} // namespace ui
