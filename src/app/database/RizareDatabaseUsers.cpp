// Users of the application store.
#include "app/database/RizareDatabase.h"

#include "core/Log.h"
#include "store/Context.h"
#include "store/Predicate.h"

namespace {

// A text that was never stored and one stored empty count the same.
bool isEmpty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

// A plan family and a next training for users that were stored without them.
void fillPlanDefaults(UserEntity& user) {
    // Only fills what is missing, so a plan or date the user already has is kept.
    if (isEmpty(user.trainingsPlan())) user.setTrainingsPlan(RizareDatabase::kDefaultTrainingsPlanName);
    if (!user.nextTraining()) user.setNextTraining(core::Date::now());
}

} // namespace

// Creates the anonymous user on first use. The result is still empty when creating it fails, so
// callers have to check it.
UserEntity RizareDatabase::anonymousUser() {
    if (auto user = userWithId(ANONYMOUS_USER_ID)) return user;
    return createNewUserWithId(ANONYMOUS_USER_ID);
}

// The defaults are filled in on the fetched object; this method does not call save itself.
UserEntity RizareDatabase::userWithId(int userId) {
    UserEntity user(fetchSingleResult(
        fetchRequestForEntityPredicate(UserEntity::kEntityName, store::Predicate::equal("userId", userId))));
    if (user) fillPlanDefaults(user);
    return user;
}

// Returns the user as stored, without the plan defaults that userWithId fills in.
UserEntity RizareDatabase::userWithGlobalId(int64_t globalId) {
    return UserEntity(fetchSingleResult(fetchRequestForEntityPredicate(
        UserEntity::kEntityName, store::Predicate::equal("globalId", globalId))));
}

// An id below 1 asks createNewUserWithId to choose the next free one.
UserEntity RizareDatabase::createNewUser() {
    return createNewUserWithId(0);
}

UserEntity RizareDatabase::createNewUserWithId(int userId) {
    auto c = contextForWriting("new user");
    if (!c) return {};
    // A highest id of 7 gives 8. The lower bound keeps a chosen id above the anonymous one even in
    // an empty store; otherwise anonymousWorkouts, which takes every id up to that one, would pick
    // up this user's workouts.
    if (userId < 1) userId = std::max(maxUserId() + 1, ANONYMOUS_USER_ID + 1);
    UserEntity user(insert(c, UserEntity::kEntityName));
    if (!user) {
        abandonWrite("new user");
        return {};
    }
    // Stands for a user without an account until one of the two account methods below sets the
    // real id.
    user.setGlobalId(-1);
    user.setUserId(userId);
    user.setTrainingsPlan(kDefaultTrainingsPlanName);
    if (!save()) return {};
    return user;
}

// An empty store, or a query without a result, gives 0.
int RizareDatabase::maxUserId() {
    return static_cast<int>(maxValueOfOfTypeForEntityNameFilter("userId", store::AttributeType::Integer32,
                                                                UserEntity::kEntityName, std::nullopt)
                                .value_or(0));
}

UserEntity RizareDatabase::createOrUpdateUserFromLoginModel(const ZVUserProtocol& account) {
    const auto globalId = static_cast<int64_t>(account.globalId());
    UserEntity user = userWithGlobalId(globalId);
    // A new user is already saved when createNewUser returns, so the save below stores the account
    // fields on an existing row.
    if (!user) user = createNewUser();
    if (!user) return {};
    user.setGlobalId(globalId);
    user.setEmail(account.email());
    user.setIsFacebookUser(account.isFacebookUser());
    if (!save()) return {};
    return user;
}

// Unlike the login method, this one also takes over the personal data and marks the user as not
// local. Values from the account replace the stored ones.
UserEntity RizareDatabase::updateUserFromUserInfo(const ZVUserProtocol& account) {
    const auto globalId = static_cast<int64_t>(account.globalId());
    UserEntity user = userWithGlobalId(globalId);
    if (!user) {
        user = createNewUser();
        if (!user) return {};
        user.setGlobalId(globalId);
    }
    user.setBirthday(account.birthday());
    user.setEmail(account.email());
    user.setIsFacebookUser(account.isFacebookUser());
    user.setFirstname(account.firstname());
    user.setLastname(account.lastname());
    user.setGenderIsMale(account.genderIsMale());
    user.setHeightInCm(account.heightInCm());
    user.setWeightInKg(account.weightInKg());
    user.setIsLocal(false);
    // Done before the save so that the defaults are stored along with the account data.
    fillPlanDefaults(user);
    if (!save()) return {};
    return user;
}
