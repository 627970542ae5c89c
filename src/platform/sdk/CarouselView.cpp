/*
 * Shows a row of item views around a centre and moves it by one number, _scrollOffset, counted in
 * item widths. Drags, timed animations and direct jumps all pass through setScrollOffset, which
 * lays the row out and then tells the delegate if the rounded index changed. Layout turns each
 * item's distance from that offset into a transform on its container. Items come from the data
 * source in reloadData or insertItemAtIndex, so nothing shows until one of them has run. Starting
 * a drag, a jump, a reload or another animation first stops the timer, so two movements never
 * write the offset at once.
 */
#include "sdk/CarouselView.h"

#include "core/Clock.h"
#include "core/RunLoop.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

namespace sdk {

namespace {

constexpr double kStep = 1.0 / 60.0;

double now() {
    return core::sharedClock()->timeIntervalSince1970();
}

double easeInOut(double t) {
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

} // namespace

UI_DEFINE_CLASS(CarouselView, "CarouselView")

void CarouselView::registerMembers(ui::ClassBuilder<CarouselView>& c) {
    c.property("bounces", &CarouselView::bounces, &CarouselView::setBounces)
        .property("decelerationRate", &CarouselView::decelerationRate, &CarouselView::setDecelerationRate)
        .property("scrollEnabled", &CarouselView::isScrollEnabled, &CarouselView::setScrollEnabled)
        .property("vertical", &CarouselView::isVertical, &CarouselView::setVertical)
        .property("perspective", &CarouselView::perspective, &CarouselView::setPerspective);
}

std::shared_ptr<CarouselView> CarouselView::create(const ui::Rect& frame) {
    return ui::makeView<CarouselView>(frame);
}

// The run loop may still hold the repeating timer, so dropping the pointer alone would not surely
// stop it.
CarouselView::~CarouselView() {
    if (_animationTimer) _animationTimer->invalidate();
}

void CarouselView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    setBackgroundColor(ui::Color::clearColor());
    setOpaque(false);
}

// Unlike in initWithFrame, the clear background is set before the base class runs, so whatever the
// base class reads from the coder comes later and takes precedence.
void CarouselView::initWithCoder(ui::LayoutCoder& coder) {
    setBackgroundColor(ui::Color::clearColor());
    setOpaque(false);
    ui::View::initWithCoder(coder);
}

void CarouselView::setType(CarouselType type) {
    if (_type == type) return;
    _type = type;
    setNeedsLayout();
}

void CarouselView::setVertical(bool vertical) {
    if (_vertical == vertical) return;
    _vertical = vertical;
    setNeedsLayout();
}

void CarouselView::setPerspective(double perspective) {
    _perspective = perspective;
    setNeedsLayout();
}

// ---- items ----

CarouselView::Item CarouselView::makeItem(int index, std::shared_ptr<ui::View> reusing) {
    Item item;
    auto source = dataSource();
    if (source) item.view = source->carouselViewForItemAtIndexReusingView(*this, index, std::move(reusing));
    if (!item.view) item.view = ui::View::create();
    ui::Size size = item.view->frame().size;
    item.container = ui::View::create(ui::Rect{{0, 0}, size});
    item.container->setBackgroundColor(ui::Color::clearColor());
    item.container->setOpaque(false);
    item.view->setFrame(ui::Rect{{0, 0}, size});
    item.container->addSubview(item.view);
    return item;
}

void CarouselView::reloadData() {
    stopScrollAnimation();
    int before = currentItemIndex();
    // Old views are detached from their containers before the data source is asked, so it can
    // refill them freely. They are handed out from the back: the last old view is offered for item
    // 0. Views left over are released when this method returns.
    std::vector<std::shared_ptr<ui::View>> old;
    for (auto& item : _items) {
        item.container->removeFromSuperview();
        item.view->removeFromSuperview();
        old.push_back(item.view);
    }
    _items.clear();
    auto source = dataSource();
    int count = source ? std::max(0, source->numberOfItemsInCarousel(*this)) : 0;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<ui::View> reusing;
        if (!old.empty()) {
            reusing = old.back();
            old.pop_back();
        }
        Item item = makeItem(i, std::move(reusing));
        addSubview(item.container);
        _items.push_back(std::move(item));
    }
    _itemWidth = _items.empty() ? 0 : _items.front().view->frame().size.width;
    if (_vertical && !_items.empty()) _itemWidth = _items.front().view->frame().size.height;
    // The position survives a reload as far as the new count allows: at offset 4, a reload with 3
    // items moves to 2.
    _scrollOffset = count == 0 ? 0 : std::clamp(_scrollOffset, 0.0, static_cast<double>(count - 1));
    setNeedsLayout();
    layoutIfNeeded();
    // Compares index numbers, not views: new content at the same index is not reported, while
    // going from no items to some is, as -1 becomes 0.
    currentIndexMayHaveChanged(before);
}

