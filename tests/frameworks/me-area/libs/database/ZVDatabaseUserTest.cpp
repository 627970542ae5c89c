/*
 * Exercises the database user against SQLite files: default values, lookup of the placeholder
 * user, persistence, secrets, step length, the sync record and conversion to and from the network
 * user. The fixture brings the database stacks up before a test body runs, and the bodies then
 * work on user objects whose changes reach the files through save. A user's data is spread over
 * the user store, the secret store for password and token, and a separate store for the sync
 * record, tied to the user by object id. Some tests therefore read the files directly instead of
 * relying on the getters. Tests that need a reload or a different set of stacks tear the stacks
 * down before setting them up again.
 */
#include "DatabaseFixture.h"

#include "frameworks/me-area/libs/database/ZVNetworkUserPersistentUser.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"

#include "core/Calendar.h"
#include "core/SecretStore.h"

#include <limits>

namespace {

using store::Predicate;

class DatabaseUser : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        setUpAllStacks();
    }

    // The bytes of the user store and its journal.
    std::string userStoreBytes() const {
        // SQLite in write-ahead mode can keep committed pages in the "-wal" file until a
        // checkpoint, so a search of the main file alone could miss a value that was already
        // written. A file that can't be read adds nothing, so callers must check that the result
        // isn't empty before they conclude that something is absent.
        std::string bytes;
        for (const char* suffix : {"", "-wal"}) {
            bytes += core::FileSystem::readFile(applicationSupportFile("ZVCoreDataUser.sqlite") + suffix)
                         .value_or("");
        }
        return bytes;
    }

    // Creates an entity, lets the caller fill it and saves it. The save is checked with EXPECT, so
    // a failed save marks the test as failed but still returns the user.
    static std::shared_ptr<ZVDatabaseUser> storedUser(const std::function<void(ZVDatabaseUser&)>& fill) {
        auto user = ZVDatabaseUser::createEntity();
        fill(*user);
        EXPECT_TRUE(user->save());
        return user;
    }
};

TEST_F(DatabaseUser, DefaultValues) {
    // Thirteen years back and one day forward: on 10 June 2024 this gives 11 June 2011, a user who
    // is still twelve and turns thirteen the next day.
    core::DateComponents delta;
    delta.year = -13;
    delta.day = 1;
    const core::Date expectedBirthday =
        core::Calendar::current().dateByAddingComponents(delta, core::Date::now());
    auto transient = ZVDatabaseUser::defaultTransientUser();
    auto stored = ZVDatabaseUser::defaultUser();
    ASSERT_TRUE(stored && stored->persistentObject());
    EXPECT_FALSE(transient->persistentObject());
    for (const auto& user : {transient, stored}) {
        EXPECT_TRUE(user->isLocal());
        EXPECT_FALSE(user->isFacebookUser());
        // With both names empty, only the separating space of the full name is left.
        EXPECT_EQ(user->fullname(), " ");
        EXPECT_EQ(user->weightInKg(), 75.0f);
        EXPECT_EQ(user->heightInCm(), 180.0f);
        EXPECT_TRUE(user->genderIsMale());
        EXPECT_TRUE(user->usesMetricSystem());
        EXPECT_EQ(user->birthday(), expectedBirthday);
        EXPECT_EQ(user->firstname(), "");
        EXPECT_EQ(user->lastname(), "");
        // These are optionals, so the chain asks whether a value is present, not whether it is
        // empty; an empty string would fail here. The names above differ: they are present and
        // empty.
        EXPECT_FALSE(user->email() || user->password() || user->facebookAccessToken() ||
                     user->imageURLString());
        EXPECT_EQ(user->globalId(), 0u);
    }
    // defaultUser leaves the save to its caller.
    EXPECT_EQ(storedUsers(), 0u);
}

