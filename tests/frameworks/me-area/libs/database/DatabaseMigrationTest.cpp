/*
 * Runs the one-time move of a legacy store into the per-class stores against copies of store
 * files. A case installs a fixture at the legacy path, calls the migration, then judges the result
 * through the stored files, the user defaults and the completed flag. The storedItems and
 * storedInfos helpers read the files through a store of their own, so they show what was written
 * and not what a context holds in memory. The legacy ids have to be read and put into the user
 * defaults before the migration runs, because the new records get other ids.
 */
#include "DatabaseFixture.h"

#include "core/UserDefaults.h"

#include <algorithm>

namespace {

using store::Predicate;

class DatabaseMigration : public DatabaseTest {
protected:
    // Puts a copy of a legacy store fixture where the launch finds the legacy store.
    std::string installLegacyStore(const std::string& fixture) {
        const std::string path = ZVDatabase::sqliteFilePathForFileName(ZVDatabase::kLegacyStoreFileName);
        // An EXPECT and not an ASSERT, since gtest's fatal checks need a void function. A failed
        // copy is recorded with the fixture's path and the test goes on.
        EXPECT_TRUE(core::FileSystem::copyItem(fixture, path)) << fixture;
        return path;
    }

    // The legacy id of the user with this first name, read from the legacy store itself.
    static std::string legacyUserId(const std::string& path, const std::string& firstName) {
        auto model = ZVDatabaseModelFile::mergedModelInBundleNamed(*core::Bundle::main(), "rizare-legacy");
        auto persistentStore = store::PersistentStore::create(path, model);
        auto context = store::Context::createRoot(persistentStore);
        auto found =
            context->fetch(store::FetchRequest("ZVCoreDataUser", Predicate::equal("firstName", firstName)));
        // Anything but exactly one match gives an empty string, so two users with the same first
        // name count as not found. The caller has to check for it.
        return found.size() == 1 ? found[0]->objectIdText() : std::string();
    }

    static bool migrate(const std::string& bundle, const std::string& path, core::Error* error = nullptr) {
        return ZVDatabase::migrateRizaReDatabaseStackWithManagedObjectModelsInBundleWithNameSqliteFilePath(
            bundle, path, error);
    }

    // The item entity lives in the file named after the value class, because both classes share
    // one model and so one store.
    std::vector<core::Dictionary> storedItems(std::optional<Predicate> where = std::nullopt) const {
        return storedObjects("ZVMCoreDataGamificationModel",
                             applicationSupportFile("ZVMCoreDataGamificationDataValue.sqlite"),
                             "ZVMCoreDataGamificationData", std::move(where));
    }
    // The model name starts with ZVM while the file and the entity start with ZV. With the wrong
    // prefix the read would come back empty instead of failing, as storedObjects answers an
    // unknown model with an empty list.
    std::vector<core::Dictionary> storedInfos() const {
        return storedObjects("ZVMCoreDataUserGamificationAware",
                             applicationSupportFile("ZVCoreDataUserGamificationAware.sqlite"),
                             "ZVCoreDataUserGamificationAware");
    }

