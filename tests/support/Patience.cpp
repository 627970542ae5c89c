/*
 * Decides whether a wait should continue by sampling a busy-time counter against the steady clock.
 * The constructor takes the first sample; goesOn() adds more as the waiter polls it, and past the
 * bound compares the newest with the oldest kept. patienceWith() supplies a counter that sums
 * schedstat times over a process's threads.
 */
#include "support/Patience.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace testsupport {

namespace {

// How often the work is looked at while the bound lasts.
constexpr double kLookEvery = 0.25;

// A thread's seconds at work from its schedstat ("run waited timeslices", in nanoseconds).
double schedstatSeconds(const std::filesystem::path& task) {
    std::ifstream schedstat(task / "schedstat");
    double ran = 0, waited = 0;
    return schedstat >> ran >> waited ? (ran + waited) / 1e9 : 0;
}

double secondsSince(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

} // namespace

Patience::Patience(double bound, std::function<double()> atWork)
    : _bound(bound)
    , _atWork(std::move(atWork)) {
    look(0);
}

void Patience::look(double now) {
    _looks.push_back({now, _atWork()});
    // Drops the front only once the next look is itself 10 s old, so the window still spans the
    // full 10 s: at 60, the front is the latest look taken at or before 50.
    while (_looks.size() > 2 && _looks[1].at <= now - kLately)
        _looks.erase(_looks.begin());
}

bool Patience::goesOn() {
    const double now = secondsSince(_began);
    if (now < _bound) {
        if (now - _looks.back().at >= kLookEvery) look(now);
        return true;
    }
    if (now >= kMostPatience) return false;
    // Judged at once at the bound, then at every look.
    if (_judged && now - _looks.back().at < kLookEvery) return true;
    _judged = true;
    look(now);
    const Look& then = _looks.front();
    // Over a 10 s window this asks for 0.5 s of work, summed over the threads.
    return _looks.back().busy - then.busy >= kIdleShare * (now - then.at);
}

bool Patience::pastTheBound() const {
    return secondsSince(_began) >= _bound;
}

std::string Patience::waited(const std::string& what) const {
    std::ostringstream out;
    out << "waited " << static_cast<int>(secondsSince(_began) + 0.5) << " s of real time (" << _bound
        << " s, and on while " << what << " was at work, up to " << kMostPatience << " s)";
    return out.str();
}

double WorkSeen::look(long pid) {
    if (pid != _pid) _threads.clear();
    _pid = pid;
    if (pid <= 0) return 0;
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        double& seen = _threads[task.path().filename()];
        // A thread that ends between the listing and the read gives 0, and the maximum keeps its
        // earlier count.
        seen = std::max(seen, schedstatSeconds(task.path()));
    }
    double seconds = 0;
    for (const auto& [thread, atWork] : _threads)
        seconds += atWork;
    return seconds;
}

double threadAtWorkSeconds(long pid, long thread) {
    return schedstatSeconds("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread));
}

Patience patienceWith(const long& pid, double bound) {
    // The reference lets a pid filled in later be seen; copies of the function share one WorkSeen.
    return Patience(bound, [&pid, seen = std::make_shared<WorkSeen>()] { return seen->look(pid); });
}

} // namespace testsupport
