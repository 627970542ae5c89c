#pragma once
#include "app/base/RizareViewController.h"
#include "core/NotificationCenter.h"
#include "ui/Color.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace core {
struct Error;
}
namespace net {
class Reachability;
}
class LeaderboardCell;
class ZVNErrorResponse;
class ZVNLeaderboardSlot;

inline const ui::Color LeaderboardLightGrayColor = ui::Color(0.8, 0.8, 0.8, 1.0);
inline const ui::Color LeaderboardMediumGrayColor = ui::Color(0.6, 0.6, 0.6, 1.0);

// What the leaderboard screens need of the application around them: the shell sets it at
// launch. A part left unset does what its line says.
struct LeaderboardScreenHooks {
    // Whether the current user is the anonymous local user. Unset: asks the framework manager.
    std::function<bool()> currentUserIsAnonymous;
    // Shows the login flow. Unset: a log line.
    std::function<void()> showLoginView;
    // Starts the invitation of social-network friends from the screen. Unset: a log line.
    std::function<void(const std::shared_ptr<ui::ViewController>& presenter)> inviteFacebookFriends;
    // Analytics: a page view of the named screen, an event. Unset: the analytics kit.
    std::function<void(const std::string& screen)> logPageView;
    std::function<void(const std::string& event)> logEvent;
};

// The base of the two leaderboard screens: styles a row for its place and kind, fills it from
// a slot, and reloads the screen when the internet comes back. Main thread only.
class LeaderboardBaseViewController : public RizareViewController {
    UI_OBJECT(LeaderboardBaseViewController, RizareViewController)

public:
    // Place of a row in its group.
    static constexpr int kCellTypeTop = 0, kCellTypeMiddle = 1, kCellTypeBottom = 2, kCellTypeSingle = 3;
    // Kind of a row.
    static constexpr int kCellStyleNormal = 0, kCellStyleMe = 1, kCellStyleFriend = 2, kCellStyleMore = 3;

    static void setHooks(LeaderboardScreenHooks hooks);
    static const LeaderboardScreenHooks& hooks();

    LeaderboardBaseViewController();
    ~LeaderboardBaseViewController() override;

    void viewDidLoad() override;

    // Always before the row is filled.
    void styleCellOfTypeStyle(LeaderboardCell& cell, int type, int style);
    // No slot: the row keeps what it showed.
    void updateCellWithSlotFriendsOnly(LeaderboardCell& cell, const std::shared_ptr<ZVNLeaderboardSlot>& slot,
                                       bool friendsOnly);
    // A row whose entry has not arrived: its number, a blank name and score, the placeholder
    // avatar, so that it never shows what the row showed for another entry.
    void updateCellWithMissingEntryNumberFriendsOnly(LeaderboardCell& cell, int32_t entryNumber,
                                                     bool friendsOnly);
    ui::Color cellBackgroundColorForTypeStyle(int type, int style) const;
    std::shared_ptr<ui::Image> cellBackgroundForTypeStyle(int type, int style) const;

    // The screens fetch again.
    virtual void reload() {}
    virtual void cellForSlotNeedsUpdate(const std::shared_ptr<ZVNLeaderboardSlot>& slot) { (void)slot; }

    void mailComposeControllerDidFinishWithResultError(const std::shared_ptr<ui::ViewController>& controller,
                                                       int result, const core::Error* error);
    void notifiedReachabilityChanged(const core::Notification& notification);

    // The rank numbers in the current locale's way ("1,234").
    static std::string formattedRank(int64_t rank);

protected:
    bool currentUserIsAnonymous() const;
    // The invitation of friends shared by both screens (analytics, rewards, then the invitation).
    void inviteFacebookFriends();
    void logPageView(const std::string& screen) const;
    void logEvent(const std::string& event) const;
    // Whether the failure means "not connected to the internet".
    static bool isNotConnectedError(const ZVNErrorResponse& response);

private:
    std::shared_ptr<net::Reachability> _reachability;
    core::Observation _reachabilityObservation;
};
