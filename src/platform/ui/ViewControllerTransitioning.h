#pragma once
#include "ui/Geometry.h"

#include <functional>
#include <memory>

namespace ui {

class View;
class ViewController;

// What a custom transition between two controllers works with: the container view (both
// views are in it when animateTransition starts), the controllers and where their views end.
// The animator calls completeTransition once, when it is done.
class TransitionContext {
public:
    TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
                      std::shared_ptr<ViewController> to, Rect finalFrame, bool animated,
                      std::function<void(bool)> onComplete);
    const std::shared_ptr<View>& containerView() const { return _container; }
    const std::shared_ptr<ViewController>& fromViewController() const { return _from; }
    const std::shared_ptr<ViewController>& toViewController() const { return _to; }
    std::shared_ptr<View> fromView() const;
    std::shared_ptr<View> toView() const;
    // Where the controller's view stands when the transition is over (empty for the one that
    // leaves).
    Rect finalFrameForViewController(const ViewController& controller) const;
    Rect initialFrameForViewController(const ViewController& controller) const;
    bool isAnimated() const { return _animated; }
    void completeTransition(bool didComplete);
    bool isComplete() const { return _complete; }

private:
    std::shared_ptr<View> _container;
    std::shared_ptr<ViewController> _from, _to;
    Rect _finalFrame, _initialFrame;
    bool _animated;
    bool _complete = false;
    std::function<void(bool)> _onComplete;
};

// A custom animation of a controller transition (supplied by a navigation controller's
// delegate).
class AnimatedTransitioning {
public:
    virtual ~AnimatedTransitioning() = default;
    virtual double transitionDuration(TransitionContext& context) = 0;
    virtual void animateTransition(TransitionContext& context) = 0;
    virtual void animationEnded(bool transitionCompleted) { (void)transitionCompleted; }
};

} // namespace ui
