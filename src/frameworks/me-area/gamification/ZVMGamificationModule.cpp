/*
 * Holds the current user's badges and records in keyed lists and merges the service's answers into
 * them. A sync goes from syncGamificationDataForCurrentUser through startSyncGamificationData to
 * the network engine; its answer, like the one carried by a workout upload, is written by
 * handleNetworkGamificationDataSuccessResponse, then saved and announced by
 * syncGamificationDataFinishedWithNewBadges. The steps run in later turns of the main queue, so
 * the user may change between them: the blocks hold module and user weakly, and the user is
 * compared again before anything is written. _isSyncing spans the whole path, and each way out has
 * to clear it.
 */
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"

#include "frameworks/me-area/gamification/ZVNetworkGamificationDataDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationDataValue.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUserGamificationAwareInfo.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/responses/ZVNetworkGamificationDataSuccessResponse.h"

#include "common/LocaleZelvorLocale.h"
#include "common/NotificationCenterUserObject.h"
#include "common/ZVEventLog.h"
#include "common/ZVHelper.h"
#include "common/ZVURLImageLoader.h"
#include "core/DispatchQueue.h"
#include "core/Format.h"
#include "core/UserDefaults.h"
#include "device/Application.h"

#include <mutex>

namespace {

constexpr char kGamificationKey[] = "gamification";
// With this status the lists stay as they are, but the answer's time, if it has one, is still
// stored.
constexpr int kNothingNewStatus = 204;
constexpr int kServiceUnavailableStatus = 503;

std::string textOr(const std::optional<std::string>& text) {
    return text ? *text : std::string("(null)");
}

} // namespace

std::shared_ptr<ZVMGamificationModule> ZVMGamificationModule::defaultModule() {
    // call_once lets one caller build the module while others wait; the static pointer then keeps
    // it alive until the program ends.
    static std::once_flag once;
    static std::shared_ptr<ZVMGamificationModule> module;
    std::call_once(once, [] { module = create(); });
    return module;
}

// Two steps are needed: init() hands out weak_from_this(), which is empty until a shared_ptr owns
// the object, so the constructor could not do that work.
std::shared_ptr<ZVMGamificationModule> ZVMGamificationModule::create() {
    std::shared_ptr<ZVMGamificationModule> module(new ZVMGamificationModule());
    module->init();
    return module;
}

ZVMGamificationModule::ZVMGamificationModule() = default;
ZVMGamificationModule::~ZVMGamificationModule() = default;

void ZVMGamificationModule::setupDatabaseStack() {
    // The order fixes the name of the gamification store for older installations.
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVDatabaseUser::databaseClass(),
                                                       &ZVDatabaseGamificationDataValue::databaseClass(),
                                                       &ZVDatabaseUserGamificationAwareInfo::databaseClass(),
                                                       &ZVDatabaseGamificationData::databaseClass()});
}

void ZVMGamificationModule::init() {
    setupDatabaseStack();
    // With the main queue as the internal one, async means a later turn of the same thread, in the
    // order queued, so the lists need no lock.
    _internalDispatchQueue = core::DispatchQueue::main();
    _imageLoader = ZVURLImageLoader::createWithRelativeCachePath("gamification");
    clearCurrentData();
    if (ZVHelper::isBackgroundSupported()) {
        // The observer holds the module weakly: a strong pointer would keep the module alive for
        // as long as the observation lasts, and the module itself owns that observation.
        _foregroundObservation = core::NotificationCenter::defaultCenter().addObserver(
            device::kApplicationWillEnterForegroundNotification, nullptr,
            [weak = weak_from_this()](const core::Notification&) {
                if (auto self = weak.lock()) self->applicationWillEnterForeground();
            });
    }
}

// Handing over the same user again keeps the loaded lists and the last sync time, whereas
// userChanged drops them even then. The comparison is by pointer, so a second object for the same
// account counts as another user.
void ZVMGamificationModule::setCurrentUser(const std::shared_ptr<ZVDatabaseUser>& user) {
    if (user != _currentUser.lock()) clearCurrentData();
    _currentUser = user;
}

// The user is held weakly, so a user record that has been freed gives true as well.
// ensureLocalDataAreLoadedForCurrentUser relies on this: after false it uses currentUser() without
// a null check.
bool ZVMGamificationModule::isCurrentUserLocal() const {
    // Between a logout and the next login there is no user: nothing to sync for anybody.
    auto user = currentUser();
    return !user || user->isLocal();
}

void ZVMGamificationModule::post(const std::string& name) {
    core::NotificationCenter::defaultCenter().post(name, this);
}

