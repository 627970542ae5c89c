#pragma once
#include "ui/ViewControllerTransitioning.h"

#include <cstdint>
#include <memory>

namespace ui {
class View;
class ViewController;
} // namespace ui

// The sliding push and pop of the login flow's stack: the new screen slides in from the right
// while the old one leaves to the left (a push), or the other way round (a pop, reverse).
class ZVNavigationControllerTransition
    : public ui::AnimatedTransitioning,
      public std::enable_shared_from_this<ZVNavigationControllerTransition> {
public:
    static constexpr double kDefaultDuration = 0.4;

    bool reverse() const { return _reverse; }
    void setReverse(bool reverse) { _reverse = reverse; }
    double duration() const { return _duration; }
    void setDuration(double duration) { _duration = duration; }

    double transitionDuration(ui::TransitionContext& context) override;
    void animateTransition(ui::TransitionContext& context) override;
    // The stack is done with the transition (also when it ended it early).
    void animationEnded(bool transitionCompleted) override;
    void animateTransitionFromVCToVCFromViewToView(ui::TransitionContext& context,
                                                   const std::shared_ptr<ui::ViewController>& fromVC,
                                                   const std::shared_ptr<ui::ViewController>& toVC,
                                                   const std::shared_ptr<ui::View>& fromView,
                                                   const std::shared_ptr<ui::View>& toView);

private:
    bool _reverse = false;
    // The context of the running transition; the stack owns it and ends it in animationEnded.
    ui::TransitionContext* _context = nullptr;
    uint64_t _generation = 0;
    double _duration = kDefaultDuration;
};
