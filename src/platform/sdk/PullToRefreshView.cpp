/*
 * Places a band just above a scroll view's content and moves it between stopped, triggered and
 * loading by listening to the scroll view's own pan gesture. Pulling past the band's height
 * triggers it, and letting go then opens it by enlarging the top content inset and runs the
 * action. It stays open until stopAnimating puts back the inset that was recorded when the band
 * was attached. The owner of the action must therefore call stopAnimating when its work is done,
 * or further pulls are ignored.
 */
#include "sdk/PullToRefreshView.h"

#include "ui/ActivityIndicatorView.h"
#include "ui/GestureRecognizer.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/ScrollView.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(sdk::PullToRefreshView, "PullToRefreshView")

namespace sdk {

namespace {

// Attachments are made with the view tree, on the main thread.
uint64_t gAttachments = 0;

const char* stateName(PullToRefreshView::State state) {
    switch (state) {
    case PullToRefreshView::State::Triggered:
        return "triggered";
    case PullToRefreshView::State::Loading:
        return "loading";
    default:
        return "stopped";
    }
}

} // namespace

void PullToRefreshView::registerMembers(ui::ClassBuilder<PullToRefreshView>& c) {
    c.readonly("state", [](const PullToRefreshView& v) { return static_cast<int>(v.state()); });
}

PullToRefreshView::PullToRefreshView() = default;
PullToRefreshView::~PullToRefreshView() = default;

std::shared_ptr<PullToRefreshView>
PullToRefreshView::addToScrollView(const std::shared_ptr<ui::ScrollView>& scrollView,
                                   std::function<void()> action) {
    if (!scrollView) return nullptr;
    for (const auto& subview : scrollView->subviews()) {
        // Detaching an earlier band also closes it if it is loading, so attach below records the
        // true resting inset and not one that is 60 too large.
        if (auto earlier = std::dynamic_pointer_cast<PullToRefreshView>(subview)) earlier->detach();
    }
    // The negative origin puts the band's lower edge at 0, where the content begins, so it is out
    // of sight until the content is pulled down.
    auto band = ui::makeView<PullToRefreshView>({0, -kHeight, scrollView->bounds().width(), kHeight});
    band->attach(scrollView, std::move(action));
    return band;
}

void PullToRefreshView::attach(const std::shared_ptr<ui::ScrollView>& scrollView,
                               std::function<void()> action) {
    setBackgroundColor(ui::Color::clearColor());
    setOpaque(false);
    setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    _spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::Gray);
    _spinner->setHidesWhenStopped(true);
    addSubview(_spinner);

    _scrollView = scrollView;
    _action = std::move(action);
    // This value is written back whenever the band closes, so a top inset the page wants to keep
    // has to be set before the band is attached.
    _restingInsetTop = scrollView->contentInset().top;
    // Numbers start at 1, which leaves 0 to mean detached.
    _attachment = ++gAttachments;
    scrollView->setAlwaysBounceVertical(true);
    // Behind the content, so that a row never hides under the band.
    scrollView->insertSubviewAtIndex(sharedAs<ui::View>(), 0);
    // The gesture recognizer keeps this action, so it holds the band weakly. The number check
    // silences it once the band is detached, even if someone still holds the band.
    std::weak_ptr<PullToRefreshView> weak = weakAs<PullToRefreshView>();
    const uint64_t attachment = _attachment;
    // Added after the scroll view's own action: the offset has moved when this one runs.
    scrollView->panGestureRecognizer()->addAction([weak, attachment](ui::GestureRecognizer&) {
        auto self = weak.lock();
        if (self && self->_attachment == attachment) self->scrollViewPanned();
    });
    setNeedsLayout();
}

void PullToRefreshView::detach() {
    // No captured number is 0, so from here on the gesture actions of this band do nothing.
    _attachment = 0;
    _action = nullptr;
    // The inset is enlarged only while loading; in the other states it is left untouched.
    if (_state == State::Loading) {
        if (auto scrollView = _scrollView.lock()) {
            auto insets = scrollView->contentInset();
            insets.top = _restingInsetTop;
            scrollView->setContentInset(insets);
        }
    }
    _state = State::Stopped;
    _spinner->stopAnimating();
    removeFromSuperview();
}

double PullToRefreshView::pulledDistance() const {
    auto scrollView = _scrollView.lock();
    if (!scrollView) return 0;
    // With a resting inset of 64 the offset at rest is -64, giving 0; pulled to -130 it gives 66,
    // past the band's 60. Content scrolled upwards gives a negative distance.
    return -(scrollView->contentOffset().y + _restingInsetTop);
}

