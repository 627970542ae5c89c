/*
 * Shows a view controller's view in a floating box whose arrow points at an anchor. Presenting
 * builds a dimming layer over the window, with the box inside it and a clipping view inside the
 * box for the content; layoutBox() then picks a side and sets the frames. The dimming layer and
 * the controller own each other while the popover is up, and finishDismiss() breaks that loop. A
 * generation number, raised on show and dismiss, lets an animation's completion see whether its
 * state still holds. Content gets its appearance calls in pairs, begun before its view is added or
 * removed and ended afterwards.
 */
#include "ui/PopoverController.h"

#include "core/Log.h"
#include "ui/BarButtonItem.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/StatusBar.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/internal/BarSupport.h"
#include "ui/internal/PopoverView.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(PopoverController, "PopoverController")

void PopoverController::registerMembers(ClassBuilder<PopoverController>& c) {
    // The setter is wrapped in a lambda because it has a second, defaulted parameter, and a
    // pointer to member does not carry default arguments.
    c.property("popoverContentSize", &PopoverController::popoverContentSize,
               [](PopoverController& p, Size s) { p.setPopoverContentSize(s); })
        .readonly("popoverVisible", &PopoverController::isPopoverVisible)
        .readonly("contentViewController", &PopoverController::contentViewController)
        .method("dismissPopoverAnimated:", &PopoverController::dismissPopoverAnimated);
}

namespace {
constexpr double kPopoverMargin = 10;

// Catches taps outside the box while the popover shows; holds the popover alive.
class PopoverDimmingView : public View {
public:
    // A strong reference on purpose: a caller may drop its own pointer while the popover shows.
    // finishDismiss() clears it.
    std::shared_ptr<PopoverController> popover;
    std::shared_ptr<View> hitTest(Point p, const Event* e) override {
        if (popover && !isHidden()) {
            for (auto& v : popover->passthroughViews()) {
                // A passthrough view outside a window cannot be touched, so it is skipped. For the
                // others the point goes through window coordinates into the view's own, and a hit
                // there makes this layer decline the touch.
                if (!v->window()) continue;
                Point q = v->convertPointFromView(convertPointToView(p, nullptr), nullptr);
                if (v->pointInside(q, e)) return nullptr;
            }
        }
        return View::hitTest(p, e);
    }
    void touchesEnded(const TouchList&, const Event&) override {
        // The local copy keeps the controller alive through the call, since an unanimated
        // dismissal clears the member on the way.
        if (auto p = popover) p->tappedOutside();
    }
    void touchesBegan(const TouchList&, const Event&) override {}
};

// Finds the view to anchor to, from the most exact to the least: the item's custom view, the
// button that stands for it in the bar, then the bar as a whole. Null when the item has neither a
// custom view nor a bar.
std::shared_ptr<View> viewShowingItem(const BarButtonItem& item) {
    if (item.customView()) return item.customView();
    auto bar = item.bar();
    if (!bar) return nullptr;
    for (auto& s : bar->subviews())
        if (auto b = std::dynamic_pointer_cast<BarButton>(s); b && b->item().get() == &item) return b;
    return bar;
}
} // namespace

// ---- the box ----

PopoverView::PopoverView() {
    setOpaque(false);
    layer()->setShadowOpacity(0.3);
    layer()->setShadowRadius(12);
    layer()->setShadowOffset({0, 4});
}

Rect PopoverView::contentRect() const {
    // The frame includes the arrow, so the strip on the side it points to is cut off and the rest
    // is left for content. layoutBox() adds the same strip when it sizes the frame, which gives
    // the content its full chosen size.
    Rect b = bounds();
    switch (arrowDirection) {
    case PopoverArrowDirection::Up:
        return {0, kArrowHeight, b.width(), b.height() - kArrowHeight};
    case PopoverArrowDirection::Down:
        return {0, 0, b.width(), b.height() - kArrowHeight};
    case PopoverArrowDirection::Left:
        return {kArrowHeight, 0, b.width() - kArrowHeight, b.height()};
    case PopoverArrowDirection::Right:
        return {0, 0, b.width() - kArrowHeight, b.height()};
    default:
        return b;
    }
}

