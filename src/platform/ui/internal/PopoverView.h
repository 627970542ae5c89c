#pragma once
// Private to the ui target: the box a popover shows its content in, with its arrow.
#include "ui/View.h"

#include <memory>

namespace ui {

class PopoverController;

class PopoverView : public View {
public:
    PopoverView();
    std::shared_ptr<PopoverController> popover() const { return _popover.lock(); }
    void setPopover(std::weak_ptr<PopoverController> p) { _popover = std::move(p); }
    // Arrow direction bit (see PopoverArrowDirection) and where along the edge it points
    // (in this view's coordinates).
    unsigned arrowDirection = 0;
    double arrowOffset = 0;
    // The content's rectangle inside the box.
    Rect contentRect() const;
    void drawRect(GraphicsContext& context, const Rect& rect) override;

    static constexpr double kArrowHeight = 13;
    static constexpr double kArrowBase = 34;
    static constexpr double kCornerRadius = 8;

private:
    std::weak_ptr<PopoverController> _popover;
};

} // namespace ui
