/*
 * Starts the framework with small hand-made modules and checks which set-up steps each one gets,
 * in what order, and what the framework already knows at that time. A module class is a name with
 * two functions, one to activate and one to make the module; after that the module gets only the
 * steps whose interfaces it implements. The modules write their calls into one global list that is
 * compared as a whole. The framework and the storage adapter are single shared objects, so the
 * fixture clears the framework's state after each test. The last tests cover the power-saving
 * notification, the ban on second instances and the adapter's view of the voice store.
 */
#include "VoiceTestSupport.h"

#include "core/NotificationCenter.h"
#include "frameworks/module-framework/StorageAdapter.h"
#include "frameworks/module-framework/ZVFramework.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace voicetest;

namespace {

// Global because the functions in a module class capture nothing, so they have no other place to
// write to. SetUp() empties it.
std::vector<std::string> gCalls;

// Fills the delegate interface with empty answers; the tests only compare its identity and never
// look at what it returns.
class NullDelegate : public ZVFrameworkDelegate {
public:
    core::Value currentUser() override { return {}; }
    void saveSettings() override {}
    void showMessageEditingViewForMessageDelegate(const std::string&, std::weak_ptr<void>) override {}
    std::string getAppSecret() override { return {}; }
    void logout() override {}
    std::string getAppAuthTokenDateString(const std::string&, const std::string&) override { return {}; }
    void displayActivityWithText(const std::string&) override {}
    void displayErrorWithText(const std::string&) override {}
    void hideActivity() override {}
    void userUpdatedWithDataFromServer(const core::Dictionary&) override {}
};

// A module that takes part in every set-up step and notes what it saw.
class FullModule : public ZVModule,
                   public ZVModuleDelegateReceiver,
                   public ZVModuleSettingsReceiver,
                   public ZVModuleInitialization {
public:
    // One instance for the whole test program, so its fields keep their values from one test to
    // the next.
    static std::shared_ptr<FullModule> shared() {
        static auto instance = std::make_shared<FullModule>();
        return instance;
    }
    static ZVModuleClass moduleClass() {
        return {"FullModule", [] { gCalls.push_back("FullModule.activate"); },
                [] {
                    gCalls.push_back("FullModule.shared");
                    // The storage is there before the first module is made; settings and
                    // delegate of the framework are not yet.
                    auto framework = ZVFramework::sharedZVFramework();
                    // Both notes are taken inside the creating function, because by the time the
                    // start has returned the framework has its storage and its settings and the
                    // difference could no longer be seen.
                    shared()->storageDuringCreation = framework->storage() != nullptr;
                    shared()->frameworkSettingsDuringCreation = framework->settings() != nullptr;
                    return std::static_pointer_cast<ZVModule>(shared());
                }};
    }
    // Keeps the delegate weakly, so the module does not extend its life; the settings below are
    // shared and stay alive with the module.
    void setDelegate(std::weak_ptr<ZVFrameworkDelegate> delegate) override {
        gCalls.push_back("FullModule.setDelegate");
        this->delegate = delegate;
    }
    void setSettings(std::shared_ptr<ZVFrameworkSettings> settings) override {
        gCalls.push_back("FullModule.setSettings");
        this->settings = settings;
    }
    void initializeAfterSettingsAndDelegateHaveBeenSet() override {
        gCalls.push_back("FullModule.initialize");
    }

    std::weak_ptr<ZVFrameworkDelegate> delegate;
    std::shared_ptr<ZVFrameworkSettings> settings;
    // Both flags start as the opposite of what the test expects, so they come out right only if
    // the creating function really ran and looked.
    bool storageDuringCreation = false;
    bool frameworkSettingsDuringCreation = true;
};

// Takes settings but no delegate and has no initialization step, so the framework must skip those
// two for it.
class SettingsOnlyModule : public ZVModule, public ZVModuleSettingsReceiver {
public:
    static std::shared_ptr<SettingsOnlyModule> shared() {
        static auto instance = std::make_shared<SettingsOnlyModule>();
        return instance;
    }
    static ZVModuleClass moduleClass() {
        return {"SettingsOnlyModule", [] { gCalls.push_back("SettingsOnlyModule.activate"); },
                [] { return std::static_pointer_cast<ZVModule>(shared()); }};
    }
    void setSettings(std::shared_ptr<ZVFrameworkSettings> settings) override {
        gCalls.push_back("SettingsOnlyModule.setSettings");
        this->settings = settings;
    }
    std::shared_ptr<ZVFrameworkSettings> settings;
};

// Implements none of the receiver interfaces, so activation and creation are all that is left.
class BareModule : public ZVModule {};

class ModuleFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }
    // Puts the shared framework back to empty. Without this, settings left from one test would
    // make frameworkSettingsDuringCreation true in the next start, and the old reachability
    // function would go on writing to the list.
    void TearDown() override {
        auto framework = ZVFramework::sharedZVFramework();
        framework->setSettings(nullptr);
        framework->setDelegate(nullptr);
        framework->setStorage(nullptr);
        framework->setInternetReachabilityModuleAccessor(nullptr);
    }
};

