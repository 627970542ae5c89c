/*
 * Creates users, finds them again by local or global id, and fills them from account data. New ids
 * come from the highest one stored, so rows added earlier in a test decide which numbers are
 * expected later. FakeAccountUser supplies the profile, and the global id ties it to a stored row,
 * which is then updated instead of doubled. Several tests call launch() between writing and
 * reading, so their later checks go through a fresh lookup.
 */
#include "DatabaseFixture.h"

namespace {

class UsersTest : public DatabaseTest {};

// An account user as the account module hands it over, with a password that must never
// reach the application store.
struct FakeAccountUser : ZVUserProtocol {
    uint64_t id = 0;
    std::optional<std::string> mail = "runner@example.org", first = "Ada", last = "Lovelace",
                               secret = "correct horse";
    std::optional<core::Date> born = core::Date(315532800);
    // Both values are exact in binary floating point, so storing them as float loses nothing.
    float weight = 62.25f, height = 171.5f;
    bool male = false;

    // Both name parts must be set, because the optionals are dereferenced without a check.
    std::string fullname() const override { return *first + " " + *last; }
    uint64_t globalId() const override { return id; }
    void setGlobalId(uint64_t v) override { id = v; }
    std::optional<std::string> email() const override { return mail; }
    void setEmail(std::optional<std::string> v) override { mail = v; }
    std::optional<std::string> password() const override { return secret; }
    void setPassword(std::optional<std::string> v) override { secret = v; }
    float weightInKg() const override { return weight; }
    void setWeightInKg(float v) override { weight = v; }
    float heightInCm() const override { return height; }
    void setHeightInCm(float v) override { height = v; }
    bool genderIsMale() const override { return male; }
    void setGenderIsMale(bool v) override { male = v; }
    std::optional<std::string> firstname() const override { return first; }
    void setFirstname(std::optional<std::string> v) override { first = v; }
    std::optional<std::string> lastname() const override { return last; }
    void setLastname(std::optional<std::string> v) override { last = v; }
    std::optional<core::Date> birthday() const override { return born; }
    void setBirthday(std::optional<core::Date> v) override { born = v; }
    float stepLengthInMeter() const override { return 0; }
    void setStepLengthInMeter(float) override {}
    bool isLocal() const override { return id == 0; }
    bool isFacebookUser() const override { return true; }
};

// Two calls with the same number stand for the same account with the same profile.
FakeAccountUser account(uint64_t globalId) {
    FakeAccountUser a;
    a.id = globalId;
    return a;
}

TEST_F(UsersTest, FirstAccountLoginOnADeviceWithOnlyTheAnonymousUser) {
    // The anonymous user's row exists first, so the login has to add a second one.
    db->anonymousUser();
    auto user = db->createOrUpdateUserFromLoginModel(account(4711));
    ASSERT_TRUE(user);
    EXPECT_EQ(user.userId(), 2);
    EXPECT_EQ(user.globalId(), 4711);
    EXPECT_EQ(user.email(), "runner@example.org");
    EXPECT_TRUE(user.isFacebookUser());
    // The plan state of a new account user stays empty; the caller hands it over.
    EXPECT_EQ(user.trainingsPlanLevel(), 0);
    // No password ever reaches the store.
    EXPECT_TRUE(user.object()->value("password").isNull());

    // The same account later finds the same user.
    launch();
    auto again = db->createOrUpdateUserFromLoginModel(account(4711));
    EXPECT_EQ(again.userId(), 2);
    // One row is the anonymous user and one the account; the second login added none.
    EXPECT_EQ(countOf(UserEntity::kEntityName), 2u);
}

TEST_F(UsersTest, NewUsersTakeTheNextFreeIdFromTwo) {
    EXPECT_EQ(db->createNewUser().userId(), 2); // an empty store
    // Leaves a gap after 2. The next id is the highest plus one, 8, and not the free 3.
    ASSERT_TRUE(db->createNewUserWithId(7));
    EXPECT_EQ(db->createNewUser().userId(), 8);
    // A negative id is not stored as given; the user gets the next number, 8 + 1 = 9.
    EXPECT_EQ(db->createNewUserWithId(-3).userId(), 9);
    EXPECT_EQ(db->maxUserId(), 9);
    auto user = db->userWithId(8);
    EXPECT_EQ(user.globalId(), -1);
    EXPECT_EQ(user.trainingsPlan(), "Vorar");
}

TEST_F(UsersTest, LookupFillsAMissingPlanAndNextTraining) {
    auto user = db->createNewUserWithId(3);
    // Both fields are saved as missing, so the values seen below must come from the lookup itself.
    user.setTrainingsPlan(std::nullopt);
    user.setNextTraining(std::nullopt);
    ASSERT_TRUE(db->save());
    launch();
    auto found = db->userWithId(3);
    EXPECT_EQ(found.trainingsPlan(), "Vorar");
    // An exact match needs a clock that stands still between the lookup and this line.
    EXPECT_EQ(found.nextTraining(), core::Date::now());
    EXPECT_FALSE(db->userWithGlobalId(12345));
}

TEST_F(UsersTest, UpdateFromAccountDataCopiesTheProfile) {
    // No row has global id 99 yet, so the update creates the user.
    auto user = db->updateUserFromUserInfo(account(99));
    ASSERT_TRUE(user);
    EXPECT_EQ(user.userId(), 2);
    launch();
    user = db->userWithGlobalId(99);
    ASSERT_TRUE(user);
    EXPECT_EQ(user.firstname(), "Ada");
    EXPECT_EQ(user.fullName(), "Ada Lovelace");
    EXPECT_EQ(user.birthday(), core::Date(315532800));
    EXPECT_FALSE(user.genderIsMale());
    EXPECT_FLOAT_EQ(user.heightInCm(), 171.5f);
    EXPECT_FLOAT_EQ(user.weightInKg(), 62.25f);
    EXPECT_TRUE(user.isFacebookUser());
    EXPECT_FALSE(user.isLocal());
    EXPECT_EQ(user.trainingsPlan(), "Vorar");
    EXPECT_TRUE(user.nextTraining());

    // The same global id with another weight: the row found goes from 62.25 to 70 and the count
    // stays at 1.
    auto changed = account(99);
    changed.weight = 70;
    ASSERT_TRUE(db->updateUserFromUserInfo(changed));
    EXPECT_FLOAT_EQ(db->userWithGlobalId(99).weightInKg(), 70.0f);
    EXPECT_EQ(countOf(UserEntity::kEntityName), 1u);
}

} // namespace
