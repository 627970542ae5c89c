/*
 * Checks how registering classes builds a store file, a root context, a main context and
 * per-thread contexts for a model. A save goes from a worker's context to the main context, on to
 * the root and then to the file. Classes of one model share all of these, and registering a class
 * again keeps what exists, so a case that wants a new stack has to tear down the old one first.
 * The remaining cases cover where the file is placed and what happens for a class or model that
 * has no stack.
 */
#include "DatabaseFixture.h"

#include "frameworks/me-area/libs/database/ManagedObjectContextZVDatabase.h"
#include "frameworks/me-area/libs/database/PersistentStoreCoordinatorZVDatabase.h"

#include "core/Console.h"

#include <array>

namespace {

using Contexts = ManagedObjectContextZVDatabase;
using Coordinators = PersistentStoreCoordinatorZVDatabase;

// Starts with no stack at all, unlike DatabaseRecord, so a case registers just the classes it is
// about.
class DatabaseStack : public DatabaseTest {};

TEST_F(DatabaseStack, AFreshInstallKeepsOneStorePerModelInApplicationSupport) {
    setUpAllStacks();
    for (const char* name : {"ZVCoreDataUser.sqlite", "ZVMCoreDataGamificationDataValue.sqlite",
                             "ZVCoreDataUserGamificationAware.sqlite"}) {
        EXPECT_TRUE(core::FileSystem::exists(applicationSupportFile(name))) << name;
        EXPECT_FALSE(core::FileSystem::exists(documentsFile(name))) << name;
    }
    // Four classes are registered but three files appear, because the item class has no file of
    // its own.
    EXPECT_FALSE(core::FileSystem::exists(applicationSupportFile("ZVMCoreDataGamificationData.sqlite")));
    // Item and value classes share the model's one store and contexts.
    EXPECT_EQ(Coordinators::ZV_storeCoordinatorForDatabase(itemClass()),
              Coordinators::ZV_storeCoordinatorForDatabase(valueClass()));
    EXPECT_EQ(Contexts::ZV_contextForCurrentThreadForDatabaseClass(itemClass()),
              Contexts::ZV_contextForCurrentThreadForDatabaseClass(valueClass()));
    EXPECT_NE(Coordinators::ZV_storeCoordinatorForDatabase(userClass()),
              Coordinators::ZV_storeCoordinatorForDatabase(infoClass()));
}

TEST_F(DatabaseStack, TheGamificationStoreKeepsItsNameWhicheverClassRegistersFirst) {
    // The legacy migration registers the item class before the value class; the gamification
    // module the other way round. Both launches must find the same file.
    const std::string expected = applicationSupportFile("ZVMCoreDataGamificationDataValue.sqlite");
    for (auto order : {std::vector<const ZVDatabaseClass*>{&itemClass(), &valueClass()},
                       std::vector<const ZVDatabaseClass*>{&valueClass(), &itemClass()}}) {
        // Without the teardown the second order would find the first stack still registered and
        // test nothing new.
        ZVDatabase::tearDownAllStacks();
        ZVDatabase::setupDatabaseStackWithDatabaseClasses(order);
        auto coordinator = Coordinators::ZV_storeCoordinatorForDatabase(*order.front());
        ASSERT_TRUE(coordinator);
        EXPECT_EQ(coordinator->path(), expected) << order.front()->className() << " first";
    }
    EXPECT_FALSE(core::FileSystem::exists(applicationSupportFile("ZVMCoreDataGamificationData.sqlite")));
}

TEST_F(DatabaseStack, RegisteringAgainChangesNothing) {
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&userClass()});
    auto coordinator = Coordinators::ZV_storeCoordinatorForDatabase(userClass());
    auto main = Contexts::ZV_contextForCurrentThreadForDatabaseClass(userClass());
    // This local is the root context and hides the fixture's data root of the same name.
    auto root = ZVDatabase::rootManagedObjectContextForKey("ZVCoreDataUser");
    // Registers the user class a second time together with three new ones. The pointers taken
    // above have to stay the same, since records and callers may still hold them.
    setUpAllStacks();
    EXPECT_EQ(Coordinators::ZV_storeCoordinatorForDatabase(userClass()), coordinator);
    EXPECT_EQ(Contexts::ZV_contextForCurrentThreadForDatabaseClass(userClass()), main);
    EXPECT_EQ(ZVDatabase::rootManagedObjectContextForKey("ZVCoreDataUser"), root);
}

