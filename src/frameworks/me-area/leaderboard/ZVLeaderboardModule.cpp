/*
 * Turns board and landing-page calls into engine requests and brings the answers back to the main
 * queue. A call notes the user id, the engine and the current generation on the caller's thread; a
 * job on the serial queue then builds the request and sends it. The answer's slots are marked
 * before the main queue gets to run the caller's block. The generation is compared before sending
 * and again before delivery, so a cancel at either stage drops the request. The engine has to be
 * set first, since a call made without one sends nothing.
 */
#include "frameworks/me-area/leaderboard/ZVLeaderboardModule.h"

#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardExcerpt.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPage.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPageRequest.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLeaderboard.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLeaderboardLandingPage.h"
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardLandingPageSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardSuccessResponse.h"

#include "common/ZVURLImageLoader.h"

#include "core/Calendar.h"
#include "core/DispatchQueue.h"

namespace {

// The whole 64-bit id is compared: ids that agree in their low half are other people.
void markSlotsOfUser(const ZVNLeaderboardSlots& slots, uint64_t userId) {
    for (const auto& slot : slots) {
        if (slot && slot->globalUserId() == userId) slot->setIsMe(true);
    }
}

uint64_t globalIdOfUser(const std::shared_ptr<ZVNetworkEngine>& engine) {
    // A missing engine and a missing user both give 0.
    auto user = engine ? engine->user() : nullptr;
    return user ? user->globalId() : 0;
}

} // namespace

std::shared_ptr<ZVLeaderboardModule> ZVLeaderboardModule::sharedZVLeaderboardModule() {
    static std::mutex classLock;
    static std::shared_ptr<ZVLeaderboardModule> shared;
    // Covers the check and the creation together, so that two threads making the first call cannot
    // create two modules.
    std::lock_guard lock(classLock);
    if (!shared) shared = std::shared_ptr<ZVLeaderboardModule>(new ZVLeaderboardModule());
    return shared;
}

namespace {
// The avatars are shown as the cells' thumbnails (28 points a side) and nowhere else.
constexpr double kAvatarSide = 28;
} // namespace

ZVLeaderboardModule::ZVLeaderboardModule()
    : _queue(core::DispatchQueue::createSerial(ZVLeaderboardQueueLabel))
    , _imageLoader(ZVURLImageLoader::createWithAbsolutePath(std::nullopt)) {
    // Set before the loader can be handed out, so nobody gets it without the limit.
    _imageLoader->setLargestDisplaySide(kAvatarSide);
}

std::shared_ptr<ZVNetworkEngine> ZVLeaderboardModule::networkEngine() const {
    // The mutex is needed because one thread may replace the weak pointer while another locks it.
    // The caller gets a strong pointer, which keeps the engine alive while it is used, or null
    // once the engine is gone.
    std::lock_guard lock(_mutex);
    return _networkEngine.lock();
}

void ZVLeaderboardModule::setNetworkEngine(const std::shared_ptr<ZVNetworkEngine>& networkEngine) {
    std::lock_guard lock(_mutex);
    _networkEngine = networkEngine;
}

void ZVLeaderboardModule::cancelAllRequests() {
    // Raised before the engine is told, so that any callback the engine makes while cancelling
    // already carries an old generation and is dropped. It also counts without an engine, which
    // ends the jobs still waiting on the queue.
    ++_generation;
    if (auto engine = networkEngine()) {
        engine->cancelAllRequestsOfKind<ZVServerRequestLeaderboard>();
        engine->cancelAllRequestsOfKind<ZVServerRequestLeaderboardLandingPage>();
    }
}

// Takes a weak pointer, so that a pending answer does not keep the module alive. The generation is
// compared inside the main-queue job, just before the block runs: a request made at 4 is dropped
// once a cancel has raised the count to 5, even if its answer was already queued. After a cancel
// made on the main thread, no older block can therefore start.
void ZVLeaderboardModule::deliverOnMainQueue(std::weak_ptr<ZVLeaderboardModule> module, uint64_t generation,
                                             std::function<void()> deliver) {
    core::DispatchQueue::main()->async(
        [module = std::move(module), generation, deliver = std::move(deliver)] {
            auto self = module.lock();
            if (!self || !self->isCurrentGeneration(generation)) return;
            deliver();
        });
}

// ---- Boards ----

