/*
 * Keeps one process-wide list of default-value objects, keyed by class and container classes, and
 * picks those that apply to a given object. proxy finds or makes an entry; visit gathers the
 * entries that match the object's class and surroundings, sorts them most specific first and
 * offers them to fn until it returns true. The list has no lock, so calls must stay on one thread.
 */
#include "ui/Appearance.h"

#include "ui/PopoverController.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/internal/PopoverView.h"

#include <algorithm>

namespace ui {

namespace {
struct Entry {
    const ClassInfo* cls;
    std::vector<const ClassInfo*> containers;
    std::shared_ptr<Object> proxy;
    size_t order;
};
std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}
size_t gNextOrder = 0;

// Views and controllers from the context outwards, the popovers they sit in included.
std::vector<const Object*> containerChain(const View* context) {
    std::vector<const Object*> chain;
    for (auto v = context ? const_cast<View*>(context)->sharedAs<View>() : nullptr; v; v = v->superview()) {
        chain.push_back(v.get());
        if (auto c = v->viewController()) chain.push_back(c.get());
        if (auto* pv = dynamic_cast<const PopoverView*>(v.get()))
            if (auto p = pv->popover()) chain.push_back(p.get());
    }
    return chain;
}

// Matches the containers as an ordered subsequence, gaps allowed: for the chain {bar, view,
// popover}, {bar, popover} matches but {popover, bar} does not. One chain element serves one
// container only, and an empty chain fails a non-empty list.
bool contained(const std::vector<const ClassInfo*>& containers, const std::vector<const Object*>& chain) {
    size_t at = 0;
    for (const ClassInfo* c : containers) {
        while (at < chain.size() && !chain[at]->isKindOfClass(*c))
            ++at;
        if (at == chain.size()) return false;
        ++at;
    }
    return true;
}
} // namespace

Object& Appearance::proxy(const ClassInfo& cls, std::vector<const ClassInfo*> containers,
                          const std::function<std::shared_ptr<Object>()>& make) {
    for (auto& e : entries())
        if (e.cls == &cls && e.containers == containers) return *e.proxy;
    entries().push_back({&cls, std::move(containers), make(), gNextOrder++});
    return *entries().back().proxy;
}

bool Appearance::isProxy(const Object& object) {
    for (auto& e : entries())
        if (e.proxy.get() == &object) return true;
    return false;
}

bool Appearance::hasProxies() {
    return !entries().empty();
}

void Appearance::reset() {
    entries().clear();
}

void Appearance::visit(const Object& object, const View* context,
                       const std::function<bool(const Object&)>& fn) {
    // A proxy takes no defaults from other proxies or from itself; reading it gives only its own
    // values.
    if (isProxy(object)) return;
    struct Match {
        const Entry* e;
        int classDistance;
    };
    std::vector<Match> matches;
    std::vector<const Object*> chain;
    bool chainReady = false;
    for (auto& e : entries()) {
        // Steps up from the object's class to the entry's: 0 for the same class, 1 for its direct
        // superclass. Running out of superclasses means no match.
        int distance = 0;
        const ClassInfo* c = &object.classInfo();
        while (c && c != e.cls) {
            c = c->superclass();
            ++distance;
        }
        if (!c) continue;
        if (!e.containers.empty()) {
            if (!chainReady) {
                chain = containerChain(context);
                chainReady = true;
            }
            if (!contained(e.containers, chain)) continue;
        }
        matches.push_back({&e, distance});
    }
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.classDistance != b.classDistance) return a.classDistance < b.classDistance;
        if (a.e->containers.size() != b.e->containers.size())
            return a.e->containers.size() > b.e->containers.size();
        return a.e->order > b.e->order;
    });
    // The matches point into the list, so fn must not add or reset proxies.
    for (auto& m : matches)
        if (fn(*m.e->proxy)) return;
}

} // namespace ui