// A placeholder has no name, no e-mail and no token. The order of creation matters: the two
// placeholders have a named user between them and two disqualified users after them, so picking
// simply the oldest or the newest row would give a wrong answer.
TEST_F(DatabaseUser, TheDefaultUserIsTheNewestPlaceholder) {
    auto older = ZVDatabaseUser::defaultUser();
    EXPECT_TRUE(older->save());
    auto named = storedUser([](ZVDatabaseUser& u) {
        u.setDefaultValues();
        u.setFirstname("Nora");
    });
    auto newer = ZVDatabaseUser::createEntity();
    newer->setDefaultValues();
    EXPECT_TRUE(newer->save());
    auto withToken = storedUser([](ZVDatabaseUser& u) {
        u.setDefaultValues();
        // An empty token still counts as a token, so this user is no placeholder. A check of the
        // length instead of the presence would wrongly return it.
        u.setFacebookAccessToken("");
    });
    auto withEmail = storedUser([](ZVDatabaseUser& u) {
        u.setDefaultValues();
        u.setEmail("e@example.com");
    });

    auto found = ZVDatabaseUser::defaultUser();
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->isEqual(*newer));
    // Of the five users only "Nora" has a first name longer than zero characters; the empty
    // default names don't match.
    EXPECT_EQ(
        ZVDatabaseUser::findAllByPredicate(Predicate::length("firstname", Predicate::Op::Greater, 0)).size(),
        1u);

    // Users that gained a name stop being placeholders: a new one is made.
    for (const auto& user : {older, newer}) {
        // The last name alone is enough to end the placeholder state; the first name stays empty.
        user->setLastname("Named");
        EXPECT_TRUE(user->save());
    }
    auto made = ZVDatabaseUser::defaultUser();
    ASSERT_TRUE(made);
    for (const auto& user : {older, named, newer, withToken, withEmail})
        EXPECT_FALSE(made->isEqual(*user));
    // Still inserted means pending: the new user has not been written by a save.
    EXPECT_TRUE(made->persistentObject()->isInserted());
}

TEST_F(DatabaseUser, ValuesSurviveTheStore) {
    const uint64_t largest = std::numeric_limits<uint64_t>::max();
    // Only the id leaves the inner block. The user object is released before the stacks go down,
    // so the values checked later come from the file and not from an object still in memory.
    std::string id;
    {
        auto user = storedUser([](ZVDatabaseUser& u) {
            u.setGlobalId(std::numeric_limits<uint64_t>::max());
            u.setEmail("round@example.com");
            u.setFirstname("Rita");
            u.setLastname("Round");
            u.setBirthday(core::Date(631152000.0));
            u.setWeightInKg(61.5f);
            u.setHeightInCm(170.25f);
            u.setGenderIsMale(false);
            u.setUsesMetricSystem(false);
            u.setImageURLString("https://images.example.com/rita.jpg");
        });
        id = user->objectId();
    }
    ZVDatabase::tearDownAllStacks();
    setUpAllStacks();
    auto user = ZVDatabaseUser::findByObjectId(id);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->globalId(), largest);
    EXPECT_FALSE(user->isLocal());
    EXPECT_EQ(user->email(), "round@example.com");
    EXPECT_EQ(user->fullname(), "Rita Round");
    EXPECT_EQ(user->birthday(), core::Date(631152000.0));
    EXPECT_EQ(user->weightInKg(), 61.5f);
    EXPECT_EQ(user->heightInCm(), 170.25f);
    EXPECT_FALSE(user->genderIsMale());
    EXPECT_FALSE(user->usesMetricSystem());
    EXPECT_EQ(user->imageURLString(), "https://images.example.com/rita.jpg");
    // The largest unsigned id has no signed counterpart, so the query uses the same 64 bits read
    // as signed: 18446744073709551615 becomes -1. A match shows that the store keeps the id in
    // that form.
    EXPECT_EQ(
        ZVDatabaseUser::findAllByAttributeWithValue("globalId", core::Value(static_cast<long long>(largest)))
            .size(),
        1u);
    // The attribute of the weight is "weight"; the property name finds it too.
    EXPECT_EQ(ZVDatabaseUser::findAllByPredicate(Predicate::compare("weightInKg", Predicate::Op::Greater, 60))
                  .size(),
              1u);
    // The value 1 is the smallest id that isn't local, and 2^63 is the first whose signed form is
    // negative. Local must therefore mean exactly 0; a signed "greater than 0" test would take
    // 2^63 for a local user.
    for (uint64_t globalId : {uint64_t{1}, uint64_t{1} << 63}) {
        user->setGlobalId(globalId);
        EXPECT_EQ(user->globalId(), globalId);
        EXPECT_FALSE(user->isLocal());
    }
}

