// The Me module against the loopback fake of the web service: the current user across
// launches, the adoption of the login flow's user, logout, the service's changes of the user,
// and the order in which the user delegates hear of each change.
#include "frameworks/me-area/libs/database/DatabaseFixture.h"
#include "frameworks/me-area/me/ZVMeModule.h"

#include "fakes/webservice/FakeWebService.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"

#include "core/FileSystem.h"
#include "core/Locale.h"
#include "core/NotificationCenter.h"
#include "core/UserDefaults.h"

#include <filesystem>
#include <ostream>

namespace {

// The expected strings in several tests spell this number out, as in "shell login 4242" and
// "/users/4242", so changing it here means changing them too.
constexpr uint64_t kUserId = 4242;
constexpr char kEmail[] = "anna@example.com";
constexpr char kPassword[] = "correct horse";

// Every delivery to the delegates of one test, as "<delegate> <event> <global id>".
using Log = std::shared_ptr<std::vector<std::string>>;

// Writes what one user delegate hears into a log it shares with the other recorders, so that a
// single list shows the order across delegates. The recorder's name tells the lines apart.
struct Recorder : ZVMeModuleUserDelegate {
    Recorder(std::string name, Log log)
        : name(std::move(name))
        , log(std::move(log)) {}
    // The user is dereferenced unchecked, so a delivery with a null user would crash here instead
    // of leaving a line.
    void record(const char* event, const std::shared_ptr<ZVDatabaseUser>& user) {
        log->push_back(name + " " + event + " " + std::to_string(user->globalId()));
        // Runs inside the delivery and after its line is logged, which lets a test change the
        // delegate list while the module is still going through it.
        if (onDelivery) onDelivery();
    }
    void meModuleDidLoginUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& u) override {
        record("login", u);
    }
    void meModuleDidRegisterUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& u) override {
        record("register", u);
    }
    void meModuleDidLogoutUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& u) override {
        record("logout", u);
    }
    void meModuleWillRemindUserLaterToLogin(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& u) override {
        record("remind", u);
    }
    void meModuleDidUpdateUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& u) override {
        record("update", u);
    }

    std::string name;
    Log log;
    std::function<void()> onDelivery;
};

// Keeps its own list, apart from the shared log, because these calls are compared by themselves
// and not against the user events.
struct UIDelegate : ZVMeModuleUIDelegate {
    std::vector<std::string> calls;
    void
    meModuleDisplayLoginModuleViewController(ZVMeModule&,
                                             const std::shared_ptr<ZVLoginModuleViewController>&) override {
        calls.push_back("login");
    }
    void meModuleWillDisplaySettingsViewController(ZVMeModule&) override { calls.push_back("willSettings"); }
    void meModuleSettingsButtonPressed(ZVMeModule&) override { calls.push_back("settings"); }
    void
    meModuleDisplayNewBadgesViewControllerWithNewBadges(ZVMeModule&,
                                                        const std::shared_ptr<BadgeDetailViewController>&,
                                                        const ZVMGamificationBadges& badges) override {
        // Counts entries, not usable badges: a list of two null pointers is noted as "badges 2".
        calls.push_back("badges " + std::to_string(badges.size()));
    }
};