void PullToRefreshView::scrollViewPanned() {
    auto scrollView = _scrollView.lock();
    // Drags during loading are ignored, so a second pull cannot run the action again.
    if (!scrollView || _state == State::Loading) return;
    switch (scrollView->panGestureRecognizer()->state()) {
    case ui::GestureState::Began:
    case ui::GestureState::Changed:
        // Decided anew on each move: pushing the content back to 60 or less before letting go
        // calls the refresh off.
        setState(pulledDistance() > kHeight ? State::Triggered : State::Stopped);
        break;
    case ui::GestureState::Ended:
        if (_state != State::Triggered) break;
        // The content springs back to the open band rather than to its resting place.
        startAnimating();
        if (_action) {
            // A copy is run because the action may attach a new band to the same scroll view,
            // which detaches this one and clears _action while it is still executing. Loading is
            // set beforehand, so an action that calls stopAnimating at once also works.
            auto action = _action;
            action();
        }
        break;
    default:
        // Any other gesture state, such as a cancelled drag, returns to the arrow without running
        // the action.
        setState(State::Stopped);
        break;
    }
}

void PullToRefreshView::startAnimating() {
    auto scrollView = _scrollView.lock();
    if (!scrollView || _state == State::Loading) return;
    setState(State::Loading);
    auto insets = scrollView->contentInset();
    // Computed from the resting inset, not the current one: 64 becomes 124, and the offset that
    // shows the whole band is then -124.
    insets.top = _restingInsetTop + kHeight;
    scrollView->setContentInset(insets);
    // Not dragged open (started in code): the band opens at once.
    if (!scrollView->isDragging() && !scrollView->isDecelerating() &&
        scrollView->contentOffset().y > -insets.top)
        scrollView->setContentOffset({scrollView->contentOffset().x, -insets.top}, false);
}

void PullToRefreshView::stopAnimating() {
    auto scrollView = _scrollView.lock();
    if (!scrollView || _state != State::Loading) return;
    setState(State::Stopped);
    auto insets = scrollView->contentInset();
    insets.top = _restingInsetTop;
    scrollView->setContentInset(insets);
    const double top = -_restingInsetTop;
    // Scrolls back only if the band's space is still in view, as at -124 with a rest of -64. A
    // user who has moved on into the content, or is dragging, is not pulled away.
    if (scrollView->contentOffset().y < top && !scrollView->isDragging())
        scrollView->setContentOffset({scrollView->contentOffset().x, top}, true);
}

void PullToRefreshView::setState(State state) {
    // Drag events arrive many times in the same state; returning here avoids a redraw for each.
    if (state == _state) return;
    _state = state;
    if (_state == State::Loading)
        _spinner->startAnimating();
    else
        _spinner->stopAnimating();
    setNeedsDisplay();
}

void PullToRefreshView::setArrowColor(const ui::Color& color) {
    _arrowColor = color;
    setNeedsDisplay();
}

void PullToRefreshView::layoutSubviews() {
    ui::View::layoutSubviews();
    const ui::Size size = _spinner->sizeThatFits({});
    const ui::Rect b = bounds();
    _spinner->setFrame({std::round(b.midX() - size.width / 2), std::round(b.midY() - size.height / 2),
                        size.width, size.height});
}

void PullToRefreshView::drawRect(ui::GraphicsContext& context, const ui::Rect&) {
    // The spinner takes the arrow's place while loading.
    if (_state == State::Loading) return;
    // An arrow pointing down ("pull"), turned up once letting go would refresh.
    const ui::Rect b = bounds();
    context.save();
    // With the origin at the band's centre, the half turn below flips the arrow in place.
    context.translate(b.midX(), b.midY());
    if (_state == State::Triggered) context.rotate(M_PI);
    context.setFillColor(_arrowColor);
    // The shaft reaches from -12 to 2 and the head starts at 1, so they overlap by one point and
    // leave no seam.
    context.fillRect({-2, -12, 4, 14});
    context.beginPath();
    context.moveTo({-8, 1});
    context.lineTo({8, 1});
    context.lineTo({0, 12});
    context.closePath();
    context.fillPath();
    context.restore();
}

void PullToRefreshView::describe(ui::ViewDescription& d) const {
    ui::View::describe(d);
    d.add("state", stateName(_state));
}

} // namespace sdk
