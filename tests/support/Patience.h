#pragma once
// How long a test waits on work it cannot hurry: a bound in seconds of real time, far beyond what
// the work takes on a loaded machine, and past it patience for as long as the work goes on. Work
// is judged by the scheduler's own count (time run, or waited to run on a loaded machine): what
// was at work for a twentieth of the last 10 seconds goes on, what sat idle has stopped short (it
// hangs, or waits for something that does not come). At most 10 minutes.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

class Patience {
public:
    static constexpr double kMostPatience = 600;
    static constexpr double kLately = 10;
    static constexpr double kIdleShare = 0.05;

    // `atWork`: the seconds what is waited on has been at work so far (WorkSeen).
    Patience(double bound, std::function<double()> atWork);

    // Whether to wait on: always before the bound; past it while what is waited on was at work
    // lately (over the time since the wait began, when that is less than 10 seconds).
    bool goesOn();
    bool pastTheBound() const;
    // What it waited, for a message: "waited 75 s of real time (60 s, and on while <what> was at
    // work, up to 600 s)".
    std::string waited(const std::string& what) const;

private:
    struct Look {
        double at, busy;
    };
    void look(double now);

    const double _bound;
    const std::function<double()> _atWork;
    const std::chrono::steady_clock::time_point _began = std::chrono::steady_clock::now();
    std::vector<Look> _looks;
    bool _judged = false;
};

// The seconds the threads of the process `pid` have been at work (run, or waited to run), as seen
// at each look: a thread that has ended keeps what it had done at the last look before its end, so
// that the count never goes back as a process ends its threads. 0 while `pid` is 0; a look at
// another process begins a new count.
class WorkSeen {
public:
    double look(long pid);

private:
    long _pid = 0;
    std::map<std::string, double> _threads;
};

// Patience with the process whose id `pid` holds, read at each look (WorkSeen): past the bound, a
// wait goes on while the process is at work (0 while it is not known: the wait ends at the bound).
// `pid` outlives the patience.
Patience patienceWith(const long& pid, double bound);

// The seconds one thread `thread` of the process `pid` has been at work; 0 when unknown.
double threadAtWorkSeconds(long pid, long thread);

} // namespace testsupport
