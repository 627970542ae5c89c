#pragma once
// Private to the ui target: the animate-call context that layer setters consult.
#include "ui/internal/AnimationGroup.h"

#include <memory>

namespace ui {

struct LayerBacking;
void destroyLayerBacking(LayerBacking* b); // Renderer.cpp
LayerBacking* createLayerBacking();        // Renderer.cpp

struct ViewAnimationContext {
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    std::shared_ptr<AnimationGroup> group;

    // The innermost animate call running on this thread, or null.
    static ViewAnimationContext* current();
    static void push(ViewAnimationContext* ctx);
    static void pop();
    // A stretch of code where view changes never animate (transitions, performWithoutAnimation).
    static void pushSuppressed();
};

} // namespace ui