TEST_F(DatabaseStack, AStoreFileAlreadyInTheDocumentsFolderStaysThere) {
    // An empty file there holds no store: it neither hides the one in the application-support
    // folder nor takes its records, and is left as it is.
    enum class InDocuments { Nothing, AStore, AnEmptyFile };
    for (InDocuments c : {InDocuments::Nothing, InDocuments::AStore, InDocuments::AnEmptyFile}) {
        SCOPED_TRACE(static_cast<int>(c));
        // The stack of the previous pass goes first, before its store file is removed.
        ZVDatabase::tearDownAllStacks();
        const std::string documents = documentsFile("ZVCoreDataUser.sqlite");
        core::FileSystem::removeItem(documents);
        core::FileSystem::removeItem(applicationSupportFile("ZVCoreDataUser.sqlite"));
        if (c == InDocuments::AStore) {
            auto model = ZVDatabaseModelFile::modelNamed(*core::Bundle::main(), "ZVCoreDataUser");
            ASSERT_TRUE(model);
            auto store = store::PersistentStore::create(documents, model->model);
            ASSERT_TRUE(store->open());
            // Leaves a real store without records on disk, closed before the stack opens the same
            // file.
            store->close();
        }
        if (c == InDocuments::AnEmptyFile) {
            ASSERT_TRUE(core::FileSystem::writeAtomically(documents, ""));
        }

        ZVDatabase::setupDatabaseStackWithDatabaseClasses({&userClass()});
        auto user = ZVDatabaseUser::createEntity();
        ASSERT_TRUE(user);
        user->setEmail("kept@example.com");
        EXPECT_TRUE(user->save());

        // Just a real store in the documents folder decides the location. With nothing there, or
        // an empty file, the application-support folder is used.
        const std::string expected =
            c == InDocuments::AStore ? documents : applicationSupportFile("ZVCoreDataUser.sqlite");
        EXPECT_EQ(Coordinators::ZV_storeCoordinatorForDatabase(userClass())->path(), expected);
        // Both places were cleared at the start of the pass, so the one user counted is the one
        // saved just now.
        EXPECT_EQ(storedCount("ZVCoreDataUser", expected, "ZVCoreDataUser"), 1u);
        if (c == InDocuments::AnEmptyFile) {
            EXPECT_EQ(core::FileSystem::readFile(documents), "");
        }
    }
    // The location rule places the legacy store too.
    EXPECT_EQ(ZVDatabase::sqliteFilePathForFileName(ZVDatabase::kLegacyStoreFileName),
              applicationSupportFile("rizareapp.sqlite"));
}

TEST_F(DatabaseStack, TheMainThreadWorksInTheMainContextOverTheRoot) {
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&userClass()});
    auto main = Contexts::ZV_contextForCurrentThreadForDatabaseClass(userClass());
    auto root = ZVDatabase::rootManagedObjectContextForKey("ZVCoreDataUser");
    ASSERT_TRUE(main && root);
    EXPECT_EQ(main, ZVDatabase::managedObjectContextForKey("ZVCoreDataUser"));
    EXPECT_EQ(main->concurrency(), store::Context::Concurrency::MainQueue);
    EXPECT_EQ(main->parent(), root);
    EXPECT_EQ(root->concurrency(), store::Context::Concurrency::PrivateQueue);
    EXPECT_EQ(root->store(), Coordinators::ZV_storeCoordinatorForDatabase(userClass()));
    // The key is a fixed prefix followed by the model name, here ZVCoreDataUser, so classes of one
    // model get the same key.
    EXPECT_EQ(Contexts::managedObjectContextKeyFOrDatabaseClass(userClass()),
              "ZVDatabase_NSManagedObjectContextForThreadKeyZVCoreDataUser");

    // A main-thread save travels main -> root -> file.
    auto user = ZVDatabaseUser::createEntity();
    user->setEmail("main@example.com");
    // The new user is still a pending change in the main context, so the file holds none.
    EXPECT_EQ(storedUsers(), 0u);
    EXPECT_TRUE(user->save());
    // No changes are left in the main or the root context, so one save() call carried them all the
    // way to the file.
    EXPECT_FALSE(main->hasChanges());
    EXPECT_FALSE(root->hasChanges());
    EXPECT_EQ(storedUsers(), 1u);
}

TEST_F(DatabaseStack, EachThreadHasAContextOfItsOwn) {
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&userClass()});
    auto main = ZVDatabase::managedObjectContextForKey("ZVCoreDataUser");
    std::array<std::shared_ptr<store::Context>, 2> first, second;
    std::array<std::thread, 2> threads;
    for (size_t i = 0; i < threads.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run. A thread writes just its own slots, so no lock is needed.
        threads[i] = std::thread([&, i] {
            first[i] = Contexts::ZV_contextForCurrentThreadForDatabaseClass(userClass());
            second[i] = Contexts::ZV_contextForCurrentThreadForDatabaseClass(userClass());
        });
    }
    // The results may be read only after the join, which also makes the writes of the threads
    // visible here.
    for (auto& thread : threads)
        thread.join();
    for (size_t i = 0; i < threads.size(); ++i) {
        ASSERT_TRUE(first[i]);
        EXPECT_EQ(first[i], second[i]);
        EXPECT_EQ(first[i]->parent(), main);
        EXPECT_EQ(first[i]->concurrency(), store::Context::Concurrency::PrivateQueue);
    }
    // Both contexts are still held by the arrays, so neither address can have been reused and
    // different pointers mean different contexts.
    EXPECT_NE(first[0], first[1]);
}