// Joins the real module, engine and databases to the loopback service. Nothing is launched in
// SetUp, so a test can first put records or a stored id in place and then call launch() to see
// what the module makes of them.
class MeModuleTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        setUpAllStacks();
        // Pins region and language so that the results do not depend on the settings of the
        // machine. TearDown takes both back.
        core::Locale::setCurrentIdentifier(std::string("en_US"));
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        fakews::Account account;
        account.globalId = kUserId;
        account.email = kEmail;
        account.password = kPassword;
        // What a reload of the account brings back. It differs from the names in
        // storedAccountUser(), so a test can tell the service's profile from the device's record.
        account.userData = {{"firstName", "Anna"},
                            {"lastName", "Berg"},
                            {"gender", "F"},
                            {"avatarUrl", "https://img/anna.png"}};
        fake.addAccount(account);
        fake.start();
        fake.logIn(kUserId);

        engine = ZVNetworkEngine::create();
        // Domain, key and secret come from the fake itself, so the engine's requests reach the
        // loopback service and carry the credentials it was set up with.
        engine->setServerDomain(fake.serverDomain());
        engine->setAppKey(fake.options().appKey);
        engine->setAppSecret(fake.options().appSecret);
        engine->setAppVersion("1.0");
        gamification = ZVMGamificationModule::create();
        // Logs the gamification change into the same list as the delegates, which shows where
        // between them it happens. It listens to this one module object, and the callback uses the
        // fixture, so the observation has to end before either goes away.
        gamificationObservation = core::NotificationCenter::defaultCenter().addObserver(
            kNotifyGamificationDataChanged, gamification.get(), [this](const core::Notification&) {
                auto user = gamification->currentUser();
                // Without a user, and for a local user whose global id is 0, the line is the same:
                // "gamification changed 0".
                log->push_back("gamification changed " + std::to_string(user ? user->globalId() : 0));
            });
    }

    void TearDown() override {
        // Goes first, because the callback reads the gamification module and the log, and the loop
        // is run once more below.
        gamificationObservation = {};
        // Requests are cancelled and the fake stopped before the loop runs, so that callbacks
        // still queued are delivered while the module they may refer to exists.
        engine->cancelAllRequests();
        fake.stop();
        loop().runPending();
        module.reset();
        gamification.reset();
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Locale::setPreferredLanguages(std::nullopt);
        DatabaseTest::TearDown();
    }

    // The application shell's launch: the module, the shell as UI and user delegate, the
    // gamification module, and the Me screen as the last user delegate.
    void launch() {
        // Replaces the module of an earlier launch, if there was one, while the recorders and the
        // log stay the same.
        module = ZVMeModule::create(engine, gamification);
        module->setUiDelegate(ui);
        module->addUserDelegate(shell);
        // The place of this call between the two delegates is what puts the gamification line
        // between "shell" and "screen" in inOrder(). Moving it changes the order the tests expect.
        module->enableGamificationModule();
        module->addUserDelegate(screen);
        // Delivers whatever the launch queued, so that a test's own events start from an idle
        // loop.
        loop().runPending();
    }

    // Empty when nothing is stored under the key, which is how the tests see that an account was
    // forgotten.
    static std::optional<std::string> storedUserId() {
        return core::UserDefaults::standard().stringForKey(ZVMeModule::kCurrentUserDefaultsKey);
    }

    // The login flow's scratch user for the fake's account.
    static std::shared_ptr<ZVDatabaseUser> flowUser() {
        // A transient user is not a stored record, so the counts of stored users do not include
        // it. It has no avatar yet, and a login without one makes the module reload the profile;
        // tests that want no reload add an image URL.
        auto user = ZVDatabaseUser::defaultTransientUser();
        user->setGlobalId(kUserId);
        user->setEmail(std::string(kEmail));
        user->setPassword(std::string(kPassword));
        return user;
    }

    // Stores a record of the same account with values unlike those of flowUser(), so that after a
    // login each field shows which side it came from. The image URL decides whether that login
    // reloads the profile. The record is not made the current one: for that a test writes its
    // object id to the user defaults.
    std::shared_ptr<ZVDatabaseUser> storedAccountUser(std::optional<std::string> imageURL) {
        auto user = ZVDatabaseUser::createEntity();
        user->setGlobalId(kUserId);
        user->setEmail(std::string("old@example.com"));
        user->setPassword(std::string("old password"));
        user->setFirstname(std::string("Stored"));
        user->setFacebookAccessToken(std::string("stored-token"));
        user->setImageURLString(std::move(imageURL));
        EXPECT_TRUE(user->save());
        return user;
    }

    // Brings the module to a logged-in state and empties the log, so that a test sees what happens
    // afterwards. Pass a user with an avatar: without one the login starts a reload, and its two
    // update lines could arrive after the log was cleared.
    void logIn(const std::shared_ptr<ZVDatabaseUser>& user) {
        module->userChangedTo(user);
        loop().runPending();
        log->clear();
    }

    // The three lines of a change of user. For "login" and 4242 they are "shell login 4242",
    // "gamification changed 4242" and "screen login 4242". A mere update has no gamification line,
    // so tests of updates write out their two lines instead.
    std::vector<std::string> inOrder(const std::string& event, uint64_t globalId) const {
        std::string tail = " " + event + " " + std::to_string(globalId);
        return {"shell" + tail, "gamification changed " + std::to_string(globalId), "screen" + tail};
    }

    fakews::FakeWebService fake;
    std::shared_ptr<ZVNetworkEngine> engine;
    std::shared_ptr<ZVMGamificationModule> gamification;
    core::Observation gamificationObservation;
    // Has to stand before the two recorders: members are initialised in the order of declaration,
    // and both recorders copy this pointer.
    Log log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<Recorder> shell = std::make_shared<Recorder>("shell", log);
    std::shared_ptr<Recorder> screen = std::make_shared<Recorder>("screen", log);
    std::shared_ptr<UIDelegate> ui = std::make_shared<UIDelegate>();
    // Null until launch() or the test itself creates it.
    std::shared_ptr<ZVMeModule> module;
};

