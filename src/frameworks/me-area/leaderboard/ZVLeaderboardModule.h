#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardRequest.h"

#include "core/Date.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace core {
class DispatchQueue;
}
class ZVNetworkEngine;
class ZVNLeaderboardExcerpt;
class ZVNLeaderboardLandingPage;
class ZVURLImageLoader;

// The application's name on the leaderboard service; the screens pass it to every call.
inline constexpr char ZVLeaderboardApplication[] = "com_zelvor_situps";
// The two boards, by the names the service gives them.
inline constexpr char ZVLeaderboardRepetitions[] = "repetitions";
inline constexpr char ZVLeaderboardMaxRepetitions[] = "max_repetitions";
inline constexpr char ZVLeaderboardQueueLabel[] = "com.zelvor.leaderboard.dispatchQueue";

// Periods of a board; any other value counts as overall.
inline constexpr int32_t ZVLeaderboardPeriodWeek = 1;
inline constexpr int32_t ZVLeaderboardPeriodMonth = 2;
inline constexpr int32_t ZVLeaderboardPeriodYear = 3;
inline constexpr int32_t ZVLeaderboardPeriodOverall = 4;

// What a period narrows a board to; 0 means "not narrowed".
struct ZVLeaderboardPeriodFilter {
    int32_t year = 0;
    int32_t month = 0;
    int32_t week = 0;
    bool operator==(const ZVLeaderboardPeriodFilter&) const = default;
};

// The process-wide leaderboard service. It turns a screen's wish into a request of the web
// service, built one at a time on its own serial queue and sent through the engine, marks
// the slots that belong to the engine's user, and hands the result to the caller,
// asynchronously on the main queue, always.
//
// Every call ends with one of its two callbacks, with these exceptions: a board asked for
// while the engine has no user (nothing is sent), no engine, and requests ended by
// cancelAllRequests().
class ZVLeaderboardModule : public std::enable_shared_from_this<ZVLeaderboardModule> {
public:
    using ExcerptBlock = std::function<void(std::shared_ptr<ZVNLeaderboardExcerpt>)>;
    using LandingPageBlock = std::function<void(std::shared_ptr<ZVNLeaderboardLandingPage>)>;

    // The one module, created on first use.
    static std::shared_ptr<ZVLeaderboardModule> sharedZVLeaderboardModule();
    ZVLeaderboardModule(const ZVLeaderboardModule&) = delete;
    ZVLeaderboardModule& operator=(const ZVLeaderboardModule&) = delete;

    // The serial queue on which requests are built and handed to the engine.
    std::shared_ptr<core::DispatchQueue> queue() const { return _queue; }
    // The avatar loader of the leaderboard cells: memory cache only.
    std::shared_ptr<ZVURLImageLoader> imageLoader() const { return _imageLoader; }

    // Held weakly; the application sets the shared engine at launch.
    std::shared_ptr<ZVNetworkEngine> networkEngine() const;
    void setNetworkEngine(const std::shared_ptr<ZVNetworkEngine>& networkEngine);

    // Ends every board and landing-page request asked for so far: those the engine holds are
    // cancelled there, and the others (still waiting on the queue, or whose answer is on its
    // way) are dropped, so that a board that starts again never receives a page of the board
    // before. No callback comes for any of them.
    void cancelAllRequests();

    // ---- Boards ----
    // The excerpt handed to `success` is never null (an answer without a list gives an empty
    // excerpt); its slots of the engine's user are marked isMe.

    void repetitionLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
        const std::string& application, int32_t period, ZVNLeaderboardRange range, bool friendsOnly,
        ExcerptBlock success, ZVNErrorBlock error);
    void repetitionRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
        const std::string& application, int32_t period, int32_t ranksAroundUser, bool friendsOnly,
        ExcerptBlock success, ZVNErrorBlock error);
    void recordLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
        const std::string& application, int32_t period, ZVNLeaderboardRange range, bool friendsOnly,
        ExcerptBlock success, ZVNErrorBlock error);
    void recordRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
        const std::string& application, int32_t period, int32_t ranksAroundUser, bool friendsOnly,
        ExcerptBlock success, ZVNErrorBlock error);

    // The common road of the four board calls: with ranksAroundUser other than 0 the ranks
    // around the user are asked for, else the range. `cached` is accepted and never called.
    void
    dispatchLeaderboardRequestForApplicationLeaderboardUserIdPeriodRanksAroundUserRangeFriendsOnlyCachedSuccessError(
        const std::string& application, const std::string& leaderboard, uint64_t userId, int32_t period,
        int32_t ranksAroundUser, ZVNLeaderboardRange range, bool friendsOnly, ExcerptBlock cached,
        ExcerptBlock success, ZVNErrorBlock error);

    // ---- Landing page ----
    // Sent also without a user (id 0). The page handed to `success` is never null.
    void landingPageForApplicationSucccessError(const std::string& application, LandingPageBlock success,
                                                ZVNErrorBlock error);

    // The filter of a period at a date, in the current calendar: the week is sent with the
    // year that owns it, so that the last days of December can belong to week 1 of the next
    // year and the first days of January to the last week of the year before.
    static ZVLeaderboardPeriodFilter periodFilterForPeriodDate(int32_t period, core::Date date);

private:
    ZVLeaderboardModule();

    bool isCurrentGeneration(uint64_t generation) const { return _generation.load() == generation; }
    // Runs `deliver` on the main queue unless its request was ended by cancelAllRequests().
    static void deliverOnMainQueue(std::weak_ptr<ZVLeaderboardModule> module, uint64_t generation,
                                   std::function<void()> deliver);

    const std::shared_ptr<core::DispatchQueue> _queue;
    const std::shared_ptr<ZVURLImageLoader> _imageLoader;
    mutable std::mutex _mutex;
    std::weak_ptr<ZVNetworkEngine> _networkEngine;
    // Counts cancelAllRequests(); each request carries the count of its time.
    std::atomic<uint64_t> _generation{0};
};
