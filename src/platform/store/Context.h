#pragma once
#include "store/Error.h"
#include "store/FetchRequest.h"
#include "store/Object.h"
#include "store/PersistentStore.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace core {
class DispatchQueue;
struct Notification;
} // namespace core

namespace store {

// Posted (synchronously, on the saving thread, with the context as object) after every
// successful save that had changes. Its user object ("userObject") is the SavedChanges.
inline constexpr char ContextDidSaveNotification[] = "ContextDidSaveNotification";

// What one save changed.
struct SavedChanges {
    struct Ref {
        const EntityDescription* entity = nullptr;
        int64_t pk = 0;
    };
    std::shared_ptr<const Model> model; // keeps the entities of the refs alive
    std::string storeUuid;
    std::vector<Ref> inserted, updated, deleted;

    // The object-id texts of refs.
    std::vector<std::string> idTexts(const std::vector<Ref>& refs) const;
    // The changes a did-save notification carries; nullptr for any other notification.
    static std::shared_ptr<const SavedChanges> of(const core::Notification& notification);
};

// A scratch pad of objects over a store. A root context reads from and saves to the store
// file; a child context reads through its parent and saves into it (the parent's own save
// carries the changes on). Each context sees its own unsaved changes and those of its
// ancestors, in fetches as well as in related objects.
//
// Every call is thread-safe (a context locks itself and its ancestors, children before
// parents). Still, a context is meant for one thread: the main context for the main thread,
// a private-queue child for each background thread. performBlockAndWait runs a block on the
// context's own queue (the main thread for a main-queue context). Development and sanitizer
// builds end the process when the fetches, inserts, deletes or objects of a main-queue context
// are used off the main thread; its save, rollback and dropRolledBackChanges are free to any
// thread, because a worker's child context saves its chain through it on the worker.
//
// New objects get their row number from the store when they are inserted, so inserting
// needs an open store (it answers nullptr otherwise). A failed save keeps every change until
// the caller decides: save again, or rollback() to the saved state.
//
// A context holds its objects only while they have unsaved changes (and the members read by
// its last prefetching fetch); otherwise their users do. Objects do not keep their context
// alive. An unchanged object keeps the values it read until a fetch returns it again or
// mergeChanges refreshes it. Fetches match rows changed in memory in
// memory; all other rows are matched in SQL, on the stored values of the rows their key paths
// pass through.
class Context : public std::enable_shared_from_this<Context> {
public:
    enum class Concurrency { MainQueue, PrivateQueue };

    static std::shared_ptr<Context> createRoot(std::shared_ptr<PersistentStore> store,
                                               Concurrency concurrency = Concurrency::MainQueue);
    static std::shared_ptr<Context> createChild(std::shared_ptr<Context> parent,
                                                Concurrency concurrency = Concurrency::PrivateQueue);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Concurrency concurrency() const { return _concurrency; }
    const std::shared_ptr<Context>& parent() const { return _parent; }
    const std::shared_ptr<PersistentStore>& store() const { return _store; }
    const Model& model() const { return *_model; }

    std::shared_ptr<Object> insert(std::string_view entityName, core::Error* error = nullptr);
    // Applies the delete rules of the object's relationships. False when a Deny rule refuses.
    [[nodiscard]] bool deleteObject(const std::shared_ptr<Object>& object, core::Error* error = nullptr);

    std::vector<std::shared_ptr<Object>> fetch(const FetchRequest& request, core::Error* error = nullptr);
    std::optional<size_t> count(const FetchRequest& request, core::Error* error = nullptr);
    // The largest or smallest value of an attribute over the matching objects, in one SQL
    // query; none when no object matches or every value is empty.
    std::optional<core::Value> aggregate(Aggregate function, std::string_view attribute,
                                         const FetchRequest& request, core::Error* error = nullptr);
    // The object an object-id text names, when the text is exactly one of this store's ids
    // and the object exists (not deleted) as this context sees it.
    std::shared_ptr<Object> objectWithIdText(std::string_view text);

    bool hasChanges() const;
    std::vector<std::shared_ptr<Object>> insertedObjects() const;
    std::vector<std::shared_ptr<Object>> updatedObjects() const;
    std::vector<std::shared_ptr<Object>> deletedObjects() const;

    // Root: writes every change to the file in one transaction. Child: hands the changes to
    // the parent. True also when there was nothing to save. On failure the file (or the
    // parent) is unchanged and the changes stay here.
    [[nodiscard]] bool save(core::Error* error = nullptr);

