#pragma once
#include "store/Error.h"
#include "store/FetchRequest.h"
#include "store/Model.h"
#include "store/detail/Row.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace store {

// One SQLite file holding the objects of one model. The file is created readable by its
// owner only and kept in WAL journal mode. Opening checks that the file belongs to the model
// and adds what a newer model version brings (new entities, attributes, relationships) in one
// transaction. A file that cannot be opened or migrated is reported and left as it was; the
// next access tries again. A file that holds nothing (store/EmptyStore.h: 0 or 1 byte, a
// database without tables) is no store: a new file takes its place, and a line says so; one
// whose journal holds bytes is not opened (a damaged store), since SQLite would drop that
// journal or take it up. Any other file without the store's tables is not this model's store
// (a damaged store too): a store is begun only in a file the opening made. A file without
// write permission for its owner is opened read-only (also by a process that could write it
// all the same): it is read as usual, and every write fails with ErrorCode::ReadOnly.
//
// While it is open (for writing), the store keeps every other process out of its file
// (detail/ProcessHold.h): nothing another program does can make a save fail or keep a save's
// pages in the journal, out of the file. Opening waits up to 5 seconds for other programs that
// hold the file to let it go, whatever they do with it (read it or write it, in WAL or in a
// rollback journal, a backup), and otherwise fails with ErrorCode::InUse, naming each program
// that holds it; a later try does not wait again, nor does one while stores are opened together
// (store/OpeningTogether.h). The contexts of this process share the file as before.
//
// The store writes (a save, reserving row numbers, a migration) only while the file at its path
// is still the one it has open: once that file was removed, renamed or replaced (below the data
// root, by a link too), every write fails with ErrorCode::Moved before anything reaches the file
// or its journals, and the first such failure is logged. What was saved before stays in that
// file and its journals; writes succeed again once the file is back at its path.
//
// Closing writes what the WAL journal holds into the file, so that a closed store is one file
// with no "-wal" or "-shm" beside it; the end of a run closes every store (closeAll()). A store
// whose file left its path closes without writing: the file and its journals keep their bytes
// and stay where they are, except journals that another file at the path would take for its own,
// which are removed.
//
// Thread-safe: every call holds the store's lock. Contexts do all reading and writing; the
// application only creates the store and hands it to a root context.
class PersistentStore {
public:
    static std::shared_ptr<PersistentStore> create(std::string path, std::shared_ptr<const Model> model);
    ~PersistentStore();
    PersistentStore(const PersistentStore&) = delete;
    PersistentStore& operator=(const PersistentStore&) = delete;

    // Opens the file unless it is open already. False, with the reason, when it cannot be
    // opened or migrated (the reason is kept in lastError() too).
    bool open(core::Error* error = nullptr);
    bool isOpen() const;
    // Whether the open file is read-only.
    bool isReadOnly() const;
    std::optional<core::Error> lastError() const;
    // Why the last write (a commit, or reserving row numbers) failed; none once one succeeded.
    std::optional<core::Error> lastWriteError() const;

    // Writes the journal into the file and closes it; a later access opens it again.
    void close();
    // Closes every store of the process that is open (the end of a run).
    static void closeAll();

    // When no file is at `path`, removes the journals ("-wal", "-shm", "-journal") that a store
    // there left behind: its file was removed or moved while a run had it open, and the end of
    // that run (or its death, with pages still in the journal) left them where the file was. A
    // new store made at the path, a copy as well as an empty one, would otherwise take their
    // pages for its own. Answers the names removed.
    static std::vector<std::string> removeJournalsWithoutStore(const std::string& path);

    const std::string& path() const;
    const Model& model() const;
    const std::shared_ptr<const Model>& sharedModel() const;
    // The store's identity, part of every object-id text; empty until the store is open.
    std::string uuid() const;

    // The writes of a store: reserving row numbers for new objects, and committing a save.
    enum class Write { ReserveKeys, Commit };
    // For tests: asked inside each write's transaction, before it commits; an error it answers
    // fails the write as a failing disk would (the transaction is rolled back). Null clears it.
    using FaultHook = std::function<std::optional<core::Error>(Write write)>;
    void setFaultHook(FaultHook hook);

    // How long an opening waits for another program to let the file go (5 seconds unless set).
    void setLockWait(double seconds);

    // Asked between the looks of every wait for other programs to let go of store files (an
    // opening's, OpeningTogether's), on the thread that waits: false ends the wait at once, as
    // if it were over, but for the naming: a store still held then is named with one program
    // that holds it, the first its file tells (every one would take a look at every process).
    // For the whole process; none (the default): each wait goes on to its end.
    static void setWaitGoesOn(std::function<bool()> goOn);
    // The answer of that hook now; true without one.
    static bool waitGoesOn();

    struct Impl;

private:
    friend class Context;
    PersistentStore(std::string path, std::shared_ptr<const Model> model);

    // Used by the root context. Each opens the file first when needed.
    std::optional<int64_t> reservePrimaryKey(const EntityDescription& entity, core::Error* error);
    // found is false when the row does not exist.
    bool loadRow(const EntityDescription& entity, int64_t pk, detail::RowData& row, bool& found,
                 core::Error* error);
    // With rows, the members' values come along (in the same order as pks).
    bool loadMembers(const RelationshipDescription& toMany, int64_t ownerPk, std::vector<int64_t>& pks,
                     std::vector<detail::RowData>* rows, core::Error* error);
    // The members of a to-many for many owners, ordered by owner, then as the list is.
    bool loadMembersOf(const RelationshipDescription& toMany, const std::vector<int64_t>& owners,
                       std::vector<std::pair<int64_t, detail::FetchedRow>>& members, core::Error* error);
    bool fetchRows(const detail::FetchPlan& plan, std::vector<detail::FetchedRow>& rows, core::Error* error);
    std::optional<int64_t> countRows(const detail::FetchPlan& plan, core::Error* error);
    bool aggregateRows(const detail::FetchPlan& plan, Aggregate function,
                       const AttributeDescription& attribute, core::Value& result, core::Error* error);
    // All the changes in one transaction; on failure nothing is written.
    bool commit(const detail::ChangeSet& changes, core::Error* error);

    std::unique_ptr<Impl> _impl;
};

} // namespace store
