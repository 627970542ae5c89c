#include "ui/TargetAction.h"

#include "ui/KeyValue.h"

#include <cstdio>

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
        std::fprintf(stderr, "ui: %s does not answer action %s\n", t->className().c_str(), selector.c_str());
        return false;
    }
    std::vector<Variant> args;
    if (m->argumentCount() >= 1) args.push_back(Variant(sender));
    while (args.size() < m->argumentCount())
        args.push_back(Variant());
    return static_cast<bool>(invokeSelector(*t, selector, args));
}

} // namespace ui
