#pragma once
// Private to the ui target: what a presenting controller remembers of a presentation.
#include "ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {

struct ViewController::Presentation {
    ModalPresentationStyle style = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle transition = ModalTransitionStyle::CoverVertical;
    // Where the presented view went and where the presenting view was.
    std::weak_ptr<View> container;
    std::weak_ptr<View> hostSuperview;
    Rect hostFrame;
    size_t hostIndex = 0;
    bool animated = false;
    std::function<void()> completion;
    // What typing went to when the screen came over it: it takes the keys again once the screen
    // has gone, if a field of the screen had taken them.
    std::weak_ptr<View> coveredResponder;
    // Bumped when a transition is finished early, so that its animation's end does nothing.
    uint64_t generation = 0;
};

} // namespace ui
