// Modal presentation: a controller shown over the window or over a context controller's view.
#include "ui/ViewController.h"

#include "core/Format.h"
#include "core/Log.h"
#include "ui/Window.h"
#include "ui/internal/Presentation.h"

#include <algorithm>

namespace ui {

namespace {
// Subviews run from back to front, so this index lets finishPresentation note where a view stood
// and the dismissal put it back between the same siblings. Without a superview the answer is 0.
size_t indexInSuperview(const View& v) {
    auto sup = v.superview();
    if (!sup) return 0;
    auto& subs = sup->subviews();
    auto it = std::find_if(subs.begin(), subs.end(), [&](auto& s) { return s.get() == &v; });
    return static_cast<size_t>(it - subs.begin());
}

std::shared_ptr<ViewController> topAncestor(std::shared_ptr<ViewController> c) {
    while (auto p = c->parentViewController())
        c = p;
    return c;
}

bool takesKeysInItsWindow(const View& view) {
    auto window = view.window();
    return window && window->isInFront(view);
}

// A screen gone, the field it covered types again where it left off. While the screen was up a
// field of its own may have taken the keys (and kept them on leaving with it); one that the
// uncovered screen chose itself as it appeared stays.
void giveKeysBackTo(View& covered) {
    // A first responder that is not a view casts to null here and so does not hold on to the keys.
    auto current = std::dynamic_pointer_cast<View>(Responder::firstResponder());
    if (current.get() == &covered || (current && takesKeysInItsWindow(*current))) return;
    // The covered field gets the keys only when it is in a window and in front there; if something
    // else still lies over it, the keys stay as they are.
    if (takesKeysInItsWindow(covered)) covered.becomeFirstResponder();
}
} // namespace

// CurrentContext climbs from this controller through its parents to the nearest one that defines a
// context. When none does, it falls back to the topmost parent like the other styles, so callers
// must check _definesContext on the result again.
std::shared_ptr<ViewController> ViewController::presentationContext(ModalPresentationStyle style) {
    auto self = sharedAs<ViewController>();
    if (style == ModalPresentationStyle::CurrentContext)
        for (auto c = self; c; c = c->parentViewController())
            if (c->_definesContext) return c;
    return topAncestor(self);
}

// Changes no state, so it can be asked at will. Unable means the pair itself cannot be shown as
// things stand; Busy means the host is occupied by another presentation or dismissal. The reason
// is written only when the answer is not Free.
ViewController::PresentationReadiness
ViewController::readinessToPresent(const std::shared_ptr<ViewController>& controller, std::string& reason) {
    auto self = sharedAs<ViewController>();
    if (!controller || controller == self) {
        reason = "Attempt to present a controller on itself or none";
        return PresentationReadiness::Unable;
    }
    // The presenter link is weak, so a controller whose presenter is gone no longer counts as
    // shown through it; a parent or a view in a window still rules it out.
    if (controller->_presenting.lock() || controller->parentViewController() ||
        (controller->_view && controller->_view->window())) {
        reason = core::format("Attempt to present %s which is already shown", controller->className());
        return PresentationReadiness::Unable;
    }
    auto host = presentationContext(controller->_presentationStyle);
    if (host->_presented) {
        reason = core::format("Attempt to present %s on %s which is already presenting %s",
                              controller->className(), host->className(), host->_presented->className());
        return PresentationReadiness::Busy;
    }
    // Here the host is itself the screen sliding in or out over another controller, not the one
    // that presents.
    if (host->_beingPresented || host->_beingDismissed) {
        reason = core::format("Attempt to present %s on %s while a presentation is in progress",
                              controller->className(), host->className());
        return PresentationReadiness::Busy;
    }
    if (!host->_view || !host->_view->window()) {
        reason = core::format("Attempt to present %s on %s whose view is not in the window hierarchy",
                              controller->className(), host->className());
        return PresentationReadiness::Unable;
    }
    return PresentationReadiness::Free;
}

ViewController::PresentationReadiness
ViewController::readinessToPresent(const std::shared_ptr<ViewController>& controller) {
    std::string reason;
    return readinessToPresent(controller, reason);
}

// On refusal the completion is dropped uncalled and false is returned, so the caller must look at
// the result. Otherwise it moves into the host's Presentation record, and finishPresentation runs
// it. The host that keeps the record may be an ancestor of this controller.
bool ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    std::string reason;
    if (readinessToPresent(controller, reason) != PresentationReadiness::Free) {
        if (controller && controller.get() != this) core::logWarning("ui", "%s", reason);
        return false;
    }
    auto host = presentationContext(controller->_presentationStyle);
    auto hostView = host->_view;
    auto window = hostView->window();
    // The style alone is not enough: presentationContext may have fallen back to the topmost
    // parent, and that case is shown full screen.
    bool context = controller->_presentationStyle == ModalPresentationStyle::CurrentContext &&
                   host->_definesContext && hostView->superview();
    std::shared_ptr<View> container =
        context ? hostView->superview() : std::static_pointer_cast<View>(window);
    // In a context the new view becomes a sibling of the host's view, so it takes that view's
    // frame in their common superview; otherwise it fills the window.
    Rect frame = context ? hostView->frame() : window->bounds();
    if (!View::areAnimationsEnabled()) animated = false;

