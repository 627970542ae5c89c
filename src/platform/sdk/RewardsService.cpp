/*
 * Keeps a rewards session in memory, recording opened activities and logged actions and passing
 * the achievement count to a registered handler.
 */
#include "sdk/RewardsService.h"

#include "core/Log.h"

namespace sdk {

RewardsService& RewardsService::shared() {
    static RewardsService service;
    return service;
}

void RewardsService::start(const std::string& appKey) {
    if (appKey.empty()) {
        core::logInfo("rewards", "no application key configured: the rewards service stays off");
        return;
    }
    _started = true;
    core::logInfo("rewards", "rewards session started");
}

void RewardsService::setUnclaimedAchievementCount(int count) {
    // Negative counts become 0. The handler is told even when the count is unchanged or the
    // session has not started.
    _user.unclaimedAchievementCount = count < 0 ? 0 : count;
    if (_userUpdated) _userUpdated(_user);
}

bool RewardsService::presentActivity(ActivityType type) {
    if (!_started) return false;
    _presented.push_back(type);
    core::logInfo("rewards", "activity %d opened", static_cast<int>(type));
    return true;
}

void RewardsService::logAction(const std::string& action) {
    // Recorded even before start; only the log line needs a session.
    _actions.push_back(action);
    if (_started) core::logInfo("rewards", "action %@", action);
}

// Assigning a fresh object also drops the user-updated handler, which must then be set again.
void RewardsService::reset() {
    *this = RewardsService{};
}

} // namespace sdk
