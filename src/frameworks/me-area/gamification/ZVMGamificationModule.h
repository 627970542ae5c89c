#pragma once
#include "frameworks/me-area/gamification/ZVMGamificationDataCategory.h"
#include "frameworks/me-area/me/ZVMeModuleUserDelegate.h"

#include "common/ZVKeyedMutableArray.h"
#include "core/Date.h"
#include "core/NotificationCenter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class DispatchQueue;
}
class ZVDatabaseGamificationData;
class ZVNSuccessResponse;
class ZVNetworkEngine;
class ZVNetworkGamificationDataSuccessResponse;
class ZVURLImageLoader;

inline constexpr char kNotifyGamificationSyncForCurrentUserWillStart[] =
    "kNotifyGamificationSyncForCurrentUserWillStart";
// User info {"userObject": the newly awarded badges} when there is a list of them.
inline constexpr char kNotifyGamificationSyncForCurrentUserFinished[] =
    "kNotifyGamificationSyncForCurrentUserFinished";
inline constexpr char kNotifyGamificationSyncForCurrentUserFailed[] =
    "kNotifyGamificationSyncForCurrentUserFailed";
// The held data was dropped because the user changed.
inline constexpr char kNotifyGamificationDataChanged[] = "kNotifyGamificationDataChanged";

// The locale in effect at the last sync that ended with a server time (requested, or the
// answer of a workout upload); stored together with the user's last update time.
inline constexpr char kGamificationLocaleDefaultsKey[] =
    "GamificationModule.user.lastGamificationDataUpdatedAtLocale";

using ZVMGamificationBadges = std::vector<std::shared_ptr<ZVDatabaseGamificationData>>;

class ZVMGamificationModuleDelegate {
public:
    virtual ~ZVMGamificationModuleDelegate() = default;
    // The badges that became fulfilled in a sync (none after a sync with nothing new).
    virtual void
    didReceiveNewBadgesAfterSessionUpload(const std::optional<ZVMGamificationBadges>& badges) = 0;
};

