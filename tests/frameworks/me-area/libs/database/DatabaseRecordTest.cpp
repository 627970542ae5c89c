/*
 * Exercises single records: their ids, saving on the calling thread and in the background, links
 * to a parent record, predicates and records without a context. The cases use the user and item
 * classes on the stacks that SetUp registers, or ZVTestRecord on a stack that setUpTestModel adds
 * from a package written for the case. Background saves answer on the main queue, so
 * saveInBackground turns the main loop until the answer is there. What reached the disk is read
 * through a separate store, as the finders also see changes that are not saved yet.
 */
#include "DatabaseFixture.h"

#include "frameworks/me-area/libs/database/NSDictionaryProxy.h"

#include "core/Log.h"

namespace {

using store::Predicate;

// A record class of a small model of its own, with a required attribute (so that a save can
// fail) and a property named differently from its attribute.
class ZVTestRecord : public ZVDatabaseRecord<ZVTestRecord> {
public:
    static const char* className() { return "ZVTestRecord"; }
    static std::string coreDataClassForPersistentObject() { return "ZVTestItem"; }
    static std::string managedObjectModelBaseFileName() { return "ZVTestModel"; }
    // The mapping goes from attribute to property: itemName in the model is name in the class. The
    // accessors below use the attribute name, predicates may use the property name.
    static ZVDatabaseClass::PropertyMapping propertyMappingDictionary() { return {{"itemName", "name"}}; }

    std::optional<std::string> name() const { return stringAttribute("itemName"); }
    void setName(std::optional<std::string> name) { setStringAttribute("itemName", name); }
};

// Leaving itemName empty is what makes a save fail. The attribute nameCount begins with the
// property name "name", which lets the predicate test show that a longer name is not renamed.
constexpr char kTestModel[] = R"({"version": 1, "entities": [{"name": "ZVTestItem", "attributes": [
    {"name": "itemName", "type": "String", "optional": false},
    {"name": "nameCount", "type": "Integer32"}]}]})";

class DatabaseRecord : public DatabaseTest {
protected:
    // The base SetUp tears down all stacks, so it has to run before the registration.
    void SetUp() override {
        DatabaseTest::SetUp();
        setUpAllStacks();
    }

    // Sets up the test model's stack from a package of its own.
    void setUpTestModel() {
        auto package = root.file("package");
        ASSERT_TRUE(
            core::FileSystem::writeAtomically(package + "/Info.json", R"({"CFBundleName": "Rizare"})"));
        ASSERT_TRUE(core::FileSystem::writeAtomically(package + "/models/ZVTestModel.momd", kTestModel));
        // The switch covers just the setup call, in which the model is looked up. The stacks
        // registered by SetUp stay in place beside the new one.
        core::Bundle::setMainBundlePath(package);
        ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVTestRecord::databaseClass()});
        core::Bundle::setMainBundlePath("");
    }

    // One queue for the whole process, so its worker and the contexts kept for that worker outlast
    // a single call and a single test.
    static std::shared_ptr<core::DispatchQueue> workerQueue() {
        static auto queue = core::DispatchQueue::createSerial("database.test.worker");
        return queue;
    }

    // The called flag separates a save that has not answered yet from one that answered with false
    // and no error.
    struct SaveOutcome {
        bool called = false;
        bool success = false;
        std::optional<core::Error> error;
    };
    // The completion writes into a local by reference, which is valid because the function does
    // not return before the completion has run.
    SaveOutcome saveInBackground(const std::shared_ptr<ZVDatabaseObject>& record) {
        SaveOutcome outcome;
        record->saveInBackgroundWithCompletion([&outcome](bool success, std::optional<core::Error> error) {
            EXPECT_TRUE(core::RunLoop::isMainThread());
            outcome = {true, success, std::move(error)};
        });
        // The completion arrives on the main queue, so the main thread has to keep its loop
        // turning here. Blocking it would keep the completion from running.
        waitFor([&] { return outcome.called; });
        return outcome;
    }
};

TEST_F(DatabaseRecord, AnIdIsFixedBeforeTheFirstSaveAndFindsTheSameObject) {
    auto user = ZVDatabaseUser::createEntity();
    const std::string id = user->objectId();
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(user->objectId(), id);
    EXPECT_TRUE(user->save());
    EXPECT_EQ(user->objectId(), id);

    auto found = ZVDatabaseUser::findByObjectId(id);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->isEqual(*user));
    EXPECT_TRUE(user->isEqual(*found));
    EXPECT_FALSE(user->isEqual(*ZVDatabaseUser::createEntity()));
    // A later launch turns the id into the same stored object.
    ZVDatabase::tearDownAllStacks();
    // An id is resolved through the registered stack, so the classes are registered again before
    // the lookup.
    setUpAllStacks();
    ASSERT_TRUE(ZVDatabaseUser::findByObjectId(id));
}