TEST_F(MeModuleTest, firstLaunchCreatesTheLocalUserAndLaterLaunchesRestoreIt) {
    launch();
    auto first = module->currentUser();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isLocal());
    EXPECT_TRUE(module->shouldPresentLoginViewController());
    // The defaults hold the object id of the record, not the global id, which is 0 for a local
    // user and could not find it again.
    EXPECT_EQ(storedUserId(), first->objectId());
    EXPECT_EQ(storedUsers(), 1u);
    ASSERT_TRUE(engine->user());
    // Without an account the engine still has a user object, one with global id 0, so "nobody" is
    // told by the id and not by a null pointer.
    EXPECT_EQ(engine->user()->globalId(), 0u);
    EXPECT_TRUE(log->empty());

    // The next launch finds the stored user again and stores nothing new.
    auto account = storedAccountUser("https://img/a.png");
    // Points the stored id from the local user to the account, as an earlier run that ended logged
    // in would have left it.
    core::UserDefaults::standard().setObjectForKey(core::Value(account->objectId()),
                                                   ZVMeModule::kCurrentUserDefaultsKey);
    // Created without launch(), as this part is about what the module restores when it is made and
    // not about deliveries.
    module = ZVMeModule::create(engine, gamification);
    EXPECT_EQ(module->currentUser()->objectId(), account->objectId());
    EXPECT_FALSE(module->shouldPresentLoginViewController());
    EXPECT_EQ(engine->user()->globalId(), kUserId);
    // The password comes from the stored record, which shows that the engine gets its credentials
    // at launch without a new login.
    EXPECT_EQ(engine->user()->password(), "old password");
    // The local user of the first launch and the account added above. A third record would mean
    // that restoring had stored a user again.
    EXPECT_EQ(storedUsers(), 2u);
    loop().runPending();
}

TEST_F(MeModuleTest, aStoreThatCannotBeOpenedLeavesAUserInMemoryAndADamagedOneIsKeptAside) {
    const std::string userStore = applicationSupportFile("ZVCoreDataUser.sqlite");
    // A folder where the store file should be: the store cannot open, and nothing is stored.
    ZVDatabase::tearDownAllStacks();
    // SQLite may leave a write-ahead log and a shared-memory file beside the store; they go too,
    // so that nothing of the old store remains. The results are not checked because these files
    // need not exist.
    for (const char* suffix : {"", "-wal", "-shm"})
        core::FileSystem::removeItem(userStore + suffix);
    ASSERT_TRUE(core::FileSystem::createDirectories(userStore));
    setUpAllStacks();
    launch();
    ASSERT_TRUE(module->currentUser());
    EXPECT_TRUE(module->shouldPresentLoginViewController());
    EXPECT_FALSE(storedUserId()) << "no id of a record that was never stored";
    // Lets go of the in-memory user before the stacks it was made with are torn down.
    module.reset();

    // Damaged bytes instead: the file is kept aside and the user stored in a new store.
    ZVDatabase::tearDownAllStacks();
    ASSERT_TRUE(core::FileSystem::removeItem(userStore));
    // Plain letters carry no SQLite header, so this file exists and can be read but is not a
    // database. That is a different failure from the folder above, which cannot be opened as a
    // file.
    const std::string garbage(3000, 'z');
    ASSERT_TRUE(core::FileSystem::writeAtomically(userStore, garbage));
    setUpAllStacks();
    launch();
    ASSERT_TRUE(module->currentUser());
    EXPECT_EQ(storedUserId(), module->currentUser()->objectId());
    EXPECT_EQ(storedUsers(), 1u);
    std::vector<std::string> kept;
    // The rest of the kept file's name is not fixed, so it is looked for by its beginning: rfind
    // with position 0 matches only at the start of the name.
    for (const auto& item : std::filesystem::directory_iterator(applicationSupportFile("")))
        if (item.path().filename().string().rfind("ZVCoreDataUser.damaged-", 0) == 0)
            kept.push_back(item.path());
    ASSERT_EQ(kept.size(), 1u);
    // Compares the whole content, so a kept file that was cut short or rewritten would not pass.
    EXPECT_EQ(core::FileSystem::readFile(kept[0]), garbage);
}