void PopoverView::drawRect(GraphicsContext& g, const Rect&) {
    Rect c = contentRect();
    g.setFillColor(Color::white(0.97));
    g.beginPath();
    g.addRoundedRect(c, kCornerRadius);
    g.fillPath();
    double h = kArrowHeight, half = kArrowBase / 2, a = arrowOffset;
    g.beginPath();
    switch (arrowDirection) {
    case PopoverArrowDirection::Up:
        // The arrow's base reaches half a point into the body, so that no seam shows between the
        // two fills; the other directions do the same.
        g.moveTo({a - half, h + 0.5});
        g.lineTo({a, 0});
        g.lineTo({a + half, h + 0.5});
        break;
    case PopoverArrowDirection::Down:
        g.moveTo({a - half, c.maxY() - 0.5});
        g.lineTo({a, c.maxY() + h});
        g.lineTo({a + half, c.maxY() - 0.5});
        break;
    case PopoverArrowDirection::Left:
        g.moveTo({h + 0.5, a - half});
        g.lineTo({0, a});
        g.lineTo({h + 0.5, a + half});
        break;
    case PopoverArrowDirection::Right:
        g.moveTo({c.maxX() - 0.5, a - half});
        g.lineTo({c.maxX() + h, a});
        g.lineTo({c.maxX() - 0.5, a + half});
        break;
    default:
        return;
    }
    g.closePath();
    g.fillPath();
}

// ---- controller ----

std::shared_ptr<PopoverController> PopoverController::create(const std::shared_ptr<ViewController>& content) {
    auto p = std::make_shared<PopoverController>();
    // Set after construction because it calls shared_from_this(), which needs a shared_ptr to own
    // the object already.
    p->setContentViewController(content);
    return p;
}

PopoverController::PopoverController() = default;

PopoverController::~PopoverController() {
    if (_content && _content->_popover.lock().get() == this) _content->_popover.reset();
}

void PopoverController::setContentViewController(const std::shared_ptr<ViewController>& content, bool) {
    if (content == _content) return;
    // Swapping content while the popover shows takes the old view out and puts the new one in,
    // with both controllers told about it; otherwise just the links change and the view is added
    // on presenting.
    bool shown = _visible && _clip;
    if (shown && _content) {
        _content->beginAppearanceTransition(false, false);
        if (auto v = _content->viewIfLoaded()) v->removeFromSuperview();
        _content->endAppearanceTransition();
    }
    if (_content) _content->_popover.reset();
    _content = content;
    if (_content) _content->_popover = std::static_pointer_cast<PopoverController>(shared_from_this());
    if (shown && _content) {
        _content->beginAppearanceTransition(true, false);
        _clip->addSubview(_content->view());
        layoutBox();
        _content->endAppearanceTransition();
    }
}

Size PopoverController::popoverContentSize() const {
    // A size set on the popover wins over the content's preferred size, and 320 by 480 applies
    // when neither is there.
    if (_contentSize) return *_contentSize;
    if (_content && !_content->preferredContentSize().isEmpty()) return _content->preferredContentSize();
    return {320, 480};
}

void PopoverController::setPopoverContentSize(Size size, bool) {
    _contentSize = size;
    if (_visible) layoutBox();
}

Rect PopoverController::popoverFrame() const {
    // The box exists from presenting until the dismissal has finished, so the frame is still there
    // during the fade-out and a zero rect afterwards.
    if (!_box) return {};
    return _box->frame();
}

void PopoverController::presentPopoverFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item,
                                                        unsigned arrowDirections, bool animated) {
    auto v = item ? viewShowingItem(*item) : nullptr;
    // An item whose view is not in a window has no position to point at, so the request is logged
    // and dropped.
    if (!v || !v->window()) {
        core::logWarning("ui", "Popover presented from a bar button item that is not shown");
        return;
    }
    presentPopoverFromRect(v->bounds(), v, arrowDirections, animated);
}

