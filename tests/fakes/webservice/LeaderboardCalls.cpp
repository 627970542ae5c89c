// The leaderboard calls (see LeaderboardCalls.h). Unless a test says otherwise, the
// community list has 250 entries with the asking user at entry 42, the friends list 12
// entries with the user at entry 5. Every other entrant's id shares the low 32 bits of the
// user's id, so that a client comparing only 32 bits would mistake them for the user.
#include "fakes/webservice/LeaderboardCalls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace fakews {

namespace {

// Answers two leaderboard calls from computed rows instead of stored ones. A handler reads the
// user (and the filter, where one is taken) from the body, copies the shared state once, and
// boardOf turns it into a Board, which works out a place's id, name and score from its number and
// the board's settings. The state sits behind a mutex in an object that the handlers share with
// the test, so a change made through update shows in later answers. A request is checked before
// any entries are made.
constexpr int kWeek = 1, kMonth = 2, kYear = 3, kOverall = 4;

// A decimal text (the client writes numbers as texts); none for anything else.
std::optional<int64_t> decimal(const Json& body, const char* key) {
    // The tests stand in this order because get_ref throws on a value that is no text. strtoll
    // also takes a leading sign, so "-3" comes back as -3 and callers that need a range check it
    // themselves.
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return std::nullopt;
    const std::string& text = body[key].get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return value;
}

const char* const kFirstNames[] = {"Lena", "Tom",   "Mara",  "Jonas", "Elif", "Paul",  "Sofia",
                                   "Ben",  "Ida",   "Noah",  "Greta", "Luis", "Clara", "Emil",
                                   "Nora", "Finn",  "Hanna", "Omar",  "Vera", "Milan", "Zoe",
                                   "Karl", "Aylin", "Hugo",  "Rosa",  "Till"};
const char kInitials[] = "ABCDEFGHIJKLMNOPRSTVWZ";

// A made-up display name; the friends list has other people at the same places.
std::string madeUpName(int64_t number, bool friendsOnly) {
    // Place 1 gives 7919, which is 15 modulo 26 (Finn), and 7919 / 26 = 304 is 18 modulo 22 (T),
    // so "Finn T."; on the friends list 112648 gives "Hanna W.". A name comes back on the same
    // list only after 26 * 22 = 572 places.
    const uint64_t n = static_cast<uint64_t>(number) * 7919u + (friendsOnly ? 104729u : 0u);
    const std::string first = kFirstNames[n % std::size(kFirstNames)];
    const char initial = kInitials[(n / std::size(kFirstNames)) % (sizeof(kInitials) - 1)];
    return first + " " + initial + ".";
}

// One list as one request sees it, filled by boardOf. Places count from 1, and only the rows asked
// for are computed, however long the list is.
struct Board {
    LeaderboardList list;
    bool varied = false;
    bool records = false;
    bool friendsOnly = false;
    int period = kOverall;
    uint64_t user = 0;
    std::string userName;
    std::optional<double> userScore;

    int64_t total() const { return list.entries; }

    double score(int64_t number) const {
        // The uploaded score replaces the number only; the user's place stays userEntry, so the
        // scores around it need not fall in order.
        if (userScore && number == list.userEntry) return *userScore;
        if (!varied)
            return records ? 500.0 - static_cast<double>(number)
                           : 40000.0 - 150.0 * static_cast<double>(number);
        // Longer periods hold more training; every list falls from its first entry to its last.
        const double below = static_cast<double>(total() - number);
        // With 250 entries, place 50 has 200 below it: 30 + 120 * 200 / 250 = 126 for a week, and
        // floor(126 * 1.4) = 176 overall. The divisor is at least 1, so an empty list does not
        // divide by zero.
        if (records) {
            const double factor = period == kWeek    ? 1.0
                                  : period == kMonth ? 1.1
                                  : period == kYear  ? 1.25
                                                     : 1.4;
            return std::floor((30.0 + 120.0 * below / static_cast<double>(std::max<int64_t>(total(), 1))) *
                              factor);
        }
        const double factor = period == kWeek ? 1.0 : period == kMonth ? 4.0 : period == kYear ? 40.0 : 100.0;
        return (below + 20.0) * factor;
    }