TEST_F(MeModuleTest, aStoredIdWithoutItsRecordFallsBackToTheLocalUser) {
    auto account = storedAccountUser(std::nullopt);
    // Read before the deletion. The id is thus one that a real record had, and the launch has to
    // cope with a lookup that finds nothing, not with malformed text.
    std::string missingId = account->objectId();
    ASSERT_TRUE(account->managedObjectContext()->deleteObject(account->persistentObject()));
    EXPECT_TRUE(account->save());
    core::UserDefaults::standard().setObjectForKey(core::Value(missingId),
                                                   ZVMeModule::kCurrentUserDefaultsKey);

    launch();
    ASSERT_TRUE(module->currentUser());
    EXPECT_TRUE(module->currentUser()->isLocal());
    // Guards against a new local user being taken for the deleted record: the stored id must have
    // moved on as well.
    EXPECT_NE(module->currentUser()->objectId(), missingId);
    EXPECT_EQ(storedUserId(), module->currentUser()->objectId());
}

TEST_F(MeModuleTest, loginOfANewAccountCopiesTheFlowUserAndTellsDelegatesInOrderLater) {
    launch();
    auto user = flowUser();
    user->setFirstname(std::string("Anna"));
    user->setLastname(std::string("Berg"));
    user->setBirthday(core::Date(631152000));
    user->setWeightInKg(61.5f);
    user->setHeightInCm(168.0f);
    user->setImageURLString(std::string("https://img/anna.png"));
    user->setGenderIsMale(false);
    user->setFacebookAccessToken(std::string("fb-token"));
    user->setUsesMetricSystem(false);

    module->userChangedTo(user);
    // The engine has the new user at once; the delegates hear of it after the caller returns.
    EXPECT_EQ(engine->user()->globalId(), kUserId);
    EXPECT_EQ(engine->user()->password(), kPassword);
    EXPECT_TRUE(log->empty());
    loop().runPending();
    EXPECT_EQ(*log, inOrder("login", kUserId));

    auto current = module->currentUser();
    // The module keeps an object of its own, so later changes to the login flow's scratch user do
    // not reach the current user.
    EXPECT_NE(current, user);
    EXPECT_FALSE(module->shouldPresentLoginViewController());
    EXPECT_EQ(current->globalId(), kUserId);
    EXPECT_EQ(current->email(), kEmail);
    EXPECT_EQ(current->password(), kPassword);
    EXPECT_EQ(current->firstname(), "Anna");
    EXPECT_EQ(current->lastname(), "Berg");
    EXPECT_EQ(current->birthday(), core::Date(631152000));
    EXPECT_FLOAT_EQ(current->weightInKg(), 61.5f);
    EXPECT_FLOAT_EQ(current->heightInCm(), 168.0f);
    EXPECT_EQ(current->imageURLString(), "https://img/anna.png");
    EXPECT_FALSE(current->genderIsMale());
    EXPECT_EQ(current->facebookAccessToken(), "fb-token");
    EXPECT_FALSE(current->usesMetricSystem());
    EXPECT_EQ(storedUserId(), current->objectId());
    // Asks the store by global id, which the current object alone would not prove. Exactly one
    // record means that the adoption did not store the account twice.
    EXPECT_EQ(storedUsers(store::Predicate::equal("globalId", core::Value(static_cast<int64_t>(kUserId)))),
              1u);
    // With an avatar the user's data is not reloaded.
    EXPECT_TRUE(fake.requestsTo("/users/4242").empty());
    // The same object and not an equal copy: both modules work on one user.
    EXPECT_EQ(gamification->currentUser(), current);
}

