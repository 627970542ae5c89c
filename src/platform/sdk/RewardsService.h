#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdk {

// Stand-in for the hosted rewards service: a session started with an application key, a
// user whose count of unclaimed achievements the service reports, a portal opened as an
// "activity", and actions the application logs. There is no remote peer here: the count is
// set by whoever simulates the service (tests, the demo), activities and actions are
// recorded and logged. Main thread only.
class RewardsService {
public:
    // The service's activity types.
    enum class ActivityType : int { Achievement = 1, Portal = 2 };

    struct User {
        int unclaimedAchievementCount = 0;
    };

    static RewardsService& shared();

    // Starts the session; an empty key leaves the service off (with a log line).
    void start(const std::string& appKey);
    bool isStarted() const { return _started; }

    const User& user() const { return _user; }
    // What the service reported; tells the listener (the application's delegate hook).
    void setUnclaimedAchievementCount(int count);
    // Called whenever the service reports new user information.
    void setUserUpdatedHandler(std::function<void(const User&)> handler) {
        _userUpdated = std::move(handler);
    }

    // Opens an activity (the portal is type 2). False when the service is not started.
    bool presentActivity(ActivityType type);
    void logAction(const std::string& action);

    const std::vector<ActivityType>& presentedActivities() const { return _presented; }
    const std::vector<std::string>& loggedActions() const { return _actions; }
    // Back to a stopped service with no user data (tests).
    void reset();

private:
    bool _started = false;
    User _user;
    std::function<void(const User&)> _userUpdated;
    std::vector<ActivityType> _presented;
    std::vector<std::string> _actions;
};

} // namespace sdk