TEST_F(DatabaseUser, PasswordAndTokenAreKeptInTheSecretStore) {
    auto user = storedUser([](ZVDatabaseUser& u) {
        u.setEmail("secret@example.com");
        u.setPassword("pa55-word-in-clear");
        u.setFacebookAccessToken("token-in-clear");
    });
    EXPECT_EQ(user->password(), "pa55-word-in-clear");
    EXPECT_EQ(user->facebookAccessToken(), "token-in-clear");
    EXPECT_TRUE(user->isFacebookUser());
    const std::string bytes = userStoreBytes();
    // Guards the two searches below, which would also succeed on a store that could not be read.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("pa55-word-in-clear"), std::string::npos);
    EXPECT_EQ(bytes.find("token-in-clear"), std::string::npos);
    const std::string secrets = core::FileSystem::readFile(core::SecretStore::shared().path()).value_or("");
    EXPECT_NE(secrets.find("pa55-word-in-clear"), std::string::npos);

    // Another thread's record of the same user reads them.
    const std::string id = user->objectId();
    // The user is looked up again by id on the other thread instead of sharing the object, so the
    // secrets must be reachable from a record that never had them set.
    onOtherThread([&] {
        auto same = ZVDatabaseUser::findByObjectId(id);
        ASSERT_TRUE(same);
        EXPECT_EQ(same->password(), "pa55-word-in-clear");
        EXPECT_EQ(same->facebookAccessToken(), "token-in-clear");
    });

    // A query for users without a token reads the stored rows.
    EXPECT_TRUE(ZVDatabaseUser::findAllByPredicate(Predicate::isNull("facebookAccessToken")).empty());
    // Presence decides here as well: an empty token makes a Facebook user, and only nullopt ends
    // that.
    user->setFacebookAccessToken("");
    EXPECT_TRUE(user->isFacebookUser());
    EXPECT_EQ(user->facebookAccessToken(), "");
    user->setFacebookAccessToken(std::nullopt);
    user->setPassword(std::nullopt);
    EXPECT_FALSE(user->isFacebookUser());
    EXPECT_FALSE(user->password());
    // The test makes no save call after clearing the token, yet the query already finds the user.
    EXPECT_EQ(ZVDatabaseUser::findAllByPredicate(Predicate::isNull("facebookAccessToken")).size(), 1u);
    // Clearing the password also removes it from the secret store's file, again without a save
    // call in between.
    EXPECT_EQ(core::FileSystem::readFile(core::SecretStore::shared().path())
                  .value_or("")
                  .find("pa55-word-in-clear"),
              std::string::npos);

    // A transient user keeps them in memory only.
    auto scratch = ZVDatabaseUser::defaultTransientUser();
    scratch->setFacebookAccessToken("");
    EXPECT_TRUE(scratch->isFacebookUser());
    scratch->setFacebookAccessToken(std::nullopt);
    EXPECT_FALSE(scratch->isFacebookUser());
    scratch->setPassword("typed");
    EXPECT_EQ(scratch->password(), "typed");
}

TEST_F(DatabaseUser, TheStepLengthNeedsTheAdditionalInfo) {
    auto user = ZVDatabaseUser::createEntity();
    // Without an additional info object the setter has nowhere to put the value: it is dropped
    // without an error and the getter reads 0.
    user->setStepLengthInMeter(0.8f);
    EXPECT_EQ(user->stepLengthInMeter(), 0.0f);
    auto context = user->managedObjectContext();
    auto info = context->insert("ZVCoreDataUserAdditionalInfo");
    // The info is created in the user's own context and linked through the to-one relationship;
    // from then on the same setter call takes effect.
    ASSERT_TRUE(user->persistentObject()->setToOne("additionalInfo", info));
    user->setStepLengthInMeter(0.8f);
    EXPECT_EQ(user->stepLengthInMeter(), 0.8f);
}

