#pragma once
// Private to the ui target: completion bookkeeping shared by the animations of one call.
#include <functional>
#include <memory>

namespace ui {

// Counts the animations of one animate call (or transaction); runs the completion once, when
// the last has ended, with finished = every animation ran to its end. When sealed with no
// animation, the completion runs on the next turn of the run loop.
class AnimationGroup : public std::enable_shared_from_this<AnimationGroup> {
public:
    static std::shared_ptr<AnimationGroup> create(std::function<void(bool)> completion);
    // Wraps an animation's own completion so that the group hears of its end.
    std::function<void(bool)> track(std::function<void(bool)> inner = {});
    // No more animations join; completes now if none are pending.
    void seal();
    bool isSealed() const { return _sealed; }

private:
    void finishOne(bool finished);
    void complete();
    std::function<void(bool)> _completion;
    int _pending = 0;
    bool _finished = true;
    bool _sealed = false;
    bool _done = false;
};

class AnimationGroup;
std::shared_ptr<AnimationGroup> currentTransactionGroup();

} // namespace ui
