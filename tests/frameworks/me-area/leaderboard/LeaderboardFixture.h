#pragma once
// The engine and the fake service of the network tests, the shared leaderboard module on
// that engine, and a manual clock standing at a known moment in UTC (the period filters
// read the date). Waiting is bounded in real time, because the manual clock does not move
// while the worker threads answer.
#include "frameworks/me-area/libs/network/EngineFixture.h"

#include "frameworks/me-area/leaderboard/ZVLeaderboardModule.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardExcerpt.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPage.h"

#include "core/Calendar.h"
#include "core/Clock.h"
#include "core/DispatchQueue.h"
#include "core/Locale.h"
#include "net/Reachability.h"
#include "support/Wait.h"

namespace leaderboard_test {

// 2021-01-03 12:00 UTC, a Sunday: calendar year 2021, but in ISO weeks still week 53 of 2020.
inline constexpr double kSundayAfterNewYear2021 = 1609675200.0;

// Turns the main run loop until `done` holds (see testsupport::waitUntil).
inline ::testing::AssertionResult waitUntil(const std::function<bool()>& done) {
    return testsupport::waitUntil(done, "the leaderboard's answer");
}

// What the callbacks of one or more calls delivered. Callbacks hold it strongly, so a late
// delivery never reaches a finished test's stack.
template <class T> struct Results : std::enable_shared_from_this<Results<T>> {
    std::vector<std::shared_ptr<T>> values;
    std::vector<std::shared_ptr<ZVNErrorResponse>> errors;
    bool allOnMainThread = true;

    size_t count() const { return values.size() + errors.size(); }

    std::function<void(std::shared_ptr<T>)> success() {
        return [self = this->shared_from_this()](std::shared_ptr<T> value) {
            self->allOnMainThread = self->allOnMainThread && core::RunLoop::isMainThread();
            self->values.push_back(std::move(value));
        };
    }
    ZVNErrorBlock error() {
        return [self = this->shared_from_this()](std::shared_ptr<ZVNErrorResponse> response) {
            self->allOnMainThread = self->allOnMainThread && core::RunLoop::isMainThread();
            self->errors.push_back(std::move(response));
        };
    }
    static std::shared_ptr<Results> make() { return std::make_shared<Results>(); }
};

using Excerpts = Results<ZVNLeaderboardExcerpt>;
using LandingPages = Results<ZVNLeaderboardLandingPage>;

class LeaderboardFixture : public network_test::EngineFixture {
protected:
    static constexpr char kStatistics[] = "/leaderboard/com_zelvor_situps/repetitions/statistics";
    static constexpr char kRecordStatistics[] = "/leaderboard/com_zelvor_situps/max_repetitions/statistics";
    static constexpr char kLandingPage[] = "/leaderboard/com_zelvor_situps/landingPage";

    void SetUp() override {
        EngineFixture::SetUp();
        _previousClock = core::sharedClock();
        clock = std::make_shared<core::ManualClock>(kSundayAfterNewYear2021);
        core::setClock(clock);
        core::Calendar::setDefaultTimeZoneId(std::string("UTC"));
        module = ZVLeaderboardModule::sharedZVLeaderboardModule();
        module->setNetworkEngine(engine);
    }

    void TearDown() override {
        // Nothing of this test may reach the next one through the shared module.
        module->cancelAllRequests();
        module->queue()->sync([] {});
        module->setNetworkEngine(nullptr);
        EngineFixture::TearDown();
        core::Calendar::setDefaultTimeZoneId(std::nullopt);
        core::setClock(_previousClock);
    }

    // Waits until the module's queue has handed everything on and the main queue is empty.
    void drain() {
        module->queue()->sync([] {});
        core::RunLoop::main().runPending();
    }

    std::shared_ptr<core::ManualClock> clock;
    std::shared_ptr<ZVLeaderboardModule> module;

private:
    std::shared_ptr<core::Clock> _previousClock;
};

} // namespace leaderboard_test