    auto pr = std::make_unique<Presentation>();
    pr->style = context ? ModalPresentationStyle::CurrentContext : ModalPresentationStyle::FullScreen;
    pr->transition = controller->_transitionStyle;
    pr->container = container;
    pr->hostSuperview = hostView->superview();
    pr->hostFrame = hostView->frame();
    pr->hostIndex = indexInSuperview(*hostView);
    pr->animated = animated;
    pr->completion = std::move(completion);
    // Only a responder in this same window is remembered; finishDismissal offers it the keys
    // again.
    if (auto editing = std::dynamic_pointer_cast<View>(Responder::firstResponder());
        editing && editing->window() == window)
        pr->coveredResponder = editing;
    // The links and flags are set before the view loads and the appearance calls run, so a
    // presentation asked of this host from inside them is answered Busy instead of starting a
    // second one.
    host->_presentation = std::move(pr);
    host->_presented = controller;
    controller->_presenting = host;
    controller->_beingPresented = true;

    controller->loadViewIfNeeded();
    host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    auto v = controller->_view;
    v->setFrame(frame);
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // Directly above the host's view, siblings that lay over the host, such as a bar, also stay
    // over the new screen.
    if (context)
        container->insertSubviewAbove(v, hostView);
    else
        window->addSubview(v);
    // With the new screen in place the window may turn to an orientation it supports, so the
    // bounds are read again: a frame of 320 by 480 taken earlier would be wrong in a window now
    // 480 by 320.
    if (!context) {
        window->ensureSupportedOrientation();
        frame = window->bounds();
        v->setFrame(frame);
    }
    StatusBar::update();
    screensDidChange();
    // Without animation the whole presentation ends here, and the completion has run before this
    // method returns.
    if (!animated) {
        host->finishPresentation();
        return true;
    }
    // finishPresentation raises the generation, which makes a late animation callback harmless. If
    // the slide starts at generation 4 and a dismissal ends it early, the record stands at 5 and
    // the callback, still holding 4, does nothing. The weak host keeps the animation from
    // prolonging the host's life.
    uint64_t generation = host->_presentation->generation;
    std::weak_ptr<ViewController> weakHost = host;
    auto done = [weakHost, generation](bool) {
        auto h = weakHost.lock();
        if (h && h->_presentation && h->_presentation->generation == generation && h->_presented &&
            h->_presented->_beingPresented)
            h->finishPresentation();
    };
    if (controller->_transitionStyle == ModalTransitionStyle::CrossDissolve) {
        v->setAlpha(0);
        View::animate(
            kPresentationDuration, [v] { v->setAlpha(1); }, done);
    } else {
        // The slide starts one container height below the final place: in a container 480 high, a
        // frame at y 0 starts at y 480.
        v->setFrame(frame.offsetBy(0, container->bounds().height()));
        View::animate(
            kPresentationDuration, 0, AnimationOption::CurveEaseOut, [v, frame] { v->setFrame(frame); },
            done);
    }
    return true;
}

// Reached from the unanimated path, from the end of the animation and from a dismissal that cuts a
// running presentation short. Does nothing when the record or the presented controller is already
// gone.
void ViewController::finishPresentation() {
    auto keep = sharedAs<ViewController>();
    auto controller = _presented;
    if (!controller || !_presentation) return;
    auto& pr = *_presentation;
    ++pr.generation;
    controller->_beingPresented = false;
    // Covering the whole window, the presenting view leaves it until the dismissal.
    if (pr.style == ModalPresentationStyle::FullScreen && _view && _view->superview()) {
        // Place and frame are noted afresh, since the orientation step or other changes during the
        // animation may have moved the view since the record was made.
        pr.hostSuperview = _view->superview();
        pr.hostFrame = _view->frame();
        pr.hostIndex = indexInSuperview(*_view);
        _view->removeFromSuperview();
    }
    endAppearanceTransition();
    controller->endAppearanceTransition();
    // Taken out of the record because a later dismissal stores its own completion in the same
    // field.
    auto completion = std::move(pr.completion);
    pr.completion = nullptr;
    screensDidChange();
    // Comes last, as the completion may dismiss at once and so free the record that pr refers to.
    if (completion) completion();
}