TEST_F(DatabaseRecord, TextsThatNameNoObjectOfTheClassFindNothing) {
    auto user = ZVDatabaseUser::createEntity();
    auto item = ZVDatabaseGamificationData::createEntity();
    auto deleted = ZVDatabaseUser::createEntity();
    EXPECT_TRUE(user->save());
    EXPECT_TRUE(item->save());
    // Saved first, so that its id once named a stored object. Deleting through the context and
    // saving the record again then takes the object out of the store.
    EXPECT_TRUE(deleted->save());
    const std::string deletedId = deleted->objectId();
    auto context = deleted->managedObjectContext();
    ASSERT_TRUE(context->deleteObject(deleted->persistentObject()));
    EXPECT_TRUE(deleted->save());

    std::string otherStore = user->objectId();
    otherStore.replace(otherStore.find("/ZVCoreDataUser/"), 1, "0/");
    // The item's id is valid but belongs to another class, and the appended 0 turns an ending such
    // as p1 into p10, an object that was not created.
    for (const std::string& text : {std::string(), std::string("garbage"), std::string("x-store://"),
                                    otherStore, item->objectId(), deletedId, user->objectId() + "0"}) {
        EXPECT_FALSE(ZVDatabaseUser::findByObjectId(text)) << text;
    }
}

TEST_F(DatabaseRecord, ALinkedRecordIsSavedWithItsParentWhileItIsHeld) {
    const std::string items = applicationSupportFile("ZVMCoreDataGamificationDataValue.sqlite");
    // Counts in the file and not in a context, so a title that is set but not saved gives 0.
    auto stored = [&](const char* title) {
        return storedCount("ZVMCoreDataGamificationModel", items, "ZVMCoreDataGamificationData",
                           Predicate::equal("title", title));
    };
    auto user = ZVDatabaseUser::createEntity();

    // Released: the link is gone with the record.
    auto dropped = ZVDatabaseGamificationData::createEntityWithParent(user);
    dropped->persistentObject()->setString("title", "dropped");
    dropped.reset();
    EXPECT_TRUE(user->save());
    // The linked save follows later on the main loop. Running what is pending gives a wrong save
    // the chance to show before the count is taken.
    loop().runPending();
    EXPECT_EQ(stored("dropped"), 0u);

    // Held: saved after the parent's context saved, without a save call of its own.
    auto item = ZVDatabaseGamificationData::createEntityWithParent(user);
    item->persistentObject()->setString("title", "kept");
    // The parent was saved above, so it needs a new change for its context to have something to
    // save.
    user->setEmail("saved@example.com");
    EXPECT_TRUE(user->save());
    // The item's save comes after save() has returned, so the file is polled while the loop turns.
    waitFor([&] { return stored("kept") == 1; });

    // A new link replaces the old one; a record without a context has nothing to follow.
    item->saveAlongSideDatabaseObject(ZVDatabaseUser::createTransientEntity());
    item->persistentObject()->setString("title", "unlinked");
    user->setEmail("changed@example.com");
    EXPECT_TRUE(user->save());
    loop().runPending();
    // The new title stays an unsaved change of the item, although the former parent was saved
    // again.
    EXPECT_EQ(stored("unlinked"), 0u);
}

TEST_F(DatabaseRecord, BackgroundSavesReportOnTheMainQueue) {
    setUpTestModel();
    auto record = ZVTestRecord::createEntity();
    ASSERT_TRUE(record);

    // A required value is missing: the save fails and takes the new object back.
    auto failed = saveInBackground(record);
    EXPECT_TRUE(failed.called);
    EXPECT_FALSE(failed.success);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain, store::kStoreErrorDomain);
    EXPECT_FALSE(record->managedObjectContext()->hasChanges());

    // The failed save took its object back, so a new record is needed and not just a name for the
    // old one.
    record = ZVTestRecord::createEntity();
    record->setName("complete");
    auto saved = saveInBackground(record);
    EXPECT_TRUE(saved.success);
    EXPECT_FALSE(saved.error);

    // Nothing has changed since the last save. This reports false without an error, so a caller
    // has to look at the error to tell it from a failure.
    auto nothing = saveInBackground(record);
    EXPECT_FALSE(nothing.success);
    EXPECT_FALSE(nothing.error);

    // The same three outcomes through the error handler and the completion.
    std::vector<std::string> calls;
    // Waits for whichever of the two callbacks comes. Both write to locals by reference, so the
    // lambda must not return before one of them has run.
    auto withHandler = [&] {
        bool done = false;
        record->saveInBackgroundWithErrorHandlerCompletion(
            [&](std::optional<core::Error> error) {
                calls.push_back(error ? "error" : "error(none)");
                done = true;
            },
            [&] {
                calls.push_back("completion");
                done = true;
            });
        waitFor([&] { return done; });
    };
    withHandler();
    // Clearing the required name makes the next save fail, after the first call had nothing to
    // save and reached the error handler without an error.
    record->setName(std::nullopt);
    withHandler();
    // The refused change is gone: the record reads its stored value again.
    EXPECT_EQ(record->name(), "complete");
    record->setName("again");
    withHandler();
    EXPECT_EQ(calls, (std::vector<std::string>{"error(none)", "error", "completion"}));
}

