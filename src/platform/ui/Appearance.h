#pragma once
#include "ui/Object.h"
#include "ui/Reflection.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class View;

// Look defaults per kind of control ("appearance proxies"). A proxy is an object of the class
// that is never shown; what is set on it becomes the default of every object of that class
// (and its subclasses), optionally only when shown inside containers of given classes (view
// or controller classes, innermost first). A value set on an object itself always wins; among
// proxies the closest class, then the longest containment, then the latest proxy counts.
// Defaults are read when an object draws, so proxies set before a view shows apply to it even
// when the view was made earlier.
//
//   Appearance::of<NavigationBar>().setBarTintColor(Color::blackColor());
//   Appearance::whenContainedIn<NavigationBar>({&PopoverController::staticClassInfo()})
//       .setBackgroundImage(image, BarMetrics::Default);
//
// The classes that take proxies: NavigationBar, Toolbar, TabBar, BarButtonItem,
// SegmentedControl (and tint colours of any view). Main thread only.
class Appearance {
public:
    template <class T> static T& of() { return whenContainedIn<T>({}); }
    template <class T> static T& whenContainedIn(std::vector<const ClassInfo*> containers) {
        return static_cast<T&>(proxy(T::staticClassInfo(), std::move(containers),
                                     [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); }));
    }

    static bool isProxy(const Object& object);
    static bool hasProxies();

    // The first value `get` finds on the proxies that apply to `object` shown inside
    // `context` (the view itself, or for a bar item the bar that shows it), most specific
    // first. `get` reads what was set on a proxy (explicit values only).
    template <class T, class R>
    static std::optional<R> find(const T& object, const View* context,
                                 const std::function<std::optional<R>(const T&)>& get) {
        std::optional<R> out;
        if (!hasProxies()) return out;
        visit(object, context, [&](const Object& p) {
            if (auto* t = dynamic_cast<const T*>(&p)) out = get(*t);
            return out.has_value();
        });
        return out;
    }

    // Forgets every proxy (tests).
    static void reset();

private:
    static Object& proxy(const ClassInfo& cls, std::vector<const ClassInfo*> containers,
                         const std::function<std::shared_ptr<Object>()>& make);
    static void visit(const Object& object, const View* context,
                      const std::function<bool(const Object&)>& fn);
};

} // namespace ui
