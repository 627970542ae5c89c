#pragma once
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseClass.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationDataValue.h"
#include "frameworks/me-area/libs/database/ZVDatabaseModelFile.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUserGamificationAwareInfo.h"

#include "platform/core/TempDataRoot.h"
#include "support/ManualClockFixture.h"

#include "core/Bundle.h"
#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "store/Context.h"
#include "store/PersistentStore.h"

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Each case gets a fresh data root (documents, application support, user defaults, secrets),
// no stacks, and a manual clock; the package is the source tree's resources.
class DatabaseTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ZVDatabase::tearDownAllStacks();
    }
    void TearDown() override {
        ZVDatabase::tearDownAllStacks();
        ManualClockTest::TearDown();
    }

    static const ZVDatabaseClass& userClass() { return ZVDatabaseUser::databaseClass(); }
    static const ZVDatabaseClass& itemClass() { return ZVDatabaseGamificationData::databaseClass(); }
    static const ZVDatabaseClass& valueClass() { return ZVDatabaseGamificationDataValue::databaseClass(); }
    static const ZVDatabaseClass& infoClass() { return ZVDatabaseUserGamificationAwareInfo::databaseClass(); }

    // The gamification module's registration: every class of the account user's data.
    static void setUpAllStacks() {
        ZVDatabase::setupDatabaseStackWithDatabaseClasses(
            {&userClass(), &valueClass(), &infoClass(), &itemClass()});
    }

    std::string applicationSupportFile(const std::string& name) const {
        return root.path() + "/Library/Application Support/Rizare/" + name;
    }
    std::string documentsFile(const std::string& name) const { return root.path() + "/Documents/" + name; }

    // What a store file holds, read through a store of its own (a later launch's view).
    static size_t storedCount(const std::string& modelName, const std::string& path,
                              const std::string& entity,
                              std::optional<store::Predicate> where = std::nullopt) {
        return storedObjects(modelName, path, entity, std::move(where)).size();
    }
    static std::vector<core::Dictionary> storedObjects(const std::string& modelName, const std::string& path,
                                                       const std::string& entity,
                                                       std::optional<store::Predicate> where = std::nullopt) {
        std::vector<core::Dictionary> out;
        auto loaded = ZVDatabaseModelFile::modelNamed(*core::Bundle::main(), modelName);
        if (!loaded || !core::FileSystem::exists(path)) return out;
        auto persistentStore = store::PersistentStore::create(path, loaded->model);
        if (!persistentStore->open()) return out;
        auto context = store::Context::createRoot(persistentStore);
        for (const auto& object : context->fetch(store::FetchRequest(entity, std::move(where))))
            out.push_back(object->attributeValues());
        return out;
    }
    size_t storedUsers(std::optional<store::Predicate> where = std::nullopt) const {
        return storedCount("ZVCoreDataUser", applicationSupportFile("ZVCoreDataUser.sqlite"),
                           "ZVCoreDataUser", std::move(where));
    }

    // Turns the main run loop until the condition holds (waiting for work of other threads).
    static void waitFor(const std::function<bool()>& condition) { loop().runUntil(condition); }

    // Runs fn on a thread of its own and waits for it.
    static void onOtherThread(const std::function<void()>& fn) {
        std::thread thread(fn);
        thread.join();
    }

    TempDataRoot root;
};
