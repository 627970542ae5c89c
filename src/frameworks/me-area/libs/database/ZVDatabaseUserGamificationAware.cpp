// ZVDatabaseUser: the user's gamification sync record.
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"

#include "frameworks/me-area/libs/database/PersistentStoreCoordinatorZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUserGamificationAwareInfo.h"

#include "store/Predicate.h"

std::shared_ptr<ZVDatabaseUserGamificationAwareInfo> ZVDatabaseUser::getGamificationAwareInfo() {
    const std::string id = objectId();
    if (id.empty()) return nullptr;
    auto infos =
        ZVDatabaseUserGamificationAwareInfo::findAllByPredicate(store::Predicate::equal("userId", id));
    if (infos.empty()) return nullptr;
    auto info = infos.front();
    info->saveAlongSideDatabaseObject(shared_from_this());
    return info;
}

std::optional<core::Date> ZVDatabaseUser::lastGamificationDataUpdatedAt() {
    auto info = getGamificationAwareInfo();
    return info ? info->lastGamificationUpdatedAt() : std::nullopt;
}

namespace {

// The user's sync record, created (tied to the user's saves) when the user has none.
std::shared_ptr<ZVDatabaseUserGamificationAwareInfo> infoCreatingIfNeeded(ZVDatabaseUser& user) {
    auto info = user.getGamificationAwareInfo();
    if (info) return info;
    // A user without a stored object has nothing to tie a sync record to.
    const std::string id = user.objectId();
    if (id.empty()) return nullptr;
    info = ZVDatabaseUserGamificationAwareInfo::createEntityWithParent(user.shared_from_this());
    if (info) info->setUserId(id);
    return info;
}

} // namespace

void ZVDatabaseUser::setLastGamificationDataUpdatedAt(std::optional<core::Date> date) {
    if (auto info = infoCreatingIfNeeded(*this)) info->setLastGamificationUpdatedAt(date);
}

std::optional<std::string> ZVDatabaseUser::lastGamificationDataUpdatedAtLocale() {
    auto info = getGamificationAwareInfo();
    return info ? info->lastGamificationUpdatedAtLocale() : std::nullopt;
}

void ZVDatabaseUser::setLastGamificationDataUpdatedAtLocale(std::optional<std::string> locale) {
    if (auto info = infoCreatingIfNeeded(*this)) info->setLastGamificationUpdatedAtLocale(std::move(locale));
}

void ZVDatabaseUser::addBadge(const std::shared_ptr<ZVDatabaseGamificationData>& badge) {
    if (badge) badge->setUserId(objectId());
}

void ZVDatabaseUser::addRecord(const std::shared_ptr<ZVDatabaseGamificationData>& record) {
    if (record) record->setUserId(objectId());
}

namespace {

std::vector<std::shared_ptr<ZVDatabaseGamificationData>> itemsOfUser(const std::string& userId,
                                                                     int16_t resourceType) {
    if (userId.empty()) return {};
    return ZVDatabaseGamificationData::findAllByPredicate(
        store::Predicate::equal("userId", userId) &&
        store::Predicate::equal("resourceType", static_cast<int>(resourceType)));
}

} // namespace

std::vector<std::shared_ptr<ZVDatabaseGamificationData>> ZVDatabaseUser::badges() {
    return itemsOfUser(objectId(), ZVDatabaseGamificationData::kResourceTypeBadge);
}

std::vector<std::shared_ptr<ZVDatabaseGamificationData>> ZVDatabaseUser::records() {
    return itemsOfUser(objectId(), ZVDatabaseGamificationData::kResourceTypeRecord);
}

std::vector<std::shared_ptr<ZVDatabaseObject>> ZVDatabaseUser::recordsSavedWithThisRecord() {
    // The link made when the sync record was found or created ends as soon as nothing holds
    // the record, so the user's saves save it explicitly. Before the sync records have their
    // stack (the Me module registers the user class alone) there is none to save.
    if (!PersistentStoreCoordinatorZVDatabase::ZV_storeCoordinatorForDatabase(
            ZVDatabaseUserGamificationAwareInfo::databaseClass()))
        return {};
    if (auto info = getGamificationAwareInfo()) return {info};
    return {};
}