void PopoverController::presentPopoverFromRect(const Rect& rect, const std::shared_ptr<View>& view,
                                               unsigned arrowDirections, bool animated) {
    auto window = view ? view->window() : nullptr;
    if (!window || !_content) {
        core::logWarning("ui", "Popover presented from a view that is not in a window");
        return;
    }
    auto self = std::static_pointer_cast<PopoverController>(shared_from_this());
    // The views are already up and the content has had its appearance calls, so a new anchor and a
    // new layout are enough.
    if (_visible) {
        // Shown again: moves to the new anchor.
        _anchor = view->convertRectToView(rect, nullptr);
        _allowed = arrowDirections ? arrowDirections : PopoverArrowDirection::Any;
        layoutBox();
        return;
    }
    _window = window;
    // Kept in window coordinates, the ones layoutBox() measures the free room in. A direction mask
    // of 0 means any side.
    _anchor = view->convertRectToView(rect, nullptr);
    _allowed = arrowDirections ? arrowDirections : PopoverArrowDirection::Any;
    auto dim = std::make_shared<PopoverDimmingView>();
    dim->initWithFrame(window->bounds());
    dim->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    dim->popover = self;
    _dimming = dim;
    _box = std::make_shared<PopoverView>();
    _box->initWithFrame({});
    _box->setPopover(self);
    _clip = View::create();
    _clip->setClipsToBounds(true);
    _clip->layer()->setCornerRadius(PopoverView::kCornerRadius);
    _box->addSubview(_clip);
    _dimming->addSubview(_box);
    _visible = true;
    ++_generation;
    if (!View::areAnimationsEnabled()) animated = false;
    // Begun before the content's view enters the window and ended after layout, or after the fade
    // when animated.
    _content->beginAppearanceTransition(true, animated);
    _clip->addSubview(_content->view());
    window->addSubview(_dimming);
    layoutBox();
    if (!animated) {
        _content->endAppearanceTransition();
        return;
    }
    _box->setAlpha(0);
    auto box = _box;
    uint64_t generation = _generation;
    // The completion holds the controller weakly and does nothing if the popover was dismissed
    // meanwhile, as the dismissal has then ended the arrival itself.
    std::weak_ptr<PopoverController> weak = self;
    View::animate(
        kAnimationDuration, [box] { box->setAlpha(1); },
        [weak, generation](bool) {
            auto p = weak.lock();
            if (p && p->_visible && p->_generation == generation && p->_content)
                p->_content->endAppearanceTransition();
        });
}

void PopoverController::layoutBox() {
    auto window = _window.lock();
    if (!window || !_box) return;
    Rect area = window->bounds();
    // The area the box may use: the window less the status bar and a margin all round. A 768 by
    // 1024 window with a 20-point status bar leaves 748 by 984, starting at (10, 30).
    area = Rect{area.x() + kPopoverMargin, area.y() + StatusBar::height() + kPopoverMargin,
                area.width() - 2 * kPopoverMargin, area.height() - StatusBar::height() - 2 * kPopoverMargin};
    Size want = popoverContentSize();
    const double h = PopoverView::kArrowHeight;
    const Rect& a = _anchor;
    struct Option {
        unsigned dir;
        Size room;
    };
    std::vector<Option> options;
    // The order is the preference: the first side with enough room is taken. The arrow points at
    // the anchor, so Up puts the box below it, Down above, Left to its right and Right to its
    // left.
    for (unsigned dir : {PopoverArrowDirection::Up, PopoverArrowDirection::Down, PopoverArrowDirection::Left,
                         PopoverArrowDirection::Right}) {
        if (!(_allowed & dir)) continue;
        Size room;
        switch (dir) {
        case PopoverArrowDirection::Up:
            room = {area.width(), area.maxY() - a.maxY() - h};
            break;
        case PopoverArrowDirection::Down:
            room = {area.width(), a.y() - h - area.y()};
            break;
        case PopoverArrowDirection::Left:
            room = {area.maxX() - a.maxX() - h, area.height()};
            break;
        default:
            room = {a.x() - h - area.x(), area.height()};
            break;
        }
        options.push_back({dir, room});
    }
    if (options.empty()) return;
    auto fits = [&](const Option& o) { return o.room.width >= want.width && o.room.height >= want.height; };
    auto pick = std::find_if(options.begin(), options.end(), fits);
    // When nothing fits, the side that shows the largest part of the wanted size wins. For 320 by
    // 480, room of 748 by 300 counts 320 * 300 = 96000 and room of 250 by 984 counts 250 * 480 =
    // 120000, so the second is picked.
    if (pick == options.end())
        pick = std::max_element(options.begin(), options.end(), [&](const Option& x, const Option& y) {
            return std::min(x.room.width, want.width) * std::min(x.room.height, want.height) <
                   std::min(y.room.width, want.width) * std::min(y.room.height, want.height);
        });
    _arrow = pick->dir;
    // Shrinks the box to the room it has; an anchor close to or past the edge can make that room
    // negative, so 0 is the least.
    Size s{std::max(0.0, std::min(want.width, pick->room.width)),
           std::max(0.0, std::min(want.height, pick->room.height))};
    // The least distance of the arrow's tip from the box's ends, which keeps its base off the
    // rounded corners.
    double minArrow = PopoverView::kCornerRadius + PopoverView::kArrowBase / 2;
    Rect frame;
    Rect content;
    if (_arrow == PopoverArrowDirection::Up || _arrow == PopoverArrowDirection::Down) {
        // Centred on the anchor, then pushed back inside the area: an anchor centre of 740 and a
        // width of 320 ask for x = 580, but an area ending at 758 allows 438. The arrow offset
        // becomes 302, so the tip still meets the anchor. The inner max keeps the upper bound from
        // falling below the lower one, which std::clamp requires.
        double x = std::clamp(a.midX() - s.width / 2, area.x(), std::max(area.x(), area.maxX() - s.width));
        double y = _arrow == PopoverArrowDirection::Up ? a.maxY() : a.y() - h - s.height;
        frame = {x, y, s.width, s.height + h};
        _box->arrowOffset = std::clamp(a.midX() - x, minArrow, std::max(minArrow, s.width - minArrow));
    } else {
        double y = std::clamp(a.midY() - s.height / 2, area.y(), std::max(area.y(), area.maxY() - s.height));
        double x = _arrow == PopoverArrowDirection::Left ? a.maxX() : a.x() - h - s.width;
        frame = {x, y, s.width + h, s.height};
        _box->arrowOffset = std::clamp(a.midY() - y, minArrow, std::max(minArrow, s.height - minArrow));
    }
    _box->arrowDirection = _arrow;
    _box->setFrame(frame);
    _box->setNeedsDisplay();
    // Read after the direction and frame are set, since contentRect() depends on both.
    content = _box->contentRect();
    _clip->setFrame(content);
    if (auto v = _content->viewIfLoaded()) v->setFrame({0, 0, content.width(), content.height()});
}