// A save the store file refuses (a failing disk) answers false, leaves the file as it was and
// takes the refused changes back from every context it had passed through, whichever thread
// saved: a later save stores only its own changes.
TEST_F(DatabaseRecord, ASaveTheFileRefusesLeavesNothingForTheNextSave) {
    auto file = ZVDatabase::persistentStoreCoordinatorForKey("ZVCoreDataUser");
    ASSERT_TRUE(file);
    auto kept = ZVDatabaseUser::createEntity();
    kept->setEmail("kept@example.com");
    // Stored while the file still accepts writes, so that there is an old value to return to.
    ASSERT_TRUE(kept->save());
    const std::string keptId = kept->objectId();

    // The main thread saves through the main and root contexts, a worker through a context of its
    // own above these two. Both paths have to be cleared after a refusal.
    for (const bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "worker thread" : "main thread");
        auto write = [&] {
            // An empty answer lets a write go on, so just the commit fails. By then the changes
            // have gone through all the contexts, which makes taking them back the hard case.
            file->setFaultHook([](store::PersistentStore::Write write) -> std::optional<core::Error> {
                if (write != store::PersistentStore::Write::Commit) return std::nullopt;
                return store::makeError(store::ErrorCode::Database, "disk I/O error");
            });
            // Looked up inside the lambda, so that the record belongs to the context of the thread
            // that runs it.
            auto existing = ZVDatabaseUser::findByObjectId(keptId);
            ASSERT_TRUE(existing);
            existing->setEmail("changed@example.com");
            auto refused = ZVDatabaseUser::createEntity();
            ASSERT_TRUE(refused);
            refused->setEmail("refused@example.com");
            // This one save carries both the new user and the changed email of the existing one,
            // as both live in the thread's context.
            EXPECT_FALSE(refused->save());
            EXPECT_FALSE(refused->managedObjectContext()->hasChanges());
            EXPECT_EQ(existing->email(), "kept@example.com");

            file->setFaultHook(nullptr);
            auto later = ZVDatabaseUser::createEntity();
            later->setEmail("later@example.com");
            // A refused change left behind in a context would reach the file with this save, and
            // the counts at the end would show it.
            EXPECT_TRUE(later->save());
        };
        if (onWorker)
            onOtherThread(write);
        else
            write();
        EXPECT_FALSE(ZVDatabase::managedObjectContextForKey("ZVCoreDataUser")->hasChanges());
        EXPECT_FALSE(ZVDatabase::rootManagedObjectContextForKey("ZVCoreDataUser")->hasChanges());
    }
    EXPECT_EQ(storedUsers(Predicate::equal("email", "refused@example.com")), 0u);
    EXPECT_EQ(storedUsers(Predicate::equal("email", "changed@example.com")), 0u);
    EXPECT_EQ(storedUsers(Predicate::equal("email", "kept@example.com")), 1u);
    // One from each of the two passes.
    EXPECT_EQ(storedUsers(Predicate::equal("email", "later@example.com")), 2u);
}

TEST_F(DatabaseRecord, AWorkerRecordSavesInBackgroundOnItsOwnQueue) {
    setUpTestModel();
    // A worker thread's context lives as long as its thread: a queue's worker keeps it.
    std::shared_ptr<ZVTestRecord> record;
    // The record belongs to the worker's context, while the save below is started from the main
    // thread.
    workerQueue()->sync([&] {
        record = ZVTestRecord::createEntity();
        record->setName("from a worker");
    });
    ASSERT_TRUE(record);
    auto saved = saveInBackground(record);
    EXPECT_TRUE(saved.success);
    EXPECT_EQ(ZVTestRecord::findAllByAttributeWithValue("name", "from a worker").size(), 1u);
    record.reset();
}