// The keeper of the current user's badges and records: loads them from the store, arranges
// the badges into categories, keeps them in step with the web service (on request, on return
// to the foreground after 12 hours, and after every workout upload) and reports newly awarded
// badges. Everything runs on the main thread; its notifications have the module as object.
class ZVMGamificationModule : public ZVMeModuleUserDelegate,
                              public std::enable_shared_from_this<ZVMGamificationModule> {
public:
    using BadgeList = ZVKeyedMutableArray<std::shared_ptr<ZVDatabaseGamificationData>, int64_t>;
    using CategoryList = ZVKeyedMutableArray<std::shared_ptr<ZVMGamificationDataCategory>, std::string>;

    static constexpr double kForegroundSyncInterval = 43200.0;

    // The shared module, made on first use.
    static std::shared_ptr<ZVMGamificationModule> defaultModule();
    // A module of its own (tests).
    static std::shared_ptr<ZVMGamificationModule> create();
    ~ZVMGamificationModule() override;

    // Opens the stores of the module's records (and the user's) unless they are open: the
    // module's creation does it, and so does each application that hands the module its user,
    // since stores set up for an earlier data folder may have been let go since.
    static void setupDatabaseStack();

    // Data held for another user (or for a user record that is gone) is dropped.
    void setCurrentUser(const std::shared_ptr<ZVDatabaseUser>& user);
    std::shared_ptr<ZVDatabaseUser> currentUser() const { return _currentUser.lock(); }
    void setDelegate(const std::shared_ptr<ZVMGamificationModuleDelegate>& delegate) { _delegate = delegate; }
    void setNetworkEngine(const std::shared_ptr<ZVNetworkEngine>& engine) { _networkEngine = engine; }
    const std::shared_ptr<ZVURLImageLoader>& imageLoader() const { return _imageLoader; }

    // None before the first load for the current user.
    std::shared_ptr<CategoryList> badgeCategoriesForCurrentUser() const { return _badgeCategories; }
    std::shared_ptr<BadgeList> recordsForCurrentUser() const { return _records; }
    std::shared_ptr<BadgeList> allBadges() const { return _allBadges; }
    core::Date lastTimeGamificationSyncFinished() const { return _lastTimeGamificationSyncFinished; }

    // Loads the stored data when needed, then calls the block in a later turn of the main loop.
    void loadLocalGamificationData(std::function<void()> completion);
    // Starts a sync unless one runs or there is no logged-in user. The module counts as syncing
    // from this call on, so a second call in the same turn of the main loop asks nothing.
    void syncGamificationDataForCurrentUser();
    // The user's last update time as a request sends it: none when the stored data was synced
    // in another language or region (every item is needed again, in the current one).
    static std::optional<core::Date> lastGamificationDataUpdatedAtToSend(ZVDatabaseUser& user);
    // Handles the "gamification" part of a workout upload's answer; false (and nothing done)
    // without a logged-in user, an answer or that part.
    bool parseAndHandleGamificationDataResponse(const std::shared_ptr<ZVNSuccessResponse>& response);
    bool isSyncing() const { return _isSyncing.load(); }

    void applicationWillEnterForeground();

    // The user changes: the held data is dropped, the user (none after a logout) taken, and
    // "kNotifyGamificationDataChanged" posted.
    void userChanged(const std::shared_ptr<ZVDatabaseUser>& user);
    void meModuleDidLoginUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& user) override;
    void meModuleWillRemindUserLaterToLogin(ZVMeModule&,
                                            const std::shared_ptr<ZVDatabaseUser>& user) override;
    void meModuleDidLogoutUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& user) override;

    // Drops the item's cached images of the state when its base address for the state differs
    // from the new one; true when it did.
    bool invalidateOldImageUrlForGamificationDataIfNeededForStateWithNewBaseImageUrl(
        const ZVDatabaseGamificationData& item, int state, const std::optional<std::string>& newBaseImageUrl);

private:
    ZVMGamificationModule();
    void init();

    bool isCurrentUserLocal() const;
    void clearCurrentData();
    void resetCurrentData();
    void ensureLocalDataAreLoadedForCurrentUser();
    void rebuildGamificationDataCategoriesAndSortGroupByGroupPriorityWithBadges(
        const ZVMGamificationBadges& badges);
    void startSyncGamificationData();
    // The answer belongs to `user` (the user it was asked for); localeSent is the locale in
    // which it was asked for, stored with its time (none: neither is stored).
    void
    handleNetworkGamificationDataSuccessResponse(const ZVNetworkGamificationDataSuccessResponse& response,
                                                 const std::shared_ptr<ZVDatabaseUser>& user,
                                                 const std::optional<std::string>& localeSent);
    void syncGamificationDataFinishedWithNewBadges(std::optional<core::Date> now,
                                                   std::optional<ZVMGamificationBadges> newBadges,
                                                   const std::shared_ptr<ZVDatabaseUser>& user,
                                                   const std::optional<std::string>& localeSent);
    void post(const std::string& name);

    std::shared_ptr<core::DispatchQueue> _internalDispatchQueue;
    std::shared_ptr<BadgeList> _allBadges;
    std::shared_ptr<CategoryList> _badgeCategories;
    std::shared_ptr<BadgeList> _records;
    core::Date _lastTimeGamificationSyncFinished{0};
    bool _localDataLoaded = false;
    std::atomic<bool> _isSyncing{false};
    std::weak_ptr<ZVMGamificationModuleDelegate> _delegate;
    std::weak_ptr<ZVDatabaseUser> _currentUser;
    std::weak_ptr<ZVNetworkEngine> _networkEngine;
    std::shared_ptr<ZVURLImageLoader> _imageLoader;
    core::Observation _foregroundObservation;
};