// Leaves the lists null, which tells "not loaded" from "loaded but empty", and lets the next load
// run. The zero sync time lies further back than kForegroundSyncInterval, so the next return to
// the foreground asks for a sync.
void ZVMGamificationModule::clearCurrentData() {
    _allBadges.reset();
    _badgeCategories.reset();
    _records.reset();
    _localDataLoaded = false;
    _lastTimeGamificationSyncFinished = core::Date(0);
}

// Replaces the three lists together, so that badges, categories and records belong to the same
// load. _localDataLoaded and the last sync time stay as they are.
void ZVMGamificationModule::resetCurrentData() {
    _allBadges = BadgeList::array();
    _badgeCategories = CategoryList::array();
    _records = BadgeList::array();
}

// Reads the stored items once per user: the flag stops later calls until clearCurrentData lowers
// it. The lists are emptied first because the rebuild adds to what is there, and the flag is
// raised last, when the records are in too.
void ZVMGamificationModule::ensureLocalDataAreLoadedForCurrentUser() {
    if (_localDataLoaded || isCurrentUserLocal()) return;
    auto user = currentUser();
    resetCurrentData();
    rebuildGamificationDataCategoriesAndSortGroupByGroupPriorityWithBadges(user->badges());
    for (const auto& record : user->records())
        _records->setObjectForKey(record, record->resourceId());
    _localDataLoaded = true;
}

// Adds the given badges without removing earlier ones, so it serves both the first load, with the
// stored badges, and a sync, with those just created. Ten held badges and two created ones with
// new ids give twelve.
void ZVMGamificationModule::rebuildGamificationDataCategoriesAndSortGroupByGroupPriorityWithBadges(
    const ZVMGamificationBadges& badges) {
    if (!_allBadges || !_badgeCategories) resetCurrentData();
    for (const auto& badge : badges) {
        if (!badge) continue;
        const auto categoryName = badge->categoryName();
        if (!categoryName) {
            auto user = currentUser();
            const std::string text = core::format(
                "resourceType:%@, resourceId:%@, userGlobalId:%@, title:%@",
                std::to_string(badge->resourceType()), std::to_string(badge->resourceId()),
                user ? std::to_string(user->globalId()) : std::string("(null)"), textOr(badge->title()));
            ZVEventLog::sharedLog()->logEventWithParameters("Error.Gamification.Data.NilCategoryName",
                                                            core::Dictionary{{"parameter", text}});
        } else {
            // The first badge of a category creates it and later ones find it by name: two badges
            // of "situps" and one of "squats" give two categories.
            auto category = _badgeCategories->objectForKey(*categoryName);
            if (!category) {
                category = std::make_shared<ZVMGamificationDataCategory>();
                category->setName(*categoryName);
                _badgeCategories->setObjectForKey(category, *categoryName);
            }
            category->addGamificationData(badge);
        }
        // A badge without a category name is logged and shown in no category, but it is still kept
        // here: the next answer then finds it by its id and updates it instead of creating a
        // second one.
        _allBadges->setObjectForKey(badge, badge->resourceId());
    }
    // Runs over the categories that got no badge as well, since a sync may have changed the sort
    // order or the fulfilled state of badges they already hold. An empty list of badges is
    // therefore still a useful call.
    for (const auto& category : *_badgeCategories) {
        category->sortDataGroupsByGroupPriorityIfNeeded();
        category->recalculateFulfilledGamificationDataCount();
    }
}

// The completion is also called when there is no logged-in user and nothing was loaded, so it has
// to expect null lists. If the module is gone before its turn comes, the completion is not called.
void ZVMGamificationModule::loadLocalGamificationData(std::function<void()> completion) {
    _internalDispatchQueue->async([weak = weak_from_this(), completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        self->ensureLocalDataAreLoadedForCurrentUser();
        if (completion) core::DispatchQueue::main()->async(completion);
    });
}

void ZVMGamificationModule::syncGamificationDataForCurrentUser() {
    if (isCurrentUserLocal()) return;
    // Marked at once: the sync itself starts in a later turn, and a second request before then
    // would send a second request to the service.
    bool idle = false;
    // The exchange raises the flag in one step if it was down. When it fails, a sync is already
    // under way and this request is dropped, not queued.
    if (!_isSyncing.compare_exchange_strong(idle, true)) return;
    _internalDispatchQueue->async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->startSyncGamificationData();
    });
}

std::optional<core::Date> ZVMGamificationModule::lastGamificationDataUpdatedAtToSend(ZVDatabaseUser& user) {
    // The stored time covers items in the stored locale. If that was German and the current one is
    // French, sending the time would bring just the items changed since then in French and leave
    // the others in German.
    if (core::UserDefaults::standard().stringForKey(kGamificationLocaleDefaultsKey) !=
        LocaleZelvorLocale::zelvorLocale())
        return std::nullopt;
    return user.lastGamificationDataUpdatedAt();
}