void ZVLeaderboardModule::repetitionLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
    const std::string& application, int32_t period, ZVNLeaderboardRange range, bool friendsOnly,
    ExcerptBlock success, ZVNErrorBlock error) {
    // The 0 for ranksAroundUser selects the range form of the request, and the nullptr fills the
    // unused `cached` place.
    dispatchLeaderboardRequestForApplicationLeaderboardUserIdPeriodRanksAroundUserRangeFriendsOnlyCachedSuccessError(
        application, ZVLeaderboardRepetitions, globalIdOfUser(networkEngine()), period, 0, range, friendsOnly,
        nullptr, std::move(success), std::move(error));
}

void ZVLeaderboardModule::repetitionRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
    const std::string& application, int32_t period, int32_t ranksAroundUser, bool friendsOnly,
    ExcerptBlock success, ZVNErrorBlock error) {
    // The range is only a placeholder, ignored as long as ranksAroundUser is not 0. Callers must
    // pass another number than 0, which would select the range form and send the placeholder.
    dispatchLeaderboardRequestForApplicationLeaderboardUserIdPeriodRanksAroundUserRangeFriendsOnlyCachedSuccessError(
        application, ZVLeaderboardRepetitions, globalIdOfUser(networkEngine()), period, ranksAroundUser,
        ZVNLeaderboardRange{ZVNLeaderboardRangeNotFound, 0}, friendsOnly, nullptr, std::move(success),
        std::move(error));
}

void ZVLeaderboardModule::recordLeaderboardForApplicationPeriodRangeFriendsOnlySuccessError(
    const std::string& application, int32_t period, ZVNLeaderboardRange range, bool friendsOnly,
    ExcerptBlock success, ZVNErrorBlock error) {
    // Same road as the repetition board; only the board's name differs.
    dispatchLeaderboardRequestForApplicationLeaderboardUserIdPeriodRanksAroundUserRangeFriendsOnlyCachedSuccessError(
        application, ZVLeaderboardMaxRepetitions, globalIdOfUser(networkEngine()), period, 0, range,
        friendsOnly, nullptr, std::move(success), std::move(error));
}

void ZVLeaderboardModule::recordRanksAroundUserForApplicationPeriodRanksAroundUserFriendsOnlySuccessError(
    const std::string& application, int32_t period, int32_t ranksAroundUser, bool friendsOnly,
    ExcerptBlock success, ZVNErrorBlock error) {
    // The placeholder range and the rule about 0 are those of the repetition variant.
    dispatchLeaderboardRequestForApplicationLeaderboardUserIdPeriodRanksAroundUserRangeFriendsOnlyCachedSuccessError(
        application, ZVLeaderboardMaxRepetitions, globalIdOfUser(networkEngine()), period, ranksAroundUser,
        ZVNLeaderboardRange{ZVNLeaderboardRangeNotFound, 0}, friendsOnly, nullptr, std::move(success),
        std::move(error));
}

void ZVLeaderboardModule::
    dispatchLeaderboardRequestForApplicationLeaderboardUserIdPeriodRanksAroundUserRangeFriendsOnlyCachedSuccessError(
        const std::string& application, const std::string& leaderboard, uint64_t userId, int32_t period,
        int32_t ranksAroundUser, ZVNLeaderboardRange range, bool friendsOnly, ExcerptBlock /*cached*/,
        ExcerptBlock success, ZVNErrorBlock error) {
    auto engine = networkEngine();
    // Boards are for logged-in users only; without one nothing is sent and nobody is told.
    if (!engine || !engine->user()) return;

    // Read at the time of the call, not in the job: a job reading it later would take the count
    // left by a cancel in between and pass as current.
    const uint64_t generation = _generation.load();
    std::weak_ptr<ZVLeaderboardModule> module = weak_from_this();
    // Held weakly, so that a waiting job does not prolong the engine's life.
    std::weak_ptr<ZVNetworkEngine> weakEngine = engine;
    _queue->async([module, weakEngine, generation, application, leaderboard, userId, period, ranksAroundUser,
                   range, friendsOnly, success = std::move(success), error = std::move(error)] {
        auto self = module.lock();
        if (!self || !self->isCurrentGeneration(generation)) return;
        auto engine = weakEngine.lock();
        if (!engine) return;

        // The date is that of the job's run, so a request that waited past midnight is narrowed by
        // the new day.
        const ZVLeaderboardPeriodFilter filter = periodFilterForPeriodDate(period, core::Date::now());
        ZVNLeaderboardRequest request =
            ranksAroundUser != 0
                ? ZVNLeaderboardRequest::createWithRanksAroundUser(application, leaderboard, userId,
                                                                   ranksAroundUser, filter.year, filter.month,
                                                                   filter.week, friendsOnly)
                : ZVNLeaderboardRequest::createWithRange(application, leaderboard, userId, range, filter.year,
                                                         filter.month, filter.week, friendsOnly);
        engine->leaderboardForRequestSuccessError(
            request,
            [module, generation, userId, success](std::shared_ptr<ZVNLeaderboardSuccessResponse> response) {
                auto excerpt = response ? response->leaderboardExerpt() : nullptr;
                if (!excerpt) excerpt = std::make_shared<ZVNLeaderboardExcerpt>();
                // Marked before the hand-over, so the slots are not being changed here while the
                // caller's block reads them. The id is the one the request was built with, even if
                // the engine's user has changed since.
                markSlotsOfUser(excerpt->requestedSlots(), userId);
                deliverOnMainQueue(module, generation, [success, excerpt] {
                    if (success) success(excerpt);
                });
            },
            [module, generation, error](std::shared_ptr<ZVNErrorResponse> response) {
                // The response is passed on as the engine gave it; unlike the excerpt, a null one
                // gets no substitute.
                deliverOnMainQueue(module, generation, [error, response] {
                    if (error) error(response);
                });
            });
    });
}

