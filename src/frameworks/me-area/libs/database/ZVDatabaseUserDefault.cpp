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
    // firstname.length <= 0 && lastname.length <= 0 && email == nil && facebookAccessToken == nil
    auto placeholders =
        findAllByPredicate(Predicate::length("firstname", Predicate::Op::LessOrEqual, 0) &&
                           Predicate::length("lastname", Predicate::Op::LessOrEqual, 0) &&
                           Predicate::isNull("email") && Predicate::isNull("facebookAccessToken"));
    // The store answers in the order the rows were made: the last is the newest.
    if (!placeholders.empty()) return placeholders.back();
    auto user = createEntity();
    if (user) user->setDefaultValues();
    return user;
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