// Both blocks go to the same queue in this order, so observers hear "WillStart" before the request
// is sent and before its outcome is posted.
void ZVMGamificationModule::startSyncGamificationData() {
    core::DispatchQueue::main()->async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->post(kNotifyGamificationSyncForCurrentUserWillStart);
    });
    _internalDispatchQueue->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // User and engine are looked up anew, since either may have gone since the sync was
        // requested. The flag has to come down here, because no answer will follow to clear it.
        auto user = self->currentUser();
        auto engine = self->_networkEngine.lock();
        if (!user || user->isLocal() || !engine) {
            self->_isSyncing.store(false);
            return;
        }
        self->ensureLocalDataAreLoadedForCurrentUser();

        // A new language or region needs every item again, in its translation.
        const std::string locale = LocaleZelvorLocale::zelvorLocale();
        // The request below takes its time from the user, so clearing it there is what makes the
        // service send everything.
        if (!lastGamificationDataUpdatedAtToSend(*user)) user->setLastGamificationDataUpdatedAt(std::nullopt);

        std::weak_ptr<ZVDatabaseUser> weakUser = user;
        // The locale is captured as it was at the request. Read later, it could name a language
        // the user switched to in the meantime, and the stored items would pass for translated.
        engine->syncGamificationDataWithLastUpdatedAtSuccessError(
            user->lastGamificationDataUpdatedAt(),
            [weak, weakUser, locale](std::shared_ptr<ZVNetworkGamificationDataSuccessResponse> response) {
                auto self = weak.lock();
                if (!self) return;
                // A success without a response counts as failed: nothing is written and the stored
                // time stays, so the same changes are asked for again.
                if (!response) {
                    self->_isSyncing.store(false);
                    self->post(kNotifyGamificationSyncForCurrentUserFailed);
                    return;
                }
                self->handleNetworkGamificationDataSuccessResponse(*response, weakUser.lock(), locale);
            },
            [weak, weakUser](std::shared_ptr<ZVNErrorResponse> error) {
                auto self = weak.lock();
                if (!self) return;
                self->_isSyncing.store(false);
                if (error && error->httpStatusCode() == kServiceUnavailableStatus) {
                    // The service is busy: an answer with nothing in it.
                    ZVNetworkGamificationDataSuccessResponse empty(200, std::nullopt);
                    // Passing no locale leaves the stored one untouched. Unless the save fails,
                    // this path ends in "Finished" and sets the last sync time, so the next
                    // foreground sync waits the full interval.
                    self->handleNetworkGamificationDataSuccessResponse(empty, weakUser.lock(), std::nullopt);
                } else {
                    self->post(kNotifyGamificationSyncForCurrentUserFailed);
                }
            });
    });
}

// The checks come before the first side effect, so a false result has posted nothing and left
// _isSyncing alone. True means that the part was accepted, not that it is stored: the writing
// happens in a later turn and its outcome arrives as a notification.
bool ZVMGamificationModule::parseAndHandleGamificationDataResponse(
    const std::shared_ptr<ZVNSuccessResponse>& response) {
    if (isCurrentUserLocal() || !response || !response->responseDictionary()) return false;
    const auto& dictionary = *response->responseDictionary();
    auto it = dictionary.find(kGamificationKey);
    if (it == dictionary.end() || !it->second.asDictionary()) return false;

    post(kNotifyGamificationSyncForCurrentUserWillStart);
    _isSyncing.store(true);
    auto part = std::make_shared<ZVNetworkGamificationDataSuccessResponse>(response->httpStatusCode(),
                                                                           *it->second.asDictionary());
    std::weak_ptr<ZVDatabaseUser> weakUser = currentUser();
    // The upload asked in the current language (and sent its time only when the stored data is
    // in it too): its time is stored with that locale, so the next sync asks from there.
    const std::string locale = LocaleZelvorLocale::zelvorLocale();
    _internalDispatchQueue->async([weak = weak_from_this(), weakUser, part, locale] {
        auto self = weak.lock();
        if (!self) return;
        self->ensureLocalDataAreLoadedForCurrentUser();
        self->handleNetworkGamificationDataSuccessResponse(*part, weakUser.lock(), locale);
    });
    return true;
}

