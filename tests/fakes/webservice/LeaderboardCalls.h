#pragma once
// The fake's leaderboard calls: a ranked list per board (repetitions, records), for friends or
// the whole community, made up from a rule so that any range of any size can be asked for,
// and the landing page of both boards.
//
// Their shape lives in a LeaderboardCallsState. addLeaderboardCalls() (re)installs the calls
// with a fresh state and returns it, so a test decides how long the lists are and where the
// asking user stands:
//
//   auto boards = fakews::addLeaderboardCalls(fake);
//   boards->update([](LeaderboardCallsState& s) { s.community = {5000, 2345}; s.varied = true; });
//
// A test that must decide when an answer arrives holds it with Fault::hold (FakeWebService.h).
#include "fakes/webservice/FakeWebService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace fakews {

// A ranked list: how many entries it has and which of them is the asking user's.
struct LeaderboardList {
    int64_t entries = 0;
    int64_t userEntry = 0;
};

struct LeaderboardCallsState {
    LeaderboardList community{250, 42};
    LeaderboardList friends{12, 5};
    // Off: every other entrant is "Entrant <n>", and a list scores the same in every period.
    // On: made-up names ("Lena K."), different on the friends list than on the community list
    // at the same place, and scores that grow with the period (week, month, year, overall), so
    // that rows of another list or period can be told apart.
    bool varied = false;
    // On: the asking user's own entry scores the sessions uploaded to the fake (every period
    // alike): the repetitions of all their sets, on the records board the most in one set.
    // Off (or nothing uploaded): the user's entry scores by the rule like every other.
    bool scoreUploads = false;
};

class LeaderboardCalls {
public:
    LeaderboardCallsState snapshot() const;
    void update(const std::function<void(LeaderboardCallsState&)>& change);

    // What the list answers for an entry (1-based) of a board, as the service sends it.
    // `period`: 1 week, 2 month, 3 year, anything else overall.
    static Json entry(const LeaderboardCallsState& state, bool records, bool friendsOnly, int period,
                      uint64_t user, const std::string& userName, int64_t number);

private:
    friend std::shared_ptr<LeaderboardCalls> addLeaderboardCalls(FakeWebService& service);
    mutable std::mutex _mutex;
    LeaderboardCallsState _state;
};

std::shared_ptr<LeaderboardCalls> addLeaderboardCalls(FakeWebService& service);

} // namespace fakews