void PopoverController::tappedOutside() {
    if (!_visible) return;
    auto self = std::static_pointer_cast<PopoverController>(shared_from_this());
    // The delegate may refuse a dismissal by tap. Neither delegate call is made when code
    // dismisses the popover directly, and the second one comes as soon as an animated dismissal
    // has started, not when it has finished.
    if (auto d = delegate(); d && !d->popoverControllerShouldDismissPopover(*this)) return;
    dismissPopoverAnimated(true);
    if (auto d = delegate()) d->popoverControllerDidDismissPopover(*this);
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!_visible) return;
    auto self = std::static_pointer_cast<PopoverController>(shared_from_this());
    _visible = false;
    // Makes a fade-in completion that is still pending do nothing; the arrival it would have ended
    // is ended just below.
    ++_generation;
    if (!View::areAnimationsEnabled()) animated = false;
    // Appearing content that is taken down before it finished arriving ends its arrival first.
    if (_content->appearanceState() == AppearanceState::Appearing) _content->endAppearanceTransition();
    _content->beginAppearanceTransition(false, animated);
    // The layer stays in the window during the fade-out but should take no more touches.
    _dimming->setUserInteractionEnabled(false);
    if (!animated) {
        finishDismiss();
        return;
    }
    auto box = _box;
    uint64_t generation = _generation;
    std::weak_ptr<PopoverController> weak = self;
    View::animate(
        kAnimationDuration, [box] { box->setAlpha(0); },
        [weak, generation](bool) {
            auto p = weak.lock();
            if (p && !p->_visible && p->_generation == generation) p->finishDismiss();
        });
}

void PopoverController::finishDismiss() {
    // Clearing the dimming layer's reference below may release the last owner, so this one lasts
    // until the members are reset.
    auto self = std::static_pointer_cast<PopoverController>(shared_from_this());
    // The content's view leaves the clipping view first, then the whole layer leaves the window,
    // and after that the content hears that it has disappeared.
    if (auto v = _content->viewIfLoaded()) v->removeFromSuperview();
    if (_dimming) _dimming->removeFromSuperview();
    _content->endAppearanceTransition();
    if (auto dim = std::dynamic_pointer_cast<PopoverDimmingView>(_dimming)) dim->popover = nullptr;
    _dimming = nullptr;
    _box = nullptr;
    _clip = nullptr;
}

} // namespace ui
