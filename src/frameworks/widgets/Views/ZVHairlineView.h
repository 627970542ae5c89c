#pragma once
#include "ui/View.h"

#include <optional>

// A separator line one device pixel thick (from system version 7), whatever size the view has
// in its layout: horizontal in a wide view, vertical in a tall one, one pixel in from the
// view's origin unless told otherwise. The view's background colour colours the line.
class ZVHairlineView : public ui::View {
    UI_OBJECT(ZVHairlineView, ui::View)

public:
    static std::shared_ptr<ZVHairlineView> create(const ui::Rect& frame);
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;
    void setFrame(const ui::Rect& frame) override;
    // The view stays clear; the colour goes to the line.
    void setBackgroundColor(const ui::Color& color) override;

    const std::optional<ui::Color>& hairlineColor() const { return _hairlineColor; }
    bool disableOriginAdjustment() const { return _disableOriginAdjustment; }
    void setDisableOriginAdjustment(bool disable);
    const std::shared_ptr<ui::View>& hairline() const { return _hairline; }

    void updateHairlineViewFrame();

private:
    std::shared_ptr<ui::View> _hairline;
    std::optional<ui::Color> _hairlineColor;
    bool _disableOriginAdjustment = false;
};