std::shared_ptr<ui::View> CarouselView::itemViewAtIndex(int index) const {
    if (index < 0 || index >= numberOfItems()) return nullptr;
    return _items[static_cast<size_t>(index)].view;
}

int CarouselView::currentItemIndex() const {
    if (_items.empty()) return -1;
    // Halves round away from zero, so 1.5 counts as item 2. The clamp matters while a drag is
    // stretched past an end: -0.6 rounds to -1 but still means item 0.
    int index = static_cast<int>(std::lround(_scrollOffset));
    return std::clamp(index, 0, numberOfItems() - 1);
}

void CarouselView::insertItemAtIndex(int index, bool animated) {
    int count = numberOfItems();
    index = std::clamp(index, 0, count);
    int before = currentItemIndex();
    Item item = makeItem(index, nullptr);
    addSubview(item.container);
    auto container = item.container;
    _items.insert(_items.begin() + index, std::move(item));
    // The first item sets the spacing for the whole row; later insertions leave it alone, whatever
    // their size.
    if (_items.size() == 1)
        _itemWidth = _vertical ? container->frame().size.height : container->frame().size.width;
    // The centre stays on the item it showed.
    if (count > 0 && index <= before) _scrollOffset += 1;
    setNeedsLayout();
    layoutIfNeeded();
    if (animated) {
        container->setAlpha(0);
        ui::View::animate(kInsertDuration, [container] { container->setAlpha(1); });
    }
    currentIndexMayHaveChanged(before);
}

// ---- placing ----

ui::Transform CarouselView::itemTransform(double offset) const {
    ui::Transform base;
    base.m34 = _perspective;
    if (_type == CarouselType::Custom) {
        if (auto d = delegate()) {
            if (auto t = d->carouselItemTransformForOffset(*const_cast<CarouselView*>(this), offset, base))
                return *t;
        }
    }
    return _vertical ? base.translated(0, offset * _itemWidth) : base.translated(offset * _itemWidth, 0);
}

void CarouselView::layoutSubviews() {
    ui::Rect b = bounds();
    ui::Point centre{b.x() + b.width() / 2, b.y() + b.height() / 2};
    for (size_t i = 0; i < _items.size(); ++i) {
        const auto& container = _items[i].container;
        double offset = static_cast<double>(i) - _scrollOffset;
        ui::Transform t = itemTransform(offset);
        // The previous transform is cleared first, so the centre is set on an untransformed
        // container and the new transform does not build on the old one.
        container->setTransform(ui::Transform::identity());
        container->setCenter(centre);
        container->setTransform(t);
        // Nearer items are drawn over farther ones; at equal depth the nearer to the centre.
        container->layer()->setZPosition(t.tz - std::abs(offset) * 1e-3);
    }
}

// Does no range check, because a bouncing drag goes past the ends on purpose; callers limit the
// value themselves. Layout runs before the delegate is told, so the delegate finds the items
// already in place.
void CarouselView::setScrollOffset(double offset) {
    int before = currentItemIndex();
    _scrollOffset = offset;
    setNeedsLayout();
    layoutIfNeeded();
    currentIndexMayHaveChanged(before);
}

void CarouselView::currentIndexMayHaveChanged(int before) {
    if (currentItemIndex() == before) return;
    if (auto d = delegate()) d->carouselCurrentItemIndexDidChange(*this);
}

// ---- scrolling ----

void CarouselView::scrollToItemAtIndex(int index, bool animated) {
    if (_items.empty()) return;
    double target = std::clamp(index, 0, numberOfItems() - 1);
    if (!animated) {
        // A timer left running would overwrite the jump at its next step.
        stopScrollAnimation();
        setScrollOffset(target);
        return;
    }
    startScrollAnimation(target, kScrollDuration);
}

