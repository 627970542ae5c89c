#pragma once
#include "ui/Object.h"
#include "ui/Reflection.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

// One action of a control or gesture recogniser: a target's method found by its selector
// text, or a bound member function, or a plain callback. Targets are held weakly.
struct TargetAction {
    using Fn = std::function<void(const std::shared_ptr<Object>& sender)>;
    std::weak_ptr<Object> target;
    bool hasTarget = false;
    std::string selector; // reflection: "count:" (sender) or "refresh" (no argument)
    Fn fn;
    unsigned events = 0;

    // Runs the action; false when the target is gone or the selector unknown.
    bool send(const std::shared_ptr<Object>& sender) const;
};

namespace detail {
// Binds target->method for an action: the method takes nothing, the sender as a shared_ptr
// of its class, or a reference to it.
template <class T, class M> TargetAction::Fn bindAction(const std::shared_ptr<T>& target, M method) {
    std::weak_ptr<T> weak = target;
    using Args = typename MemberFn<M>::Args;
    return [weak, method](const std::shared_ptr<Object>& sender) {
        auto t = weak.lock();
        if (!t) return;
        if constexpr (std::tuple_size_v<Args> == 0) {
            ((*t).*method)();
        } else {
            using A = Decayed<std::tuple_element_t<0, Args>>;
            if constexpr (IsSharedPtr<A>::value) {
                ((*t).*method)(std::dynamic_pointer_cast<typename IsSharedPtr<A>::element>(sender));
            } else {
                auto s = std::dynamic_pointer_cast<A>(sender);
                if (s) ((*t).*method)(*s);
            }
        }
    };
}
} // namespace detail

} // namespace ui