    core::UserDefaults& defaults() { return core::UserDefaults::standard(); }
};

TEST_F(DatabaseMigration, LegacyUsersAndTheirItemsMoveIntoThePerClassStores) {
    const std::string legacy = installLegacyStore(LEGACY_STORE_WITH_USERS);
    const std::string annaLegacyId = legacyUserId(legacy, "Anna");
    ASSERT_FALSE(annaLegacyId.empty());
    // Makes Anna the current user under her legacy id. The test later expects user/localId to hold
    // a different id that finds her new record.
    defaults().setObjectForKey(core::Value(annaLegacyId), ZVDatabase::userDefaultsKeyForCurrentUser());
    EXPECT_FALSE(ZVDatabase::isRizareDatabaseMigrationCompleted());

    core::Error error;
    ASSERT_TRUE(migrate(ZVDatabase::kLegacyModelBundleName, legacy, &error)) << error.description();
    EXPECT_TRUE(ZVDatabase::isRizareDatabaseMigrationCompleted());

    // What a later launch sees.
    ZVDatabase::tearDownAllStacks();
    // findByObjectId and findAllByPredicate need registered stacks, unlike storedUsers, which
    // opens the file itself.
    setUpAllStacks();
    EXPECT_EQ(storedUsers(), 2u);
    const std::string annaId = defaults().stringForKey("user/localId").value_or("");
    auto anna = ZVDatabaseUser::findByObjectId(annaId);
    ASSERT_TRUE(anna) << "user/localId names the new record of the current user";
    EXPECT_NE(annaId, annaLegacyId);
    EXPECT_EQ(anna->email(), "anna@example.com");
    EXPECT_EQ(anna->password(), "s3cret-anna");
    EXPECT_EQ(anna->fullname(), "Anna Berg");
    EXPECT_EQ(anna->globalId(), 4711u);
    EXPECT_EQ(anna->birthday(), core::Date(631152000.0));
    EXPECT_EQ(anna->weightInKg(), 61.5f);
    EXPECT_EQ(anna->heightInCm(), 170.0f);
    EXPECT_FALSE(anna->genderIsMale());
    EXPECT_TRUE(anna->usesMetricSystem());
    EXPECT_EQ(anna->imageURLString(), "https://images.example.com/avatars/anna.jpg");
    EXPECT_FALSE(anna->isFacebookUser());

    auto bens = ZVDatabaseUser::findAllByPredicate(Predicate::equal("firstname", "Ben"));
    ASSERT_EQ(bens.size(), 1u);
    auto ben = bens[0];
    EXPECT_EQ(ben->facebookAccessToken(), "fb-token-ben");
    // The largest unsigned 64-bit value, 18446744073709551615, would read as -1 in a signed 64-bit
    // integer. It shows that the whole unsigned range survives the move.
    EXPECT_EQ(ben->globalId(), std::numeric_limits<uint64_t>::max());
    EXPECT_FALSE(ben->email());
    EXPECT_FALSE(ben->password());

    // The legacy secrets are in the secret store, not in the new user store.
    std::string bytes;
    // SQLite may keep committed pages in the -wal file next to the database, so both are searched.
    // A file that is not there adds nothing.
    for (const char* suffix : {"", "-wal"})
        bytes +=
            core::FileSystem::readFile(applicationSupportFile("ZVCoreDataUser.sqlite") + suffix).value_or("");
    EXPECT_EQ(bytes.find("s3cret-anna"), std::string::npos);
    EXPECT_EQ(bytes.find("fb-token-ben"), std::string::npos);

    // Items of migrated users, tied to their new ids; the orphan stays behind.
    auto annaItems = storedItems(Predicate::equal("userId", annaId));
    ASSERT_EQ(annaItems.size(), 2u);
    // The fetch asks for no order, so the items are sorted by resourceId before they are checked
    // by index.
    std::sort(annaItems.begin(), annaItems.end(), [](const auto& a, const auto& b) {
        return a.at("resourceId").intOr(0) < b.at("resourceId").intOr(0);
    });
    EXPECT_EQ(annaItems[0].at("title"), core::Value("First Steps"));
    EXPECT_EQ(annaItems[0].at("resourceType"), core::Value(1));
    EXPECT_EQ(annaItems[0].at("categoryName"), core::Value("situps"));
    EXPECT_EQ(annaItems[0].at("fulfilled"), core::Value(true));
    EXPECT_EQ(annaItems[0].at("stateReachedAwarded"), core::Value(core::Date(1400000000.0)));
    EXPECT_EQ(annaItems[1].at("resourceType"), core::Value(2));
    EXPECT_EQ(storedItems(Predicate::equal("userId", ben->objectId())).size(), 1u);
    // Two items of Anna and one of Ben make three; a migrated orphan would make it four.
    EXPECT_EQ(storedItems().size(), 3u);
    EXPECT_FALSE(core::FileSystem::exists(applicationSupportFile("ZVMCoreDataGamificationData.sqlite")));

    // One sync record per migrated user.
    auto infos = storedInfos();
    ASSERT_EQ(infos.size(), 2u);
    std::vector<std::string> infoUsers;
    for (const auto& info : infos)
        infoUsers.push_back(info.at("userId").stringOr(""));
    // Which id sorts first is not known beforehand, so both lists are sorted before they are
    // compared.
    std::sort(infoUsers.begin(), infoUsers.end());
    std::vector<std::string> expected{annaId, ben->objectId()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(infoUsers, expected);
}

TEST_F(DatabaseMigration, ALegacyStoreWithoutUsersOnlySetsTheFlag) {
    const std::string legacy = installLegacyStore(LEGACY_STORE_WITHOUT_USERS);
    // With no user to move there is no new id to put in its place, so this text has to come
    // through unchanged.
    defaults().setObjectForKey(core::Value("x-store://somewhere/ZVCoreDataUser/p1"), "user/localId");
    ASSERT_TRUE(migrate(ZVDatabase::kLegacyModelBundleName, legacy));
    EXPECT_TRUE(ZVDatabase::isRizareDatabaseMigrationCompleted());
    // This also holds when no store file was created, because storedObjects returns an empty list
    // for a missing path.
    EXPECT_EQ(storedUsers(), 0u);
    EXPECT_TRUE(storedItems().empty());
    EXPECT_EQ(defaults().stringForKey("user/localId"), "x-store://somewhere/ZVCoreDataUser/p1");
}

TEST_F(DatabaseMigration, AMigrationThatCannotReadTheLegacyStoreIsNotMarkedDone) {
    // One way for the migration to fail, with the error code it has to report.
    struct Case {
        const char* what;
        std::string bundle;
        std::string legacyContents; // empty: no file
        int64_t code;
    };
    // The bytes of the legacy store with users. The first two rows install it, so that what they
    // get wrong is the bundle argument and not the store.
    const std::string legacyModelFile =
        core::FileSystem::readFile(std::string(LEGACY_STORE_WITH_USERS)).value_or("");
    const std::vector<Case> cases{
        {"no bundle name", "", legacyModelFile, 1},
        {"a model bundle that is not there", "no-such-models", legacyModelFile, 2},
        {"no legacy store file", ZVDatabase::kLegacyModelBundleName, "", 3},
        {"a legacy store that is no store", ZVDatabase::kLegacyModelBundleName, "this is not a database file",
         3},
    };
    for (const Case& c : cases) {
        const std::string path = ZVDatabase::sqliteFilePathForFileName(ZVDatabase::kLegacyStoreFileName);
        // The rows share one data root, so the file of the row before is removed first. Without
        // this the row with no store file would find the previous one.
        core::FileSystem::removeItem(path);
        if (!c.legacyContents.empty()) {
            ASSERT_TRUE(core::FileSystem::writeAtomically(path, c.legacyContents));
        }

        // Created anew for each row, so a message logged by an earlier row cannot satisfy the
        // check below.
        core::LogCapture log;
        core::Error error;
        EXPECT_FALSE(migrate(c.bundle, path, &error)) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_TRUE(log.contains("legacy migration not done")) << c.what;
        EXPECT_FALSE(ZVDatabase::isRizareDatabaseMigrationCompleted()) << c.what;
        EXPECT_EQ(storedUsers(), 0u) << c.what;
        // A missing file is not made up.
        EXPECT_EQ(core::FileSystem::exists(path), !c.legacyContents.empty()) << c.what;
    }
}

} // namespace
