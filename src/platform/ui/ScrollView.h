#pragma once
#include "ui/View.h"

#include <memory>

namespace core {
class Timer;
}

namespace ui {

class PanGestureRecognizer;
class ScrollView;

// Every method optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // After every change of the content offset (dragging, decelerating, animating, in code).
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool decelerate) { (void)decelerate; }
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // After setContentOffset(animated) or scrollRectToVisible(animated) came to its end.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

// Shows a part of a larger content: the bounds' origin is the content offset. A finger drags
// the content (with rubber-banding past the edges when it bounces), lets it glide on and come
// to rest, or snap to pages. Steps run on the main run loop's clock at 60 per second.
class ScrollView : public View {
    UI_OBJECT(ScrollView, View)

public:
    static constexpr double kAnimationDuration = 0.3;
    static std::shared_ptr<ScrollView> create(const Rect& frame = {});
    ScrollView();
    ~ScrollView() override;
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    Size contentSize() const { return _contentSize; }
    virtual void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset) { setContentOffset(offset, false); }
    void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return _contentInset; }
    void setContentInset(const EdgeInsets& insets);
    EdgeInsets scrollIndicatorInsets() const { return _indicatorInsets; }
    void setScrollIndicatorInsets(const EdgeInsets& insets);

    bool isScrollEnabled() const { return _scrollEnabled; }
    void setScrollEnabled(bool e);
    bool isPagingEnabled() const { return _paging; }
    void setPagingEnabled(bool p) { _paging = p; }
    bool bounces() const { return _bounces; }
    void setBounces(bool b) { _bounces = b; }
    bool alwaysBounceVertical() const { return _alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool b) { _alwaysBounceVertical = b; }
    bool alwaysBounceHorizontal() const { return _alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool b) { _alwaysBounceHorizontal = b; }
    bool showsVerticalScrollIndicator() const { return _showsVertical; }
    void setShowsVerticalScrollIndicator(bool s) { _showsVertical = s; }
    bool showsHorizontalScrollIndicator() const { return _showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool s) { _showsHorizontal = s; }
    bool scrollsToTop() const { return _scrollsToTop; }
    void setScrollsToTop(bool s) { _scrollsToTop = s; }

    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { _delegate = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return _delegate.lock(); }

    bool isTracking() const { return _tracking; }
    bool isDragging() const { return _dragging; }
    bool isDecelerating() const { return _decelerating; }
    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return _pan; }

    // Scrolls the least so that the rectangle (content coordinates) shows.
    void scrollRectToVisible(const Rect& rect, bool animated);
    // What a tap on the status bar does: asks the delegate, then scrolls to the top.
    bool scrollToTop();
    // The range of offsets at rest.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    void describe(ViewDescription& d) const override;

protected:
    // After the offset changed (before the delegate hears of it).
    virtual void contentOffsetDidChange() {}

private:
    friend class ScrollPanRecognizer;
    void setup();
    void touchDown();
    void panned();
    void startDeceleration(Point velocity);
    void decelerationStep();
    void animationStep();
    void stopMotion();
    void updateIndicators();
    Point clampOffset(Point p) const;
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;

    Size _contentSize;
    EdgeInsets _contentInset, _indicatorInsets;
    bool _scrollEnabled = true, _paging = false, _bounces = true;
    bool _alwaysBounceVertical = false, _alwaysBounceHorizontal = false;
    bool _showsVertical = true, _showsHorizontal = true, _scrollsToTop = true;
    std::weak_ptr<ScrollViewDelegate> _delegate;
    std::shared_ptr<PanGestureRecognizer> _pan;
    bool _tracking = false, _dragging = false, _decelerating = false;
    Point _dragStart;
    Point _velocity;
    Point _pageTarget;
    bool _pageSnap = false;
    std::shared_ptr<core::Timer> _timer;
    // Animated scrolling.
    Point _animFrom, _animTo;
    double _animStart = 0;
    bool _animating = false;
    bool _animationIsScrollToTop = false;
    std::shared_ptr<View> _vIndicator, _hIndicator;
    bool _setUp = false;
};

} // namespace ui