// ---- Landing page ----

void ZVLeaderboardModule::landingPageForApplicationSucccessError(const std::string& application,
                                                                 LandingPageBlock success,
                                                                 ZVNErrorBlock error) {
    // Read once for both the id and the sending, so that the id belongs to the engine that gets
    // the request.
    auto engine = networkEngine();
    const ZVNLeaderboardLandingPageRequest request =
        ZVNLeaderboardLandingPageRequest::create(application, globalIdOfUser(engine));

    const uint64_t generation = _generation.load();
    std::weak_ptr<ZVLeaderboardModule> module = weak_from_this();
    std::weak_ptr<ZVNetworkEngine> weakEngine = engine;
    _queue->async(
        [module, weakEngine, generation, request, success = std::move(success), error = std::move(error)] {
            auto self = module.lock();
            if (!self || !self->isCurrentGeneration(generation)) return;
            auto engine = weakEngine.lock();
            if (!engine) return;
            // Taken from the request itself, so the slots are compared with the very id that was
            // sent.
            const uint64_t userId = request.globalUserId();
            engine->leaderboardLandingPageForRequestSuccessError(
                request,
                [module, generation, userId,
                 success](std::shared_ptr<ZVNLeaderboardLandingPageSuccessResponse> response) {
                    auto page = response ? response->landingPage() : nullptr;
                    // An empty page stands in for a missing one, which also lets the marking below
                    // go without a null check.
                    if (!page) page = std::make_shared<ZVNLeaderboardLandingPage>();
                    // The page carries slots of two boards, and the user may stand in both.
                    markSlotsOfUser(page->repetitionSlots(), userId);
                    markSlotsOfUser(page->recordSlots(), userId);
                    deliverOnMainQueue(module, generation, [success, page] {
                        if (success) success(page);
                    });
                },
                [module, generation, error](std::shared_ptr<ZVNErrorResponse> response) {
                    deliverOnMainQueue(module, generation, [error, response] {
                        if (error) error(response);
                    });
                });
        });
}

ZVLeaderboardPeriodFilter ZVLeaderboardModule::periodFilterForPeriodDate(int32_t period, core::Date date) {
    // One reading of the calendar, so that the week and its year come from the same rules.
    const core::DateComponents components = core::Calendar::current().components(date);
    ZVLeaderboardPeriodFilter filter;
    switch (period) {
    case ZVLeaderboardPeriodWeek:
        // By ISO week rules, 30 December 2024 lies in week 1 of 2025, giving year 2025, week 1.
        // The plain calendar year would give week 1 of 2024, almost a year earlier. A component
        // the calendar does not supply becomes 0, which leaves that field not narrowed.
        filter.year = components.yearForWeekOfYear.value_or(0);
        filter.week = components.weekOfYear.value_or(0);
        break;
    case ZVLeaderboardPeriodMonth:
        // Here the plain year is right, as a month never crosses it: the same day gives year 2024,
        // month 12, with week left at 0.
        filter.year = components.year.value_or(0);
        filter.month = components.month.value_or(0);
        break;
    case ZVLeaderboardPeriodYear:
        filter.year = components.year.value_or(0);
        break;
    // Overall and unknown periods leave all three fields at 0, so the board is not narrowed.
    default:
        break;
    }
    return filter;
}
