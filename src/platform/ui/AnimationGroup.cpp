/*
 * Joins several animation completions into one: track counts a wrapper in, its call counts it out,
 * and the group's completion runs at most once, after seal, with true only if no wrapper reported
 * false.
 */
#include "ui/internal/AnimationGroup.h"

#include "core/RunLoop.h"

namespace ui {

std::shared_ptr<AnimationGroup> AnimationGroup::create(std::function<void(bool)> completion) {
    auto g = std::make_shared<AnimationGroup>();
    g->_completion = std::move(completion);
    return g;
}

std::function<void(bool)> AnimationGroup::track(std::function<void(bool)> inner) {
    ++_pending;
    return [self = shared_from_this(), inner = std::move(inner)](bool finished) {
        if (inner) inner(finished);
        self->finishOne(finished);
    };
}

void AnimationGroup::seal() {
    if (_sealed) return;
    _sealed = true;
    if (_pending == 0) {
        // Nothing animates: the completion still runs, but never from inside the caller.
        core::RunLoop::main().async([self = shared_from_this()] { self->complete(); });
    }
}

void AnimationGroup::finishOne(bool finished) {
    if (!finished) _finished = false;
    if (--_pending == 0 && _sealed) complete();
}

void AnimationGroup::complete() {
    if (_done) return;
    _done = true;
    // Moved out first, so what the completion captured is released on return even while wrappers
    // still hold the group.
    auto completion = std::move(_completion);
    _completion = nullptr;
    if (completion) completion(_finished);
}

} // namespace ui
