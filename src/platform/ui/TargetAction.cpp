/*
 * Runs a stored action: a callback wins if there is one, otherwise the weakly held target is
 * locked, its method looked up by selector text, and called with the sender first and empty
 * Variants for any further parameters.
 */
#include "ui/TargetAction.h"

#include "ui/KeyValue.h"

#include "core/Console.h"
#include "core/Format.h"

namespace ui {

bool TargetAction::send(const std::shared_ptr<Object>& sender) const {
    if (fn) {
        fn(sender);
        return true;
    }
    if (!hasTarget) return false;
    auto t = target.lock();
    if (!t) return false;
    const MethodInfo* m = t->classInfo().findMethod(selector);
    if (!m) {
        core::Console::error(
            core::format("ui: %s does not answer action %s", t->className().c_str(), selector.c_str()));
        return false;
    }
    std::vector<Variant> args;
    if (m->argumentCount() >= 1) args.push_back(Variant(sender));
    while (args.size() < m->argumentCount())
        args.push_back(Variant());
    return static_cast<bool>(invokeSelector(*t, selector, args));
}

} // namespace ui
