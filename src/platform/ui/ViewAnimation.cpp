/*
 * Runs blocks of view changes under an animation context, or under a suppressed one that makes
 * them land at once. A stack of context pointers carries the settings: an entry point pushes a
 * context, runs the caller's block and pops it again, and current() gives the innermost one, so
 * nested calls override the outer ones. Completions travel in an AnimationGroup, which is sealed
 * only after the block has run and a transition, if there is one, has been tracked.
 */
#include "ui/internal/ViewAnimation.h"
#include "core/Clock.h"
#include "core/RunLoop.h"
#include "ui/Renderer.h"
#include "ui/View.h"

#include <vector>

namespace ui {

namespace {
// The stack holds plain pointers and owns nothing, so a context must be popped before it goes out
// of scope: animate() pushes the address of a local.
std::vector<ViewAnimationContext*>& contextStack() {
    static std::vector<ViewAnimationContext*> stack;
    return stack;
}
ViewAnimationContext gSuppressed; // a context without a group: changes apply at once
bool gAnimationsEnabled = true;
} // namespace

ViewAnimationContext* ViewAnimationContext::current() {
    auto& s = contextStack();
    return s.empty() ? nullptr : s.back();
}

void ViewAnimationContext::push(ViewAnimationContext* ctx) {
    contextStack().push_back(ctx);
}

void ViewAnimationContext::pop() {
    if (!contextStack().empty()) contextStack().pop_back();
}

void ViewAnimationContext::pushSuppressed() {
    push(&gSuppressed);
}

void View::animate(double duration, const std::function<void()>& animations, Completion completion) {
    animate(duration, 0, 0, animations, std::move(completion));
}

void View::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                   Completion completion) {
    auto group = AnimationGroup::create(std::move(completion));
    // A duration of 0 with a delay of 0.5 still takes the animated path; changes apply at once
    // only when neither is positive or animations are off. The flag is read once here, so turning
    // animations off inside the block leaves the context already pushed as it is.
    if (!gAnimationsEnabled || (duration <= 0 && delay <= 0)) {
        ViewAnimationContext::pushSuppressed();
        if (animations) animations();
        ViewAnimationContext::pop();
        group->seal();
        return;
    }
    ViewAnimationContext ctx;
    ctx.duration = std::max(0.0, duration);
    ctx.delay = std::max(0.0, delay);
    ctx.options = options;
    ctx.group = group;
    ViewAnimationContext::push(&ctx);
    if (animations) animations();
    ViewAnimationContext::pop();
    group->seal();
}

void View::setAnimationsEnabled(bool enabled) {
    gAnimationsEnabled = enabled;
}
bool View::areAnimationsEnabled() {
    return gAnimationsEnabled;
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    ViewAnimationContext::pushSuppressed();
    if (changes) changes();
    ViewAnimationContext::pop();
}

namespace {
// Bits 20 to 23 of the options choose the type: 0x500000 shifted right by 20 gives 5, a cross
// dissolve. Values without a case, such as 0 or 3, give None.
TransitionAnimation::Type transitionType(unsigned options) {
    switch ((options >> 20) & 0xF) {
    case 1:
        return TransitionAnimation::Type::FlipFromLeft;
    case 2:
        return TransitionAnimation::Type::FlipFromRight;
    case 5:
        return TransitionAnimation::Type::CrossDissolve;
    case 6:
        return TransitionAnimation::Type::FlipFromTop;
    case 7:
        return TransitionAnimation::Type::FlipFromBottom;
    default:
        return TransitionAnimation::Type::None;
    }
}
} // namespace

void View::transition(const std::shared_ptr<View>& view, double duration, unsigned options,
                      const std::function<void()>& animations, Completion completion) {
    auto group = AnimationGroup::create(std::move(completion));
    if (!view || !gAnimationsEnabled || duration <= 0) {
        performWithoutAnimation(animations);
        group->seal();
        return;
    }
    auto type = transitionType(options);
    std::shared_ptr<Image> snapshot;
    // The picture must be taken before the block runs, while the view still has its old look.
    if (type != TransitionAnimation::Type::None) snapshot = Renderer::renderView(*view, 2.0, false);
    performWithoutAnimation(animations);
    auto a = TransitionAnimation::create(type, snapshot);
    a->duration = duration;
    // Bits 16 to 19 hold the curve: 0x20000 gives 2, ease out, while 0 and unlisted values ease in
    // and out.
    unsigned curve = (options >> 16) & 0xF;
    a->timing = curve == 1   ? TimingFunction::EaseIn
                : curve == 2 ? TimingFunction::EaseOut
                : curve == 3 ? TimingFunction::Linear
                             : TimingFunction::EaseInEaseOut;
    a->blocksInteraction = !(options & AnimationOption::AllowUserInteraction);
    a->completion = group->track();
    view->layer()->addAnimation(a, "transition");
    group->seal();
}

void View::transitionFromView(const std::shared_ptr<View>& from, const std::shared_ptr<View>& to,
                              double duration, unsigned options, Completion completion) {
    if (!from || !to) return;
    auto container = from->superview();
    bool showHide = options & AnimationOption::ShowHideTransitionViews;
    // The captured shared pointers keep both views alive through the swap, even when the superview
    // held the last other reference to the old one.
    auto swap = [from, to, container, showHide] {
        if (showHide) {
            from->setHidden(true);
            to->setHidden(false);
            return;
        }
        // The new view is placed relative to the old one, so the old one may leave the container
        // only afterwards.
        if (container) container->insertSubviewAbove(to, from);
        from->removeFromSuperview();
    };
    // With no superview there is nothing to run the transition on, so the swap happens directly
    // and the group is sealed with nothing tracked.
    if (!container) {
        swap();
        auto group = AnimationGroup::create(std::move(completion));
        group->seal();
        return;
    }
    transition(container, duration, options, swap, std::move(completion));
}

} // namespace ui