TEST_F(DatabaseUser, TheSyncRecordIsSavedWithTheUser) {
    auto user = ZVDatabaseUser::createEntity();
    // Reading the time must not create a record, so both getters report nothing before the first
    // set.
    EXPECT_FALSE(user->getGamificationAwareInfo());
    EXPECT_FALSE(user->lastGamificationDataUpdatedAt());

    const core::Date first(1767225600.0), second(1767229200.0);
    // Two sets in a row must reuse one record. The single stored row checked below would be two if
    // the second call inserted another.
    user->setLastGamificationDataUpdatedAt(first);
    user->setLastGamificationDataUpdatedAt(second);
    EXPECT_EQ(user->lastGamificationDataUpdatedAt(), second);
    // Nothing holds the sync record now; saving the user still saves it.
    EXPECT_TRUE(user->save());
    // Runs the work still pending on the loop before the file is read.
    loop().runPending();
    const std::string infos = applicationSupportFile("ZVCoreDataUserGamificationAware.sqlite");
    auto stored = storedObjects("ZVMCoreDataUserGamificationAware", infos, "ZVCoreDataUserGamificationAware");
    ASSERT_EQ(stored.size(), 1u);
    // The record lives in its own file and points to its user by the object id as a value.
    EXPECT_EQ(stored[0]["userId"], core::Value(user->objectId()));
    EXPECT_EQ(stored[0]["lastGamificationDataUpdatedAt"], core::Value(second));

    // Each user has its own; a cleared time stays a record.
    auto other = ZVDatabaseUser::createEntity();
    EXPECT_FALSE(other->lastGamificationDataUpdatedAt());
    // Clearing the time writes null into the existing row instead of deleting it, so the count
    // stays 1.
    user->setLastGamificationDataUpdatedAt(std::nullopt);
    EXPECT_TRUE(user->save());
    stored = storedObjects("ZVMCoreDataUserGamificationAware", infos, "ZVCoreDataUserGamificationAware");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0]["lastGamificationDataUpdatedAt"].isNull());

    // A scratch user has nothing to tie a record to.
    auto scratch = ZVDatabaseUser::defaultTransientUser();
    scratch->setLastGamificationDataUpdatedAt(first);
    EXPECT_FALSE(scratch->lastGamificationDataUpdatedAt());
}

TEST_F(DatabaseUser, ConversionsWithTheNetworkUser) {
    auto user = storedUser([](ZVDatabaseUser& u) {
        u.setFirstname("Nia");
        u.setLastname("Net");
        u.setEmail("nia@example.com");
        u.setPassword("nia-pass");
        u.setBirthday(core::Date(700000000.0));
        u.setWeightInKg(58.5f);
        u.setHeightInCm(165.5f);
        u.setFacebookAccessToken("nia-token");
        u.setGenderIsMale(false);
        u.setUsesMetricSystem(false);
        u.setGlobalId(std::numeric_limits<uint64_t>::max());
        u.setImageURLString("https://images.example.com/nia.jpg");
    });
    // The image address is not carried over: the source has one, but the network user reads an
    // empty string.
    auto networkUser = ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*user);
    EXPECT_EQ(networkUser->firstname(), "Nia");
    EXPECT_EQ(networkUser->weightInKg(), 58.5f);
    EXPECT_EQ(networkUser->password(), "nia-pass");
    EXPECT_EQ(networkUser->imageURLString(), "");

    auto copy = ZVDatabaseUser::createEntity();
    // Gives the copy an old address so that the final check shows it being cleared, not merely
    // never set.
    copy->setImageURLString("https://images.example.com/old.jpg");
    copy->updateFromNetworkUser(*networkUser);
    EXPECT_EQ(copy->firstname(), user->firstname());
    EXPECT_EQ(copy->lastname(), user->lastname());
    EXPECT_EQ(copy->email(), user->email());
    EXPECT_EQ(copy->password(), user->password());
    EXPECT_EQ(copy->birthday(), user->birthday());
    EXPECT_EQ(copy->weightInKg(), user->weightInKg());
    EXPECT_EQ(copy->heightInCm(), user->heightInCm());
    EXPECT_EQ(copy->facebookAccessToken(), user->facebookAccessToken());
    EXPECT_EQ(copy->genderIsMale(), user->genderIsMale());
    EXPECT_EQ(copy->usesMetricSystem(), user->usesMetricSystem());
    EXPECT_EQ(copy->globalId(), user->globalId());
    EXPECT_FALSE(copy->imageURLString());

    // Absent values of the network user clear the stored ones; absent numbers read 0.
    ZVNetworkUser bare;
    bare.setFirstname("Nia");
    user->updateFromNetworkUser(bare);
    EXPECT_FALSE(user->email() || user->password() || user->facebookAccessToken() || user->birthday());
    EXPECT_FALSE(user->isFacebookUser());
    EXPECT_EQ(user->heightInCm(), 0.0f);
    EXPECT_EQ(user->weightInKg(), 0.0f);
    EXPECT_EQ(user->lastname(), "");
    EXPECT_TRUE(user->isLocal());
}

TEST_F(DatabaseUser, BeforeTheSyncRecordsHaveAStackTheUserSavesAlone) {
    // The Me module registers the user class before the gamification module registers the rest.
    ZVDatabase::tearDownAllStacks();
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&userClass()});
    auto user = ZVDatabaseUser::defaultUser();
    EXPECT_TRUE(user->save());
    EXPECT_EQ(storedUsers(), 1u);
}

} // namespace
