#pragma once
#include "ui/Object.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class BarButtonItem;
class PopoverController;
class PopoverView;
class ViewController;
class Window;

// Directions the arrow may point (the platform's bits).
namespace PopoverArrowDirection {
inline constexpr unsigned Up = 1;
inline constexpr unsigned Down = 2;
inline constexpr unsigned Left = 4;
inline constexpr unsigned Right = 8;
inline constexpr unsigned Any = 15;
} // namespace PopoverArrowDirection

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    // A tap outside the popover; false keeps it up.
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    // After a tap outside took it down (not after dismissPopoverAnimated).
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

// A controller's view in a box with an arrow that points at a rectangle or a bar item, over
// the window (tablets). A tap outside takes it down unless the delegate objects. While shown
// the popover keeps itself alive.
class PopoverController : public Object {
    UI_OBJECT(PopoverController, Object)

public:
    static constexpr double kAnimationDuration = 0.2;
    static std::shared_ptr<PopoverController> create(const std::shared_ptr<ViewController>& content);
    PopoverController();
    ~PopoverController() override;

    const std::shared_ptr<ViewController>& contentViewController() const { return _content; }
    void setContentViewController(const std::shared_ptr<ViewController>& content, bool animated = false);
    // The content's size: set here, else the content's preferred size, else 320 x 480.
    Size popoverContentSize() const;
    void setPopoverContentSize(Size size, bool animated = false);

    // rect: in the view's coordinates.
    void presentPopoverFromRect(const Rect& rect, const std::shared_ptr<View>& view, unsigned arrowDirections,
                                bool animated);
    void presentPopoverFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, unsigned arrowDirections,
                                         bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return _visible; }
    // The arrow's direction while shown (0 when hidden).
    unsigned popoverArrowDirection() const { return _visible ? _arrow : 0; }
    // The box in window coordinates (arrow included).
    Rect popoverFrame() const;

    void setDelegate(std::weak_ptr<PopoverControllerDelegate> d) { _delegate = std::move(d); }
    std::shared_ptr<PopoverControllerDelegate> delegate() const { return _delegate.lock(); }
    // Views that stay usable while the popover is up (taps on them do not take it down).
    const std::vector<std::shared_ptr<View>>& passthroughViews() const { return _passthrough; }
    void setPassthroughViews(std::vector<std::shared_ptr<View>> views) { _passthrough = std::move(views); }

    // A tap outside the box (the dimming layer calls it).
    void tappedOutside();

private:
    void layoutBox();
    void finishDismiss();
    std::shared_ptr<ViewController> _content;
    std::optional<Size> _contentSize;
    std::weak_ptr<PopoverControllerDelegate> _delegate;
    std::vector<std::shared_ptr<View>> _passthrough;
    bool _visible = false;
    unsigned _allowed = PopoverArrowDirection::Any;
    unsigned _arrow = 0;
    Rect _anchor; // window coordinates
    std::weak_ptr<Window> _window;
    std::shared_ptr<View> _dimming;
    std::shared_ptr<PopoverView> _box;
    std::shared_ptr<View> _clip;
    uint64_t _generation = 0;
};

} // namespace ui