TEST_F(DatabaseStack, AThreadContextOutlivesNoStack) {
    // A pooled thread keeps its context; once the stack is replaced it gets a new one.
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&userClass()});
    auto queue = core::DispatchQueue::createSerial("database.test");
    std::shared_ptr<store::Context> before, after;
    // The context is kept in a variable past the teardown. The new one therefore cannot land at
    // the same address and pass for the old one.
    queue->sync([&] { before = Contexts::ZV_contextForCurrentThreadForDatabaseClass(userClass()); });
    ZVDatabase::tearDownAllStacks();
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&userClass()});
    queue->sync([&] { after = Contexts::ZV_contextForCurrentThreadForDatabaseClass(userClass()); });
    ASSERT_TRUE(before && after);
    EXPECT_NE(before, after);
    // The new context hangs below the main context of the new stack. One kept from before would
    // still lead to the stack that was torn down.
    EXPECT_EQ(after->parent(), ZVDatabase::managedObjectContextForKey("ZVCoreDataUser"));
}

TEST_F(DatabaseStack, AnUnregisteredClassHasNoContextOnOtherThreads) {
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&userClass()});
    // Run on another thread because there the missing context is reported as null or an empty
    // result, while on the main thread it ends the process.
    onOtherThread([&] {
        EXPECT_FALSE(Contexts::ZV_contextForCurrentThreadForDatabaseClass(infoClass()));
        EXPECT_TRUE(ZVDatabaseUserGamificationAwareInfo::findAllByPredicate(store::Predicate()).empty());
        EXPECT_FALSE(ZVDatabaseUserGamificationAwareInfo::createEntity());
        EXPECT_FALSE(ZVDatabaseUserGamificationAwareInfo::findByObjectId("x-store://a/b/p1"));
    });
}

// Said on the standard error as the process ends, also while the application's console holds
// its other lines in a queue.
TEST_F(DatabaseStack, AnUnregisteredClassOnTheMainThreadIsAProgrammingError) {
    // The threadsafe style starts the test program anew for the child process instead of
    // continuing from a fork, which matters as soon as other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so the console and the crash leave this process alone. The
    // text is a regular expression, hence the escaped question mark.
    EXPECT_DEATH(
        {
            core::Console::start("test_database");
            ZVDatabaseUserGamificationAwareInfo::createEntity();
        },
        "No main context for class ZVDatabaseUserGamificationAwareInfo. Did you forget to add the class "
        "ZVDatabaseUserGamificationAwareInfo when initializing the database\\?");
}

TEST_F(DatabaseStack, AWorkerSaveReachesTheFileThroughTheMainContext) {
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&userClass()});
    std::string id;
    onOtherThread([&] {
        auto user = ZVDatabaseUser::createEntity();
        ASSERT_TRUE(user);
        // The worker has its own context, so the save has to pass through the main context on its
        // way.
        EXPECT_NE(user->managedObjectContext(), ZVDatabase::managedObjectContextForKey("ZVCoreDataUser"));
        user->setEmail("worker@example.com");
        // Taken before the save, and used after the thread has ended to show that saving does not
        // change it.
        id = user->objectId();
        EXPECT_TRUE(user->save());
    });
    EXPECT_EQ(storedUsers(store::Predicate::equal("email", "worker@example.com")), 1u);
    // The main thread finds it under the id the worker saw.
    auto found = ZVDatabaseUser::findByObjectId(id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->email(), "worker@example.com");
}

TEST_F(DatabaseStack, AModelWithoutItsResourceGetsNoStack) {
    auto package = root.file("package");
    // The package holds an Info.json and no models folder, so the lookup of the model finds
    // nothing.
    ASSERT_TRUE(core::FileSystem::writeAtomically(package + "/Info.json", R"({"CFBundleName": "Rizare"})"));
    core::Bundle::setMainBundlePath(package);
    core::LogCapture log;
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&userClass()});
    core::Bundle::setMainBundlePath("");
    // Setup goes on without throwing: the class gets no coordinator and the reason goes to the
    // log.
    EXPECT_FALSE(Coordinators::ZV_storeCoordinatorForDatabase(userClass()));
    EXPECT_TRUE(log.contains("no data model for ZVDatabaseUser"));
}

} // namespace
