/*
 * Slides two views past each other inside the container of a transition context. animateTransition
 * unpacks the context for the longer method, which sets the start frames, runs the animation and
 * completes the context when it ends. The stored context and the generation counter link the start
 * to that later completion, and animationEnded clears the context so that a late completion does
 * nothing.
 */
#include "frameworks/me-area/login/widgets/ZVNavigationControllerTransition.h"

#include "ui/View.h"
#include "ui/ViewController.h"

double ZVNavigationControllerTransition::transitionDuration(ui::TransitionContext&) {
    return _duration;
}

void ZVNavigationControllerTransition::animateTransition(ui::TransitionContext& context) {
    animateTransitionFromVCToVCFromViewToView(context, context.fromViewController(),
                                              context.toViewController(), context.fromView(),
                                              context.toView());
}

void ZVNavigationControllerTransition::animateTransitionFromVCToVCFromViewToView(
    ui::TransitionContext& context, const std::shared_ptr<ui::ViewController>&,
    const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::View>& fromView,
    const std::shared_ptr<ui::View>& toView) {
    std::shared_ptr<ui::View> container = context.containerView();
    // With nothing to slide the transition is completed at once, before the context is stored.
    if (!container || !fromView || !toView) {
        context.completeTransition(true);
        return;
    }
    const double width = toView->frame().width();
    const ui::Rect toFinal = toView->frame();
    const double direction = _reverse ? -1.0 : 1.0;
    // At a width of 320 the new view starts at x +320, or at -320 in reverse, relative to its
    // final frame.
    toView->setFrame(toFinal.offsetBy(direction * width, 0));
    container->insertSubviewBelow(toView, fromView);
    const ui::Rect fromFinal = fromView->frame().offsetBy(-direction * fromView->frame().width(), 0);

    _context = &context;
    // A completion left over from an earlier run finds another number here and returns, so it
    // cannot complete the newer context.
    const uint64_t generation = ++_generation;
    // This needs an object owned by a shared_ptr; otherwise the lock in the completion yields
    // null.
    std::weak_ptr<ZVNavigationControllerTransition> weakSelf = weak_from_this();
    std::weak_ptr<ui::View> weakContainer = container;
    ui::View::animate(
        _duration,
        [fromView, toView, fromFinal, toFinal] {
            fromView->setFrame(fromFinal);
            toView->setFrame(toFinal);
        },
        [weakSelf, generation, weakContainer, fromView, toView](bool finished) {
            auto self = weakSelf.lock();
            // The stack may have ended the transition early (another push or pop came).
            if (!self || !self->_context || self->_generation != generation) return;
            // There is no interactive pop here, so a transition is never cancelled half way.
            if (auto box = weakContainer.lock()) {
                fromView->setFrame(box->bounds());
                toView->setFrame(box->bounds());
            }
            self->_context->completeTransition(finished);
        });
}

void ZVNavigationControllerTransition::animationEnded(bool) {
    _context = nullptr;
}