bool ZVMGamificationModule::invalidateOldImageUrlForGamificationDataIfNeededForStateWithNewBaseImageUrl(
    const ZVDatabaseGamificationData& item, int state, const std::optional<std::string>& newBaseImageUrl) {
    const auto oldBase = item.imageBaseUrlForState(state);
    // Without an old address there is nothing to drop. A missing new address differs from an old
    // one too: "a" to "b" and "a" to none both give true, "a" to "a" gives false.
    if (!oldBase || oldBase == newBaseImageUrl) return false;
    _imageLoader->invalidateImageWithURLString(item.iPhoneImageUrlForState(state));
    _imageLoader->invalidateImageWithURLString(item.iPadImageUrlForState(state));
    return true;
}

void ZVMGamificationModule::handleNetworkGamificationDataSuccessResponse(
    const ZVNetworkGamificationDataSuccessResponse& response, const std::shared_ptr<ZVDatabaseUser>& user,
    const std::optional<std::string>& localeSent) {
    // An answer for a user who is no longer current must not reach the new user's data.
    if (!user || user != currentUser() || user->isLocal()) {
        // The notification still goes out, so that whoever heard "WillStart" also hears an end,
        // but nothing is written or saved.
        _isSyncing.store(false);
        post(kNotifyGamificationSyncForCurrentUserFinished);
        return;
    }
    if (response.httpStatusCode() == kNothingNewStatus) {
        // No list at all is passed here, while a full answer without new awards passes an empty
        // list; the delegate and the observers can tell the two apart.
        syncGamificationDataFinishedWithNewBadges(response.now(), std::nullopt, user, localeSent);
        return;
    }
    if (!_allBadges || !_badgeCategories || !_records) resetCurrentData();

    ZVMGamificationBadges newBadges;
    ZVMGamificationBadges createdBadges;
    if (const auto& badges = response.badges()) {
        for (const auto& networkBadge : *badges) {
            auto badge = _allBadges->objectForKey(networkBadge.resourceId());
            if (badge && networkBadge.content()) {
                const auto& c = *networkBadge.content();
                using D = ZVDatabaseGamificationData;
                // Has to come before the write further down, which replaces the old addresses that
                // these calls need to find the cached images. An entry without content leaves the
                // addresses alone, so it is skipped.
                invalidateOldImageUrlForGamificationDataIfNeededForStateWithNewBaseImageUrl(
                    *badge, D::kStateAwarded, c.imageBaseUrlAwarded());
                invalidateOldImageUrlForGamificationDataIfNeededForStateWithNewBaseImageUrl(
                    *badge, D::kStateVisible, c.imageBaseUrlVisible());
                invalidateOldImageUrlForGamificationDataIfNeededForStateWithNewBaseImageUrl(
                    *badge, D::kStateSecret, c.imageBaseUrlSecret());
                invalidateOldImageUrlForGamificationDataIfNeededForStateWithNewBaseImageUrl(
                    *badge, D::kStateHidden, c.imageBaseUrlHidden());
            }
            if (!badge) {
                badge = ZVDatabaseGamificationData::createEntity();
                if (!badge) continue;
                createdBadges.push_back(badge);
                // The user gets the badge before its fields are filled, and the list is keyed by
                // the entry's id because the new badge has no resource id until it is written.
                user->addBadge(badge);
                // A second entry with the same id in this answer updates this badge.
                _allBadges->setObjectForKey(badge, networkBadge.resourceId());
            }
            // The write reports true when the badge turns fulfilled. If an answer holds the same
            // fulfilled badge twice, the first write gives true and the second finds it fulfilled
            // already, so it is announced once.
            if (ZVNetworkGamificationDataDatabase::writeNetworkDataIntoDatabaseData(networkBadge, *badge))
                newBadges.push_back(badge);
        }
    }
    // Waits until the entries are written, since a new badge has no category name or sort order
    // before that. Just the created ones are passed; the others already sit in their categories
    // and are sorted and recounted there.
    rebuildGamificationDataCategoriesAndSortGroupByGroupPriorityWithBadges(createdBadges);

    if (const auto& records = response.records()) {
        for (const auto& networkRecord : *records) {
            // Records take the same path as badges but join no category, and the result of the
            // write is ignored, so a record is not announced as a new award.
            auto record = _records->objectForKey(networkRecord.resourceId());
            if (!record) {
                record = ZVDatabaseGamificationData::createEntity();
                if (!record) continue;
                record->setResourceId(networkRecord.resourceId());
                _records->setObjectForKey(record, networkRecord.resourceId());
                user->addRecord(record);
            }
            ZVNetworkGamificationDataDatabase::writeNetworkDataIntoDatabaseData(networkRecord, *record);
        }
    }
    syncGamificationDataFinishedWithNewBadges(response.now(), std::move(newBadges), user, localeSent);
}