void CarouselView::startScrollAnimation(double target, double duration) {
    stopScrollAnimation();
    _startOffset = _scrollOffset;
    _endOffset = target;
    // Progress is measured from this start time rather than by counting steps, so late timer calls
    // skip ahead instead of lengthening the animation.
    _animationStart = now();
    _animationDuration = duration;
    // The timer gets a weak reference, since a strong one would keep the view alive through its
    // own timer.
    std::weak_ptr<CarouselView> weak = weakAs<CarouselView>();
    _animationTimer = core::RunLoop::main().scheduleTimer(kStep, true, [weak](core::Timer&) {
        if (auto self = weak.lock()) self->scrollAnimationStep();
    });
    if (auto d = delegate()) d->carouselWillBeginScrollingAnimation(*this);
}

void CarouselView::scrollAnimationStep() {
    double t = _animationDuration > 0 ? (now() - _animationStart) / _animationDuration : 1;
    if (t < 1) {
        setScrollOffset(_startOffset + (_endOffset - _startOffset) * easeInOut(t));
        return;
    }
    // The timer goes first, so isScrolling() is already false in the delegate calls below, and a
    // new scroll started from them is not stopped here. The exact end offset is then set, whatever
    // fraction the last step reached.
    stopScrollAnimation();
    setScrollOffset(_endOffset);
    if (auto d = delegate()) d->carouselDidEndScrollingAnimation(*this);
}

void CarouselView::stopScrollAnimation() {
    if (!_animationTimer) return;
    _animationTimer->invalidate();
    _animationTimer.reset();
}

// ---- dragging ----

double CarouselView::dragDistance(ui::Point from, ui::Point to) const {
    return _vertical ? to.y - from.y : to.x - from.x;
}

void CarouselView::touchesBegan(const ui::TouchList& touches, const ui::Event& event) {
    // touchesMoved divides by the item width, so a drag begins only when that width is positive.
    if (!_scrollEnabled || _items.empty() || touches.empty() || _itemWidth <= 0) {
        ui::View::touchesBegan(touches, event);
        return;
    }
    stopScrollAnimation();
    _dragging = true;
    _dragStart = touches.front()->locationInView(this);
    _dragStartOffset = _scrollOffset;
}

void CarouselView::touchesMoved(const ui::TouchList& touches, const ui::Event& event) {
    if (!_dragging || touches.empty()) {
        ui::View::touchesMoved(touches, event);
        return;
    }
    // Computed from where the drag began, not from the last move, so rounding errors do not add
    // up. With a width of 100 and a start at offset 1, moving 150 points left gives 2.5; with 3
    // items and bouncing on, the third of the excess leaves about 2.17.
    double offset =
        _dragStartOffset - dragDistance(_dragStart, touches.front()->locationInView(this)) / _itemWidth;
    double last = numberOfItems() - 1;
    if (offset < 0) offset = _bounces ? offset / 3 : 0;
    if (offset > last) offset = _bounces ? last + (offset - last) / 3 : last;
    setScrollOffset(offset);
}

void CarouselView::touchesEnded(const ui::TouchList& touches, const ui::Event& event) {
    if (!_dragging) {
        ui::View::touchesEnded(touches, event);
        return;
    }
    _dragging = false;
    // A released drag rests on the nearest item; a faster slowing-down rests sooner.
    double duration =
        std::clamp(kScrollDuration * (1.0 - std::min(_decelerationRate, 10.0) / 20.0), 0.1, kScrollDuration);
    startScrollAnimation(std::clamp(std::round(_scrollOffset), 0.0, static_cast<double>(numberOfItems() - 1)),
                         duration);
}

void CarouselView::touchesCancelled(const ui::TouchList& touches, const ui::Event& event) {
    if (!_dragging) {
        ui::View::touchesCancelled(touches, event);
        return;
    }
    // Treated like a release, so an interrupted drag does not leave the row between two items.
    touchesEnded(touches, event);
}

void CarouselView::describe(ui::ViewDescription& d) const {
    ui::View::describe(d);
    d.addNumber("items", numberOfItems());
    d.addNumber("current", currentItemIndex());
}

} // namespace sdk
