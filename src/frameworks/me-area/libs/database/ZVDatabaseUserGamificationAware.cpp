// ZVDatabaseUser: the user's gamification sync record.
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"

#include "frameworks/me-area/libs/database/PersistentStoreCoordinatorZVDatabase.h"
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

void ZVDatabaseUser::setLastGamificationDataUpdatedAt(std::optional<core::Date> date) {
    auto info = getGamificationAwareInfo();
    if (!info) {
        // A user without a stored object has nothing to tie a sync record to.
        const std::string id = objectId();
        if (id.empty()) return;
        info = ZVDatabaseUserGamificationAwareInfo::createEntityWithParent(shared_from_this());
        if (!info) return;
        info->setUserId(id);
    }
    info->setLastGamificationUpdatedAt(date);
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