    Json entry(int64_t number) const {
        const bool isUser = number == list.userEntry;
        // Place 1 gets 101 in the high half and place 2 gets 102, so the made-up ids differ from
        // each other although their low halves are equal.
        const uint64_t id =
            isUser ? user : (static_cast<uint64_t>(number + 100) << 32) | (user & 0xffffffffULL);
        std::string name = isUser   ? userName
                           : varied ? madeUpName(number, friendsOnly)
                                    : "Entrant " + std::to_string(number);
        // The rank is the place, so there are no ties. On the community list every fourth place is
        // a friend, on the friends list everyone, but the user is not marked as their own friend.
        return Json{{"userId", id},
                    {"entryNumber", number},
                    {"rank", number},
                    {"name", name},
                    {"score", score(number)},
                    {"avatarUrl", ""},
                    {"isFriend", !isUser && (friendsOnly || number % 4 == 0)}};
    }

    // Entries first...last, cut to the list.
    Json entries(int64_t first, int64_t last) const {
        Json list = Json::array();
        for (int64_t n = std::max<int64_t>(first, 1); n <= std::min(last, total()); ++n)
            list.push_back(entry(n));
        return list;
    }
};

std::string nameOf(const FakeWebService& s, uint64_t user) {
    auto account = s.accountWithGlobalId(user);
    if (account && account->userData.contains("firstName") && account->userData["firstName"].is_string())
        return account->userData["firstName"].get<std::string>();
    return "You";
}

// What the user's uploaded sessions add up to on a board (none when nothing was uploaded): the
// repetitions of every set, or on the records board the most in one set.
std::optional<double> uploadedScore(const FakeWebService& s, uint64_t user, bool records) {
    // Stays empty until a first set is seen, which keeps "nothing uploaded" apart from a sum of 0.
    // Sets of "10", "15" and "12" give 37, or 15 on the records board.
    std::optional<double> score;
    for (const Json& session : s.syncSessions(user)) {
        const Json* sets = nullptr;
        if (session.contains("extData") && session["extData"].is_object() &&
            session["extData"].contains("fitness") && session["extData"]["fitness"].is_object() &&
            session["extData"]["fitness"].contains("sets") &&
            session["extData"]["fitness"]["sets"].is_array())
            sets = &session["extData"]["fitness"]["sets"];
        if (!sets) continue;
        for (const Json& set : *sets) {
            // Repetitions that are missing or no decimal text count as 0, yet such a set still
            // makes the score present.
            const double repetitions = static_cast<double>(decimal(set, "repetitions").value_or(0));
            score = records ? std::max(score.value_or(0.0), repetitions) : score.value_or(0.0) + repetitions;
        }
    }
    return score;
}

// The filter, when given, holds positive decimal texts and a friends flag that is true. The
// period is the narrowest part given: a week, else a month, else a year; none is overall.
bool readFilter(const Json& body, bool& friendsOnly, int& period, std::string& problem) {
    friendsOnly = false;
    period = kOverall;
    if (!body.contains("filter")) return true;
    const Json& filter = body["filter"];
    if (!filter.is_object() || filter.empty()) {
        problem = "filter must be a non-empty object";
        return false;
    }
    for (const auto& [key, value] : filter.items()) {
        if (key == "friendsOnly") {
            if (!value.is_boolean() || !value.get<bool>()) {
                problem = "friendsOnly must be true when given";
                return false;
            }
            friendsOnly = true;
        } else if (key == "year" || key == "month" || key == "week") {
            auto number = decimal(filter, key.c_str());
            if (!number || *number <= 0) {
                problem = key + " must be a positive decimal text";
                return false;
            }
        } else {
            problem = "unknown filter key " + key;
            return false;
        }
    }
    // From here on only the presence of a key counts: week "12" and week "13" choose the same
    // board.
    if (filter.contains("week"))
        period = kWeek;
    else if (filter.contains("month"))
        period = kMonth;
    else if (filter.contains("year"))
        period = kYear;
    return true;
}

// Without a service the user's score follows the rule even when scoreUploads is on, since the
// sessions are read through it.
Board boardOf(const LeaderboardCallsState& state, bool records, bool friendsOnly, int period, uint64_t user,
              std::string userName, const FakeWebService* service = nullptr) {
    Board board;
    if (state.scoreUploads && service) board.userScore = uploadedScore(*service, user, records);
    board.list = friendsOnly ? state.friends : state.community;
    board.varied = state.varied;
    board.records = records;
    board.friendsOnly = friendsOnly;
    board.period = period;
    board.user = user;
    board.userName = std::move(userName);
    return board;
}

} // namespace