    // Throws every unsaved change away: inserted objects leave the context (and refuse further
    // changes), updated and deleted ones read their saved values again. Answers what was thrown
    // away, so that a child context that had saved those changes into this one can drop them
    // too (dropRolledBackChanges).
    SavedChanges rollback();
    // Forgets what a rollback of the parent threw away: objects it had inserted leave this
    // context, the others read their values again. Objects changed here since keep their
    // changes.
    void dropRolledBackChanges(const SavedChanges& rolledBack);

    // Takes in what another context's save changed: unchanged objects of this context that
    // the save updated read their values again; objects it deleted leave this context.
    void mergeChanges(const core::Notification& notification);

    void performBlockAndWait(const std::function<void()>& block);
    void performBlock(std::function<void()> block);

private:
    friend class Object;
    using Status = Object::Status;
    enum class View { Present, Deleted, Missing, Failed };
    class ChainLock;

    Context(Concurrency concurrency, std::shared_ptr<Context> parent, std::shared_ptr<PersistentStore> store);
    PersistentStore& rootStore() const;
    std::string storeUuid() const;

    // All below run with the chain locked.
    std::shared_ptr<Object> registered(uint64_t key) const;
    void registerObject(const std::shared_ptr<Object>& object);
    std::shared_ptr<Object> materialize(const EntityDescription& entity, int64_t pk);
    std::shared_ptr<Object> makeObject(const EntityDescription& entity, int64_t pk);
    // The row as this context (self) or its parent (!self) sees it.
    View viewRow(const EntityDescription& entity, int64_t pk, detail::RowData& out, bool self,
                 core::Error* error);
    // rows (optional) receives the members' values when they come from the store.
    bool viewMembers(const RelationshipDescription& toMany, int64_t pk, std::vector<int64_t>& out, bool self,
                     std::vector<detail::RowData>* rows, core::Error* error);
    bool ensureLoaded(Object& object, core::Error* error = nullptr);
    // With loaded, members read from the store come loaded and are kept there.
    bool ensureMembers(Object& object, const RelationshipDescription& toMany, core::Error* error = nullptr,
                       std::vector<std::shared_ptr<Object>>* loaded = nullptr);
    void markChanged(Object& object);
    void track(Object& object);
    bool setAttribute(Object& object, const AttributeDescription& attribute, const core::Value& value);
    bool linkToOne(Object& object, const RelationshipDescription& toOne, Object* target);
    bool removeObject(Object& object, bool enforceDeny, core::Error* error);
    bool checkDeny(Object& object, std::vector<uint64_t>& visited, core::Error* error);
    detail::RowResolver resolver();
    bool validate(const std::vector<Object*>& changed, core::Error* error);
    bool mergeIntoParent(const std::vector<Object*>& changed, core::Error* error);
    bool commitToStore(const std::vector<Object*>& changed, core::Error* error);
    bool prepareFetch(const FetchRequest& request, detail::FetchPlan& plan,
                      std::optional<detail::Condition>& condition, core::Error* error);
    // Changed rows of the plan's entity in this context and its ancestors.
    std::vector<int64_t> changedRows(const EntityDescription& entity) const;
    bool pathsPassChanges(const detail::FetchPlan& plan) const;
    bool fetchObjects(const detail::FetchPlan& plan, const std::optional<detail::Condition>& condition,
                      std::vector<std::shared_ptr<Object>>& result, core::Error* error);
    bool prefetch(const std::vector<std::shared_ptr<Object>>& owners, const RelationshipDescription& toMany,
                  const std::vector<int64_t>& changedOwners, core::Error* error);
    std::vector<std::shared_ptr<Object>> objectsWithStatus(Status status) const;

    const Concurrency _concurrency;
    const std::shared_ptr<Context> _parent;
    const std::shared_ptr<PersistentStore> _store; // the root's
    const std::shared_ptr<const Model> _model;
    mutable std::recursive_mutex _mutex;
    // Identity map: every object of this context that is still in use.
    std::unordered_map<uint64_t, std::weak_ptr<Object>> _registered;
    size_t _sweepAt = 1024;
    // Inserted, updated and deleted objects, held until saved.
    std::unordered_map<uint64_t, Object*> _changed;
    // Owns the changed objects, in the order they changed (a changed object stays here until
    // the save, also when its change was undone).
    std::vector<std::shared_ptr<Object>> _changeOrder;
    // Members read by the last fetch's prefetching, kept until the next fetch.
    std::vector<std::shared_ptr<Object>> _prefetched;
    std::mutex _queueMutex;
    std::shared_ptr<core::DispatchQueue> _queue;
};

} // namespace store