TEST_F(MeModuleTest, registrationIsToldBeforeTheLoginThatFollowsIt) {
    launch();
    auto user = flowUser();
    user->setImageURLString(std::string("https://img/anna.png"));
    // Both calls are made before the loop runs. The current user is still the local one with id 0
    // at this point, yet the delivered lines say 4242, because the login has taken effect by then.
    module->didRegisterUser(user);
    module->userChangedTo(user);
    loop().runPending();
    // The registration reaches the delegates with the user current at delivery time.
    std::vector<std::string> expected = {"shell register 4242", "screen register 4242"};
    // The registration reaches both delegates before the first of them hears of the login; the two
    // events are not interleaved per delegate.
    for (const auto& line : inOrder("login", kUserId))
        expected.push_back(line);
    EXPECT_EQ(*log, expected);
}

TEST_F(MeModuleTest, loginReusesTheDevicesRecordWithAnAvatarWithoutReloading) {
    // Stored without touching the defaults, so the launch does not restore it and makes a local
    // user. The login then has to find this record by its global id.
    auto stored = storedAccountUser("https://img/a.png");
    launch();
    auto user = flowUser();
    // A name that must not win: for a record the device already has, the login takes over the
    // credentials and leaves the stored profile alone.
    user->setFirstname(std::string("Flow"));
    module->userChangedTo(user);
    loop().runPending();

    auto current = module->currentUser();
    EXPECT_EQ(current->objectId(), stored->objectId());
    EXPECT_EQ(current->email(), kEmail);
    EXPECT_EQ(current->password(), kPassword);
    // An absent token leaves the stored one.
    EXPECT_EQ(current->facebookAccessToken(), "stored-token");
    EXPECT_EQ(current->firstname(), "Stored");
    EXPECT_EQ(storedUsers(), 2u); // the local user and the account's
    EXPECT_TRUE(fake.requestsTo("/users/4242").empty());
    EXPECT_EQ(*log, inOrder("login", kUserId));
}

TEST_F(MeModuleTest, loginReusesTheDevicesRecordWithoutAnAvatarAndReloadsIt) {
    auto stored = storedAccountUser(std::nullopt);
    launch();
    auto user = flowUser();
    user->setFacebookAccessToken(std::string("new-token"));
    module->userChangedTo(user);
    // The login gives three lines and the reload's answer two more, hence five. The answer comes
    // over a connection, so a single pass over the queue would not be enough, and the wait is
    // bounded at ten seconds.
    ASSERT_TRUE(loop().runUntil([&] { return log->size() == 5; }, 10.0));

    auto current = module->currentUser();
    EXPECT_EQ(current->objectId(), stored->objectId());
    EXPECT_EQ(storedUsers(), 2u);
    EXPECT_EQ(fake.requestsTo("/users/4242").size(), 1u);
    // The service's profile with the device's credentials.
    EXPECT_EQ(current->firstname(), "Anna");
    EXPECT_EQ(current->imageURLString(), "https://img/anna.png");
    EXPECT_EQ(current->email(), kEmail);
    EXPECT_EQ(current->password(), kPassword);
    EXPECT_EQ(current->facebookAccessToken(), "new-token");
    // Skips the three lines of the login. The update that follows has no gamification line, since
    // the user stays the same and only its data changed.
    EXPECT_EQ(std::vector<std::string>(log->begin() + 3, log->end()),
              (std::vector<std::string>{"shell update 4242", "screen update 4242"}));
}

TEST_F(MeModuleTest, remindLaterKeepsTheLocalUserOrReturnsToOne) {
    launch();
    auto local = module->currentUser();
    // A finish without a user is how the login flow says "remind me later". The current user is
    // local already, so it stays the same object, but the delegates are still told, with id 0.
    module->loginModuleViewControllerDidFinishWithUser(nullptr, nullptr);
    loop().runPending();
    EXPECT_EQ(module->currentUser(), local);
    EXPECT_EQ(*log, inOrder("remind", 0));
    log->clear();

    auto user = flowUser();
    user->setFirstname(std::string("Anna"));
    user->setImageURLString(std::string("https://img/anna.png"));
    logIn(user);
    module->loginModuleViewControllerDidFinishWithUser(nullptr, nullptr);
    // Checked before the loop runs: the engine leaves the account at once, and only the delegates
    // hear of it later.
    EXPECT_EQ(engine->user()->globalId(), 0u);
    loop().runPending();
    EXPECT_TRUE(module->currentUser()->isLocal());
    // The local record of the first launch is taken up again; a new one would have another object
    // id.
    EXPECT_EQ(module->currentUser()->objectId(), local->objectId());
    EXPECT_EQ(storedUserId(), local->objectId());
    EXPECT_TRUE(module->shouldPresentLoginViewController());
    EXPECT_EQ(*log, inOrder("remind", 0));
}