void ZVMGamificationModule::syncGamificationDataFinishedWithNewBadges(
    std::optional<core::Date> now, std::optional<ZVMGamificationBadges> newBadges,
    const std::shared_ptr<ZVDatabaseUser>& user, const std::optional<std::string>& localeSent) {
    // One save commits the whole gamification context: every created and updated item. The
    // items go first: the user's sync time (and the locale synced) is stored only for items
    // that are stored, so that the next sync asks for whatever did not make it.
    bool stored = true;
    // Which item is asked to save does not matter, so the first one will do. With no badges and
    // three records the first record saves; with neither, nothing needs saving and the sync counts
    // as stored.
    if (_allBadges && _allBadges->count() > 0)
        stored = _allBadges->objectAtIndex(0)->save();
    else if (_records && _records->count() > 0)
        stored = _records->objectAtIndex(0)->save();
    if (stored && now) {
        // The block finishes before the call returns, so it may capture by reference and its
        // result can be read below. The locale comes last: stored without the new time, it would
        // pair an old time with a new language, and unchanged items would keep their old
        // translation.
        user->performBlockAndWait([&] {
            user->setLastGamificationDataUpdatedAt(now);
            stored = user->save();
            if (stored && localeSent)
                core::UserDefaults::standard().setObjectForKey(core::Value(*localeSent),
                                                               kGamificationLocaleDefaultsKey);
        });
    }
    if (!stored) {
        // A sync whose answer could not be stored has failed: the held data (partly rolled
        // back) is read again from the store, no badge is announced, and the next return to
        // the foreground syncs again.
        clearCurrentData();
        // The flag comes down before the notifications, so an observer may start a new sync from
        // its handler.
        core::DispatchQueue::main()->async([weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self) return;
            self->_isSyncing.store(false);
            self->post(kNotifyGamificationDataChanged);
            self->post(kNotifyGamificationSyncForCurrentUserFailed);
        });
        return;
    }
    // This is the device's clock and decides when the next foreground sync is due; the service's
    // own time, stored above, is what the next request sends.
    _lastTimeGamificationSyncFinished = core::Date::now();

    core::DispatchQueue::main()->async([weak = weak_from_this(),
                                        weakUser = std::weak_ptr<ZVDatabaseUser>(user),
                                        newBadges = std::move(newBadges)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        self->_isSyncing.store(false);
        // The account logged out (or another took its place) while this was on its way: its
        // badges are announced to nobody.
        auto owner = weakUser.lock();
        // Resetting turns the list into none. The delegate is still called and "Finished" still
        // posted, so the end of the sync is reported without the badges.
        if (!owner || owner != self->currentUser()) newBadges.reset();
        if (auto delegate = self->_delegate.lock())
            delegate->didReceiveNewBadgesAfterSessionUpload(newBadges);
        core::Value userObject;
        // An empty list still becomes an empty array in the notification; without a list the user
        // object stays an empty value.
        if (newBadges) {
            core::Array list;
            for (const auto& badge : *newBadges)
                list.push_back(core::Value::fromObject(badge));
            userObject = core::Value(std::move(list));
        }
        NotificationCenterUserObject::postNotificationNameObjectUserObject(
            core::NotificationCenter::defaultCenter(), kNotifyGamificationSyncForCurrentUserFinished,
            self.get(), userObject);
    });
}

void ZVMGamificationModule::applicationWillEnterForeground() {
    if (isCurrentUserLocal()) return;
    // The interval has to be exceeded: 43200 seconds after the last sync nothing happens, at 43201
    // a sync starts. After a user change or a failed save the zero time makes this true at once.
    if (core::Date::now().timeIntervalSinceDate(_lastTimeGamificationSyncFinished) > kForegroundSyncInterval)
        syncGamificationDataForCurrentUser();
}

// The post comes last, so observers that read the module from their handler find null lists and
// the new user. An answer still on its way for the earlier user is turned away later, when its
// user is compared with the current one.
void ZVMGamificationModule::userChanged(const std::shared_ptr<ZVDatabaseUser>& user) {
    clearCurrentData();
    _currentUser = user;
    post(kNotifyGamificationDataChanged);
}

void ZVMGamificationModule::meModuleDidLoginUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& user) {
    userChanged(user);
}

void ZVMGamificationModule::meModuleWillRemindUserLaterToLogin(ZVMeModule&,
                                                               const std::shared_ptr<ZVDatabaseUser>& user) {
    userChanged(user);
}

// The user who logged out is not needed: with null the module has no user, and requests for a sync
// do nothing until one is set.
void ZVMGamificationModule::meModuleDidLogoutUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {
    userChanged(nullptr);
}
