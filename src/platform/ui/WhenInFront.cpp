/*
 * Runs one of two callbacks according to a screen's presence, or keeps both until that is settled.
 * run() answers at once for a screen in front or left; a covered one joins a shared list, and the
 * first to wait subscribes to the screens-changed notification, whose handler goes through the
 * list again. The subscription ends once the list is empty.
 */
#include "ui/WhenInFront.h"

#include "core/NotificationCenter.h"
#include "ui/ViewController.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

struct Waiting {
    std::weak_ptr<ViewController> screen;
    std::function<void()> shown;
    std::function<void()> left;
};

// The work that waits for its screen, looked at again whenever the screens change.
struct Waiters {
    std::vector<std::shared_ptr<Waiting>> list;
    core::Observation observation;

    void screensChanged() {
        // What runs may change the screens again (and add waiters): each is taken out first.
        auto waiting = list;
        for (const auto& w : waiting) {
            auto screen = w->screen.lock();
            // Screens are held weakly, so one destroyed while waiting counts as left.
            const ScreenPresence presence = screen ? screen->presence() : ScreenPresence::Left;
            if (presence == ScreenPresence::Covered) continue;
            auto it = std::find(list.begin(), list.end(), w);
            // An earlier callback may have re-entered this method and dealt with this entry; its
            // absence from the live list keeps it from running twice.
            if (it == list.end()) continue;
            list.erase(it);
            auto run = presence == ScreenPresence::InFront ? std::move(w->shown) : std::move(w->left);
            if (run) run();
        }
        if (list.empty()) observation.reset();
    }
};

Waiters& waiters() {
    static Waiters* shared = new Waiters; // the notification centre may outlive statics
    return *shared;
}

} // namespace

void WhenInFront::run(const std::shared_ptr<ViewController>& screen, std::function<void()> shown,
                      std::function<void()> left) {
    const ScreenPresence presence = screen ? screen->presence() : ScreenPresence::Left;
    if (presence == ScreenPresence::InFront) {
        if (shown) shown();
        return;
    }
    if (presence == ScreenPresence::Left) {
        if (left) left();
        return;
    }
    Waiters& all = waiters();
    all.list.push_back(std::make_shared<Waiting>(Waiting{screen, std::move(shown), std::move(left)}));
    if (!all.observation)
        all.observation = core::NotificationCenter::defaultCenter().addObserver(
            kScreensDidChangeNotification, nullptr,
            [](const core::Notification&) { waiters().screensChanged(); });
}

} // namespace ui
