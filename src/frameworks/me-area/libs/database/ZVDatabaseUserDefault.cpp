// ZVDatabaseUser: default values, the scratch user and the stored placeholder user.
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"

#include "core/Calendar.h"
#include "store/Predicate.h"

std::shared_ptr<ZVDatabaseUser> ZVDatabaseUser::defaultTransientUser() {
    auto user = createTransientEntity();
    user->setDefaultValues();
    return user;
}

std::shared_ptr<ZVDatabaseUser> ZVDatabaseUser::defaultUser() {
    using store::Predicate;
    // firstname.length <= 0 && lastname.length <= 0 && email == nil && facebookAccessToken == nil,
    // and no account: a logged-out account keeps neither token nor password, and one without
    // names or e-mail would otherwise pass for the placeholder.
    auto placeholders = findAllByPredicate(Predicate::length("firstname", Predicate::Op::LessOrEqual, 0) &&
                                           Predicate::length("lastname", Predicate::Op::LessOrEqual, 0) &&
                                           Predicate::isNull("email") &&
                                           Predicate::isNull("facebookAccessToken") && withoutAccount());
    // The store answers in the order the rows were made: the last is the newest.
    if (!placeholders.empty()) return placeholders.back();
    auto user = createEntity();
    if (user) user->setDefaultValues();
    return user;
}

store::Predicate ZVDatabaseUser::withoutAccount() {
    // A record that was never given an id has none stored at all.
    return store::Predicate::equal("globalId", core::Value(static_cast<int64_t>(0))) ||
           store::Predicate::isNull("globalId");
}

void ZVDatabaseUser::setDefaultValues() {
    core::DateComponents delta;
    delta.year = -13;
    delta.day = 1;
    setBirthday(core::Calendar::current().dateByAddingComponents(delta, core::Date::now()));
    setWeightInKg(75.0f);
    setHeightInCm(180.0f);
    setGenderIsMale(true);
    setUsesMetricSystem(true);
    setFirstname(std::string());
    setLastname(std::string());
}