TEST_F(DatabaseRecord, PredicatesAreWrittenWithPropertyNames) {
    setUpTestModel();
    // None of these records is saved. The finders below still return them, as a fetch includes the
    // context's pending objects.
    for (const char* name : {"name", "nameless", "other"}) {
        auto record = ZVTestRecord::createEntity();
        record->setName(std::string(name));
    }
    // The value equals the property name. The key has to become itemName while the value stays
    // "name", otherwise nothing would match.
    auto named = ZVTestRecord::findAllByPredicate(Predicate::equal("name", "name"));
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0]->name(), "name");
    // The names have 4, 8 and 5 characters, so more than 4 leaves "nameless" and "other".
    EXPECT_EQ(ZVTestRecord::findAllByPredicate(Predicate::length("name", Predicate::Op::Greater, 4)).size(),
              2u);
    // Only whole first names of key paths are renamed: neither values nor longer names.
    const auto& mapping = ZVTestRecord::propertyMappingDictionary();
    // Here name becomes itemName and name.text becomes itemName.text, while the value "name" and
    // the key nameCount stay as they are.
    auto renamed = ZVDatabaseObject::predicateByReplacingPropertiesInDictionaryInPredicate(
        mapping,
        (Predicate::equal("name", "name") || Predicate::length("name.text", Predicate::Op::Less, 3)) &&
            !Predicate::isNull("nameCount"));
    EXPECT_EQ(renamed.description(),
              Predicate::all({Predicate::any({Predicate::equal("itemName", "name"),
                                              Predicate::length("itemName.text", Predicate::Op::Less, 3)}),
                              !Predicate::isNull("nameCount")})
                  .description());

    // The attribute finder takes attribute names and mapped property names alike.
    EXPECT_EQ(ZVTestRecord::findAllByAttributeWithValue("itemName", "other").size(), 1u);
    EXPECT_EQ(ZVTestRecord::findAllByAttributeWithValue("name", "other").size(), 1u);
    core::LogCapture log;
    // A name that is neither an attribute nor a mapped property gives an empty result and a
    // warning in the log, not a failure.
    EXPECT_TRUE(ZVTestRecord::findAllByAttributeWithValue("colour", "red").empty());
    EXPECT_TRUE(log.contains(
        "Warning: ZVTestRecord > Core data class ZVTestItem may not support searching by colour."));
    EXPECT_TRUE(log.contains(
        "Did you forget to add the attribute colour to the method propertyMappingDictionary: ?"));
}

TEST_F(DatabaseRecord, TransientAndPlainRecordsStoreNothing) {
    auto transient = ZVDatabaseUser::createTransientEntity();
    ASSERT_TRUE(transient->dictionaryProxy());
    transient->setFirstname("Tess");
    EXPECT_EQ(transient->firstname(), "Tess");
    // The proxy stores under the attribute name firstName, not under the property name firstname.
    EXPECT_EQ(transient->dictionaryProxy()->propertyDictionary().at("firstName"), core::Value("Tess"));
    transient->setFirstname(std::nullopt);
    EXPECT_FALSE(transient->firstname());
    // Setting no value removes the key instead of storing an empty entry.
    EXPECT_TRUE(transient->dictionaryProxy()->propertyDictionary().empty());

    // Built directly, it has neither a context nor a proxy. The value set is dropped and reading
    // gives the default, no text or 0.
    ZVDatabaseUser plain;
    plain.setEmail("nobody@example.com");
    EXPECT_FALSE(plain.email());
    EXPECT_EQ(plain.globalId(), 0u);

    for (ZVDatabaseUser* user : {transient.get(), &plain}) {
        EXPECT_FALSE(user->managedObjectContext());
        EXPECT_FALSE(user->persistentObject());
        EXPECT_TRUE(user->objectId().empty());
        user->setEmail("transient@example.com");
        // With nothing to store, save() answers true, whereas the background save further down
        // reports false without an error.
        EXPECT_TRUE(user->save());
        bool ran = false;
        user->performBlockAndWait([&] { ran = true; });
        EXPECT_TRUE(ran);
    }
    EXPECT_EQ(storedUsers(), 0u);
    EXPECT_TRUE(transient->isEqual(*transient));
    // Both have an empty id, so comparing ids alone would make two separate transient records
    // equal.
    EXPECT_FALSE(transient->isEqual(*ZVDatabaseUser::createTransientEntity()));

    auto outcome = saveInBackground(transient);
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(outcome.error);
}

TEST_F(DatabaseRecord, PerformBlockAndWaitRunsOnTheContextsQueue) {
    std::shared_ptr<ZVDatabaseUser> user;
    // Created on the worker, so its context belongs there. The block below is handed over from the
    // main thread and must still run off it.
    workerQueue()->sync([&] { user = ZVDatabaseUser::createEntity(); });
    bool onWorkerQueue = false;
    user->performBlockAndWait([&] { onWorkerQueue = !core::RunLoop::isMainThread(); });
    EXPECT_TRUE(onWorkerQueue);
    auto mainUser = ZVDatabaseUser::createEntity();
    bool onMain = false;
    mainUser->performBlockAndWait([&] { onMain = core::RunLoop::isMainThread(); });
    EXPECT_TRUE(onMain);
}

} // namespace