// "Remind Me Later" after a login: the user without an account becomes current again, never an
// account, however its profile looks; without such a user a new one is made.
struct RemindLaterCase {
    // Also becomes the name of the test instance, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    bool localUser;        // a local user is stored (the one the first launch made)
    const char* localName; // its first name, empty: none
    const char* accountName;
    // Read only when no local user is stored; where there is one, the account comes from a login
    // and this value has no effect.
    bool accountKeepsCredentials; // else e-mail, password and token are gone (a logged-out account)
    // May be true only together with localUser, because the expected record is the one the first
    // launch made and is null otherwise.
    bool expectTheLocalUser;      // else a new local user
};

// Found by GoogleTest through the argument's type. Failures then show the name of the case and not
// the raw bytes of the struct.
void PrintTo(const RemindLaterCase& c, std::ostream* out) {
    *out << c.name;
}

class MeModuleRemindLaterTest : public MeModuleTest, public ::testing::WithParamInterface<RemindLaterCase> {};

TEST_P(MeModuleRemindLaterTest, picksTheUserWithoutAnAccount) {
    const RemindLaterCase& c = GetParam();
    std::shared_ptr<ZVDatabaseUser> account;
    if (!c.localUser) {
        // Logged in at an earlier run, and nothing else stored.
        account = storedAccountUser(std::string("https://img/anna.png"));
        account->setFirstname(std::string(c.accountName));
        account->setLastname(std::string());
        if (!c.accountKeepsCredentials) {
            // Without names and credentials the record looks much like a local user. What still
            // marks it as an account is its global id, 4242, and the choice has to rest on that.
            account->setEmail(std::nullopt);
            account->setPassword(std::nullopt);
            account->setFacebookAccessToken(std::nullopt);
        }
        ASSERT_TRUE(account->save());
        // Set before the launch, so that the module restores the account and makes no local user,
        // which is the starting point these cases need.
        core::UserDefaults::standard().setObjectForKey(core::Value(account->objectId()),
                                                       ZVMeModule::kCurrentUserDefaultsKey);
    }
    launch();
    std::shared_ptr<ZVDatabaseUser> local;
    if (c.localUser) {
        local = module->currentUser();
        ASSERT_TRUE(local->isLocal());
        local->setFirstname(std::string(c.localName));
        ASSERT_TRUE(local->save());
        auto user = flowUser();
        user->setFirstname(std::string(c.accountName));
        user->setImageURLString(std::string("https://img/anna.png"));
        logIn(user);
        // Both branches end with the account as the current user; the assertion below makes sure
        // of it, as otherwise the rest would prove nothing.
        account = module->currentUser();
    }
    ASSERT_EQ(module->currentUser()->globalId(), kUserId);

    module->loginModuleViewControllerDidFinishWithUser(nullptr, nullptr);
    loop().runPending();
    auto current = module->currentUser();
    EXPECT_NE(current->objectId(), account->objectId());
    EXPECT_TRUE(current->isLocal());
    EXPECT_TRUE(module->shouldPresentLoginViewController());
    EXPECT_EQ(storedUserId(), current->objectId());
    EXPECT_EQ(engine->user()->globalId(), 0u);
    if (c.expectTheLocalUser) {
        EXPECT_EQ(current->objectId(), local->objectId());
    } else {
        // The id in the defaults is useful at the next launch only if a record stands behind it,
        // so the new user is looked up as well.
        EXPECT_TRUE(ZVDatabaseUser::findByObjectId(current->objectId())) << "the new local user is stored";
        // A missing first name and an empty one both count as none.
        EXPECT_EQ(current->firstname().value_or(""), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Users, MeModuleRemindLaterTest,
    ::testing::Values(RemindLaterCase{"accountWithNames", true, "", "Anna", true, true},
                      RemindLaterCase{"accountWithoutNames", true, "", "", true, true},
                      RemindLaterCase{"localUserWithAName", true, "Lena", "", true, true},
                      RemindLaterCase{"noLocalUserStored", false, "", "", true, false},
                      RemindLaterCase{"onlyALoggedOutAccountWithoutNames", false, "", "", false, false}),
    [](const ::testing::TestParamInfo<RemindLaterCase>& info) { return std::string(info.param.name); });

// The parameter is the HTTP status with which the service answers the logout request.
class MeModuleLogoutTest : public MeModuleTest, public ::testing::WithParamInterface<int> {};

TEST_P(MeModuleLogoutTest, forgetsTheStoredUserAndItsSecretsWhateverTheAnswer) {
    launch();
    auto user = flowUser();
    user->setImageURLString(std::string("https://img/anna.png"));
    user->setFacebookAccessToken(std::string("fb-token"));
    logIn(user);
    // With 200 the fake gives its own answer. Another status is injected for this path alone, so
    // the rest of the service goes on working.
    if (GetParam() != 200) fake.addFault(fakews::Fault::withStatus(GetParam(), "/auth/logout"));
    auto account = module->currentUser();

    module->logoutUser();
    // The account is forgotten at once; the service hears of it meanwhile.
    ASSERT_TRUE(
        loop().runUntil([&] { return !log->empty() && !fake.requestsTo("/auth/logout").empty(); }, 10.0));
    loop().runPending();
    EXPECT_EQ(*log, (std::vector<std::string>{"shell logout 4242", "gamification changed 0",
                                              "screen logout 4242"}));
    // Also holds for the 500 answer: a failed logout is not sent again.
    EXPECT_EQ(fake.requestsTo("/auth/logout").size(), 1u);
    EXPECT_FALSE(storedUserId());
    // The record stays current until the login flow ends, but keeps no credentials, so that
    // no later re-login of the engine can sign the account back in.
    EXPECT_EQ(module->currentUser(), account);
    EXPECT_FALSE(account->password());
    EXPECT_FALSE(account->facebookAccessToken());
    // The engine speaks for nobody: no later request names the departed account.
    EXPECT_EQ(engine->user()->globalId(), 0u);
    EXPECT_EQ(engine->user()->email(), "");
    EXPECT_EQ(engine->user()->password(), "");
    EXPECT_EQ(engine->user()->facebookAccessToken(), "");
    // Looked up by id and not through the pointer held above, so that the record is checked as a
    // later lookup would find it.
    auto reread = ZVDatabaseUser::findByObjectId(account->objectId());
    ASSERT_TRUE(reread);
    EXPECT_FALSE(reread->password());
    EXPECT_FALSE(reread->facebookAccessToken());
}

INSTANTIATE_TEST_SUITE_P(Answers, MeModuleLogoutTest, ::testing::Values(200, 500));

TEST_F(MeModuleTest, theLoginFlowsLogoutForgetsTheStoredUserAndItsSecrets) {
    launch();
    auto user = flowUser();
    user->setImageURLString(std::string("https://img/anna.png"));
    user->setFacebookAccessToken(std::string("fb-token"));
    logIn(user);
    auto account = module->currentUser();
    // Takes the other way into a logout, from the login flow. The stored id is gone when the call
    // returns, before the loop has run, while the delegates' lines follow through the loop as they
    // do for logoutUser().
    module->loginModuleViewControllerLogoutUser(nullptr);
    EXPECT_FALSE(storedUserId());
    loop().runPending();
    EXPECT_EQ(*log, (std::vector<std::string>{"shell logout 4242", "gamification changed 0",
                                              "screen logout 4242"}));
    EXPECT_EQ(engine->user()->globalId(), 0u);
    auto reread = ZVDatabaseUser::findByObjectId(account->objectId());
    ASSERT_TRUE(reread);
    EXPECT_FALSE(reread->password());
    EXPECT_FALSE(reread->facebookAccessToken());
}

TEST_F(MeModuleTest, serviceChangesApplyOnlyToTheCurrentUser) {
    launch();
    auto user = flowUser();
    user->setImageURLString(std::string("https://img/anna.png"));
    logIn(user);

    // Plays the service's part: announces changed data for some global id, with an e-mail that
    // differs from the current user's to show whether credentials are taken over too.
    auto post = [](uint64_t globalId) {
        auto changed = std::make_shared<ZVNetworkUser>();
        changed->setGlobalId(globalId);
        changed->setFirstname("Changed");
        changed->setEmail("other@example.com");
        core::NotificationCenter::defaultCenter().post(
            ZVNUserDataChanged, nullptr, {{ZVNUserDataChangedUserKey, core::Value::fromObject(changed)}});
    };
    // An id that is not the current user's. The loop is run before the check, so an update that
    // was merely delayed would show up as well.
    post(999);
    loop().runPending();
    EXPECT_TRUE(log->empty());
    EXPECT_NE(module->currentUser()->firstname(), "Changed");

    post(kUserId);
    loop().runPending();
    EXPECT_EQ(module->currentUser()->firstname(), "Changed");
    // The changed profile applies, but the announced e-mail does not replace the one the user
    // logged in with, and the password survives although the notification carries none.
    EXPECT_EQ(module->currentUser()->email(), kEmail);
    EXPECT_EQ(module->currentUser()->password(), kPassword);
    EXPECT_EQ(*log, (std::vector<std::string>{"shell update 4242", "screen update 4242"}));

    // setCurrentUser tells the same way.
    log->clear();
    // The same user again: the delegates are told even though nothing about the user differs.
    module->setCurrentUser(module->currentUser());
    loop().runPending();
    EXPECT_EQ(*log, (std::vector<std::string>{"shell update 4242", "screen update 4242"}));

    // Once the stores are let go (the next data folder's are set up in their place), the user
    // record the module holds is read no more.
    log->clear();
    // The module is deliberately still alive and still listening, which makes the notification
    // that follows reach it with no store behind its user.
    ZVDatabase::tearDownAllStacks();
    post(kUserId);
    loop().runPending();
    EXPECT_TRUE(log->empty());
}

TEST_F(MeModuleTest, delegateListChangesTakeEffectInCallOrder) {
    launch();
    auto late = std::make_shared<Recorder>("late", log);
    // Added while a delivery runs: hears only the next one.
    shell->onDelivery = [&] {
        // The shell is first in line, so this happens before the screen is told. That "late" still
        // gets no line shows that the running delivery keeps to the list it started with.
        module->addUserDelegate(late);
        // Unhooks itself, otherwise the next update would add "late" once more.
        shell->onDelivery = nullptr;
    };
    module->setCurrentUser(module->currentUser());
    loop().runPending();
    EXPECT_EQ(*log, (std::vector<std::string>{"shell update 0", "screen update 0"}));

    log->clear();
    module->addUserDelegate(shell); // the shell now stands twice
    // The list was shell, screen, late, shell. Removing takes the earlier of the two entries,
    // which leaves screen, late, shell, the order expected below.
    module->removeUserDelegate(shell);
    module->setCurrentUser(module->currentUser());
    loop().runPending();
    EXPECT_EQ(*log, (std::vector<std::string>{"screen update 0", "late update 0", "shell update 0"}));
}

TEST_F(MeModuleTest, uiDelegateIsAskedOnlyForWhatThereIsToShow) {
    launch();
    // No list and an empty list both lead to no call. Two entries do lead to one, even though they
    // are null, so the number of entries decides.
    module->didReceiveNewBadgesAfterSessionUpload(std::nullopt);
    module->didReceiveNewBadgesAfterSessionUpload(ZVMGamificationBadges{});
    module->didReceiveNewBadgesAfterSessionUpload(ZVMGamificationBadges{nullptr, nullptr});
    module->onSettingsButtonPressed();
    module->notLoggedInViewControllerloginOrSingupButtonPressed(nullptr);
    EXPECT_EQ(ui->calls, (std::vector<std::string>{"badges 2", "settings", "login"}));
}

// Each request of the login flow gives a new flow on the module's engine, told to the module;
// once the flow has handed over a user the module hears nothing more of it.
TEST_F(MeModuleTest, eachLoginFlowIsNewAndIsLeftOnceItHandedOverAUser) {
    launch();
    auto first = module->loginViewController();
    auto second = module->loginViewController();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->networkEngine(), engine);
    EXPECT_FALSE(second->customRegisterViewControllers());
    // The cast gives the address of the module's delegate interface, which is what the flow holds;
    // with several base classes it need not equal the address of the module itself.
    EXPECT_EQ(second->loginDelegate().get(), static_cast<ZVLoginModuleViewControllerDelegate*>(module.get()));
    module->userChangedTo(flowUser());
    // Checked before the loop runs: the tie is cut within the call itself, so the flow cannot
    // report to the module while the login's deliveries are still waiting.
    EXPECT_FALSE(second->loginDelegate());
    loop().runPending();
}

} // namespace