// Climbs from this controller through its parents; at each step a screen it presents goes before
// the one presenting it. With A presenting B and B presenting C, a call on C or on B removes C,
// and a call on A removes both.
void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    auto self = sharedAs<ViewController>();
    std::shared_ptr<ViewController> host;
    for (auto c = self; c && !host; c = c->parentViewController()) {
        if (c->_presented)
            host = c;
        else if (auto p = c->_presenting.lock())
            host = p;
    }
    // With nothing to dismiss the completion still runs, so callers can wait for it either way.
    if (!host || !host->_presented || !host->_presentation) {
        if (completion) completion();
        return;
    }
    // A presentation still sliding in ends at once.
    if (host->_presented->_beingPresented) host->finishPresentation();
    // Lists the controllers above the host from the lowest to the topmost. It is a function
    // because ending a dismissal higher up shortens the chain, which must then be collected again.
    auto chainOf = [&host] {
        std::vector<std::shared_ptr<ViewController>> out;
        for (auto c = host->_presented; c; c = c->_presented)
            out.push_back(c);
        return out;
    };
    auto chain = chainOf();
    for (auto& c : chain) {
        if (!c->_beingDismissed) continue;
        auto inFlight = c->_presenting.lock();
        if (inFlight == host) {
            // This very dismissal is under way: the caller hears of its end as well (a request
            // dropped here would leave its completion, and whoever waits on it, hanging).
            auto& pending = host->_presentation->completion;
            pending = [first = std::move(pending), then = std::move(completion)] {
                if (first) first();
                if (then) then();
            };
            return;
        }
        // One higher up is under way (a page closing over the sheet that is now closed): it
        // ends at once, and this one takes everything above the host.
        if (inFlight) inFlight->finishDismissal();
        // The loop runs over the very vector replaced here, so it has to be left at once.
        chain = chainOf();
        break;
    }
    // Only the topmost screen is seen leaving, so it alone is animated and told that it
    // disappears; those between it and the host get no appearance calls here.
    auto top = chain.back();
    if (!View::areAnimationsEnabled()) animated = false;
    auto& pr = *host->_presentation;
    pr.completion = std::move(completion);
    top->_beingDismissed = true;
    top->beginAppearanceTransition(false, animated);
    host->beginAppearanceTransition(true, animated);
    auto hostView = host->_view;
    // A full screen presentation took the host's view out, so it goes back before the animation
    // uncovers it. In a context it never left and is skipped.
    if (hostView && !hostView->superview())
        if (auto sup = pr.hostSuperview.lock()) {
            hostView->setFrame(pr.hostFrame);
            // Siblings may have gone in the meantime: a stored index of 3 with two subviews left
            // becomes 2, the front.
            sup->insertSubviewAtIndex(hostView, std::min(pr.hostIndex, sup->subviews().size()));
        }
    // The screens in between go first, so that the top one slides away over the host's view and
    // not over them.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        if (chain[i]->_view) chain[i]->_view->removeFromSuperview();
    // A top screen without a placed view has nothing to animate, and no callback would come to end
    // the dismissal.
    if (!animated || !top->_view || !top->_view->superview()) {
        host->finishDismissal();
        return;
    }
    auto v = top->_view;
    uint64_t generation = ++pr.generation;
    std::weak_ptr<ViewController> weakHost = host;
    auto done = [weakHost, generation](bool) {
        auto h = weakHost.lock();
        if (h && h->_presentation && h->_presentation->generation == generation) h->finishDismissal();
    };
    if (pr.transition == ModalTransitionStyle::CrossDissolve) {
        View::animate(
            kPresentationDuration, [v] { v->setAlpha(0); }, done);
    } else {
        Rect end = v->frame().offsetBy(0, v->superview()->bounds().height());
        View::animate(
            kPresentationDuration, 0, AnimationOption::CurveEaseIn, [v, end] { v->setFrame(end); }, done);
    }
}

// Takes down everything above this controller in one go, whether the animation ended, there was
// none, or a dismissal further down cut in. A second call finds no record and returns.
void ViewController::finishDismissal() {
    auto keep = sharedAs<ViewController>();
    if (!_presented || !_presentation) return;
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto c = _presented; c; c = c->_presented)
        chain.push_back(c);
    auto top = chain.back();
    if (top->_view) {
        top->_view->removeFromSuperview();
        // A cross dissolve ends at alpha 0; without this the same controller would stay invisible
        // if it were later presented with a slide.
        top->_view->setAlpha(1);
    }
    auto completion = std::move(_presentation->completion);
    auto covered = _presentation->coveredResponder.lock();
    // The local chain keeps the controllers alive while the links between them are cut, so the top
    // one can still get its last appearance call below.
    for (auto& c : chain) {
        c->_presenting.reset();
        c->_presented = nullptr;
        c->_presentation.reset();
    }
    _presented = nullptr;
    _presentation.reset();
    // Links, record and flag are all cleared before the calls below, so a new presentation asked
    // from an appearance method or the completion does not find this one still in the way.
    top->_beingDismissed = false;
    if (_view)
        if (auto w = _view->window()) {
            w->ensureSupportedOrientation();
            // Uncovered, the interface follows the device again where it may.
            w->rotateToInterfaceOrientation(device::Device::current().interfaceOrientation());
        }
    top->endAppearanceTransition();
    endAppearanceTransition();
    // Has to follow endAppearanceTransition: a field the uncovered screen chose while appearing
    // then already holds the keys and keeps them.
    if (covered) giveKeysBackTo(*covered);
    StatusBar::update();
    screensDidChange();
    if (completion) completion();
}

} // namespace ui
