// The leaderboard calls: a ranked list per board and the landing page, made up from a rule
// so that any range of any size can be asked for. The community list has 250 entries with
// the asking user at entry 42, the friends list 12 entries with the user at entry 5. Every
// other entrant's id shares the low 32 bits of the user's id, so that a client comparing
// only 32 bits would mistake them for the user.
#include "fakes/webservice/FakeWebService.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace fakews {

namespace {

constexpr int64_t kCommunityEntries = 250;
constexpr int64_t kCommunityUserEntry = 42;
constexpr int64_t kFriendsEntries = 12;
constexpr int64_t kFriendsUserEntry = 5;

// A decimal text (the client writes numbers as texts); none for anything else.
std::optional<int64_t> decimal(const Json& body, const char* key) {
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return std::nullopt;
    const std::string& text = body[key].get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return value;
}

struct Board {
    bool records = false;
    bool friendsOnly = false;
    uint64_t user = 0;
    std::string userName;

    int64_t total() const { return friendsOnly ? kFriendsEntries : kCommunityEntries; }
    int64_t userEntry() const { return friendsOnly ? kFriendsUserEntry : kCommunityUserEntry; }

    Json entry(int64_t number) const {
        const bool isUser = number == userEntry();
        const uint64_t id =
            isUser ? user : (static_cast<uint64_t>(number + 100) << 32) | (user & 0xffffffffULL);
        const double score =
            records ? 500.0 - static_cast<double>(number) : 40000.0 - 150.0 * static_cast<double>(number);
        return Json{{"userId", id},
                    {"entryNumber", number},
                    {"rank", number},
                    {"name", isUser ? userName : "Entrant " + std::to_string(number)},
                    {"score", score},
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

// The filter, when given, holds positive decimal texts and a friends flag that is true.
bool readFilter(const Json& body, bool& friendsOnly, std::string& problem) {
    friendsOnly = false;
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
    return true;
}

} // namespace

void addLeaderboardCalls(FakeWebService& service) {
    service.addCall(
        "POST", "/leaderboard/*/*/statistics", true, [](FakeWebService& s, const ReceivedRequest& r) {
            const std::string& list = r.pathParameters.at(1);
            if (list != "repetitions" && list != "max_repetitions")
                return Answer::json(404, Json{{"error", "no such leaderboard"}});
            auto user = decimal(r.json, "userId");
            if (!user) return Answer::json(400, Json{{"error", "userId needed"}});
            Board board;
            board.records = list == "max_repetitions";
            board.user = static_cast<uint64_t>(*user);
            board.userName = nameOf(s, board.user);
            std::string problem;
            if (!readFilter(r.json, board.friendsOnly, problem))
                return Answer::json(400, Json{{"error", problem}});

            Json entries;
            if (auto around = decimal(r.json, "ranksAroundUser"); around && *around > 0) {
                entries = board.entries(board.userEntry() - *around, board.userEntry() + *around);
            } else {
                auto top = decimal(r.json, "rangeTop");
                auto bottom = decimal(r.json, "rangeBottom");
                if (!top || !bottom || *top < 1 || *bottom < *top - 1)
                    return Answer::json(400, Json{{"error", "a range or ranksAroundUser needed"}});
                entries = board.entries(*top, *bottom);
            }
            return Answer::json(200, Json{{"totalEntries", board.total()}, {"entries", entries}});
        });

    // The first three of each community list, and the user's own entry.
    service.addCall("POST", "/leaderboard/*/landingPage", true,
                    [](FakeWebService& s, const ReceivedRequest& r) {
                        auto user = decimal(r.json, "userId");
                        if (!user) return Answer::json(400, Json{{"error", "userId needed"}});
                        Json page = Json::object();
                        for (bool records : {false, true}) {
                            Board board;
                            board.records = records;
                            board.user = static_cast<uint64_t>(*user);
                            board.userName = nameOf(s, board.user);
                            Json entries = board.entries(1, 3);
                            entries.push_back(board.entry(board.userEntry()));
                            page[records ? "maxRepetitions" : "repetitions"] = Json{{"entries", entries}};
                        }
                        return Answer::json(200, page);
                    });
}

} // namespace fakews