// Hands out a copy, so a handler works on one state from start to end while a test changes the
// kept one.
LeaderboardCallsState LeaderboardCalls::snapshot() const {
    std::lock_guard lock(_mutex);
    return _state;
}

// The change runs with the mutex held; calling snapshot or update from inside it would lock the
// same mutex twice.
void LeaderboardCalls::update(const std::function<void(LeaderboardCallsState&)>& change) {
    std::lock_guard lock(_mutex);
    change(_state);
}

Json LeaderboardCalls::entry(const LeaderboardCallsState& state, bool records, bool friendsOnly, int period,
                             uint64_t user, const std::string& userName, int64_t number) {
    return boardOf(state, records, friendsOnly, period, user, userName).entry(number);
}

// Each call makes a new object; the handlers hold it too, so it outlives the caller's own pointer
// while they are installed.
std::shared_ptr<LeaderboardCalls> addLeaderboardCalls(FakeWebService& service) {
    auto calls = std::make_shared<LeaderboardCalls>();
    service.addCall(
        "POST", "/leaderboard/*/*/statistics", true, [calls](FakeWebService& s, const ReceivedRequest& r) {
            const std::string& list = r.pathParameters.at(1);
            if (list != "repetitions" && list != "max_repetitions")
                return Answer::json(404, Json{{"error", "no such leaderboard"}});
            auto user = decimal(r.json, "userId");
            if (!user) return Answer::json(400, Json{{"error", "userId needed"}});
            bool friendsOnly = false;
            int period = kOverall;
            std::string problem;
            if (!readFilter(r.json, friendsOnly, period, problem))
                return Answer::json(400, Json{{"error", problem}});
            const Board board =
                boardOf(calls->snapshot(), list == "max_repetitions", friendsOnly, period,
                        static_cast<uint64_t>(*user), nameOf(s, static_cast<uint64_t>(*user)), &s);

            Json entries;
            // The window goes before a range when both are given, and 0 or less falls through to
            // the range. With the user at 5 of 12 and 10 asked for, -5 to 15 is cut to 1 to 12.
            if (auto around = decimal(r.json, "ranksAroundUser"); around && *around > 0) {
                entries = board.entries(board.list.userEntry - *around, board.list.userEntry + *around);
            } else {
                auto top = decimal(r.json, "rangeTop");
                auto bottom = decimal(r.json, "rangeBottom");
                // A bottom one below the top is let through as an empty range: 1 to 0 answers
                // totalEntries with no entries.
                if (!top || !bottom || *top < 1 || *bottom < *top - 1)
                    return Answer::json(400, Json{{"error", "a range or ranksAroundUser needed"}});
                entries = board.entries(*top, *bottom);
            }
            return Answer::json(200, Json{{"totalEntries", board.total()}, {"entries", entries}});
        });

    // The first three of each community list of all time, and the user's own entry.
    service.addCall(
        "POST", "/leaderboard/*/landingPage", true, [calls](FakeWebService& s, const ReceivedRequest& r) {
            auto user = decimal(r.json, "userId");
            if (!user) return Answer::json(400, Json{{"error", "userId needed"}});
            const LeaderboardCallsState state = calls->snapshot();
            Json page = Json::object();
            for (bool records : {false, true}) {
                const Board board = boardOf(state, records, false, kOverall, static_cast<uint64_t>(*user),
                                            nameOf(s, static_cast<uint64_t>(*user)), &s);
                Json entries = board.entries(1, 3);
                // At place 42 the user comes as a fourth entry; at 3 or better they are among the
                // first three already, and a place beyond the list is left out.
                if (board.list.userEntry > 3 && board.list.userEntry <= board.total())
                    entries.push_back(board.entry(board.list.userEntry));
                page[records ? "maxRepetitions" : "repetitions"] = Json{{"entries", entries}};
            }
            return Answer::json(200, page);
        });
    return calls;
}

} // namespace fakews