TEST_F(ModuleFrameworkTest, StartCreatesModulesInOrderWithReachabilityAfterEach) {
    auto framework = ZVFramework::sharedZVFramework();
    // The framework calls this after each module, so two modules give two entries in the list.
    framework->setInternetReachabilityModuleAccessor([] { gCalls.push_back("reachability"); });
    auto settings = std::make_shared<FakeSettings>();
    auto delegate = std::make_shared<NullDelegate>();
    auto storage = StorageAdapter::sharedStorageAdapter();
    // The order of the classes in this list is the order of creation; each module is fully set up
    // before the next one is activated.
    framework->initializeFrameworkWithDelegateSettingsStorageForModuleClasses(
        delegate, settings, storage, {FullModule::moduleClass(), SettingsOnlyModule::moduleClass()});

    EXPECT_EQ(gCalls, (std::vector<std::string>{
                          "FullModule.activate", "FullModule.shared", "FullModule.setDelegate",
                          "FullModule.setSettings", "FullModule.initialize", "reachability",
                          "SettingsOnlyModule.activate", "SettingsOnlyModule.setSettings", "reachability"}));
    EXPECT_TRUE(FullModule::shared()->storageDuringCreation);
    // The module got its settings directly, while the framework's own settings were still unset
    // when the module was made.
    EXPECT_FALSE(FullModule::shared()->frameworkSettingsDuringCreation);
    // The weak pointer can still be locked because the test holds the delegate.
    EXPECT_EQ(FullModule::shared()->delegate.lock(), delegate);
    EXPECT_EQ(FullModule::shared()->settings, settings);
    EXPECT_EQ(SettingsOnlyModule::shared()->settings, settings);
    EXPECT_EQ(framework->settings(), settings);
    EXPECT_EQ(framework->delegate(), delegate);
    EXPECT_EQ(framework->storage(), storage);
}

TEST_F(ModuleFrameworkTest, ModuleWithoutSetUpStepsIsStillActivatedAndCreated) {
    auto bare = std::make_shared<BareModule>();
    bool activated = false;
    ZVModuleClass bareClass{"BareModule", [&] { activated = true; },
                            [&] { return std::static_pointer_cast<ZVModule>(bare); }};
    // Calls the step for a single module directly, without a full start; the returned module must
    // be the very object the creating function gave.
    auto module = ZVFramework::sharedZVFramework()->createModuleWithDelegateSettings(
        bareClass, std::make_shared<NullDelegate>(), std::make_shared<FakeSettings>());
    EXPECT_TRUE(activated);
    EXPECT_EQ(module, bare);
}

TEST_F(ModuleFrameworkTest, PowerSavingIsAnnouncedOnlyWhenOn) {
    int posts = 0;
    // No sender is named, so the observer hears the notification whoever posts it.
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        kNotifyPowerSavingEnabled, nullptr, [&](const core::Notification&) { ++posts; });
    auto framework = ZVFramework::sharedZVFramework();
    auto settings = std::make_shared<FakeSettings>();
    // A start with no delegate, no storage and no modules is accepted, which leaves the settings
    // as the only thing that matters here.
    framework->initializeFrameworkWithDelegateSettingsStorageForModuleClasses(nullptr, settings, nullptr, {});
    EXPECT_EQ(posts, 0);
    settings->setUsePowerSavingMode(true);
    framework->initializeFrameworkWithDelegateSettingsStorageForModuleClasses(nullptr, settings, nullptr, {});
    // Two starts give one post: the first ran with power saving off and added nothing.
    EXPECT_EQ(posts, 1);
}

TEST_F(ModuleFrameworkTest, NoSecondFrameworkOrAdapter) {
    auto framework = ZVFramework::sharedZVFramework();
    // Once the shared object exists, alloc() gives null instead of a second one, and the shared
    // pointer stays the same. The adapter below keeps the same rule.
    EXPECT_EQ(ZVFramework::alloc(), nullptr);
    EXPECT_EQ(ZVFramework::sharedZVFramework(), framework);
    EXPECT_EQ(framework->vfbVoicesDownloadURLExtension(), "");

    auto adapter = StorageAdapter::sharedStorageAdapter();
    EXPECT_EQ(StorageAdapter::alloc(), nullptr);
    EXPECT_EQ(StorageAdapter::sharedStorageAdapter(), adapter);
}

TEST_F(ModuleFrameworkTest, StorageAdapterForwardsToTheCurrentStore) {
    ScopedVoiceStore scoped;
    auto adapter = StorageAdapter::sharedStorageAdapter();
    auto first = adapter->allVoices();
    auto second = adapter->allVoices();
    ASSERT_EQ(first.size(), 5u);
    // Compares pointers, not contents: the two calls return different objects for the same voice.
    EXPECT_NE(first[0], second[0]); // fresh records every time

    // Replaces the five voices with a single one that has version 1 and is not available locally,
    // so both checks below start from known values.
    scoped.store->setRows({makeVoice(7, "xx1", 0, false, false, 1)});
    adapter->setVoiceLocallyAvailable(*adapter->allVoices()[0]);
    // The list is read again after the change, since each call builds new records and the change
    // has to show up in the store.
    auto after = adapter->allVoices();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0]->isAvailableLocally());
    EXPECT_EQ(after[0]->version(), 1); // marking available leaves the version alone

    adapter->setVoiceStoreProvider(nullptr);
    EXPECT_TRUE(adapter->allVoices().empty()); // no store yet: no voices, no crash
}

} // namespace
