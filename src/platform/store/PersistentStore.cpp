#include "store/PersistentStore.h"

#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "store/EmptyStore.h"
#include "store/OpeningTogether.h"
#include "store/detail/ProcessHold.h"
#include "store/detail/SqlSchema.h"
#include "store/detail/SqliteFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace store {

using namespace detail;

namespace {

// How long a store waits for a lock that another connection holds, at the opening as in a save.
constexpr int kBusySeconds = 5;

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Resets a statement when a use of it ends, however it ends.
struct Use {
    sqlite3_stmt* s;
    explicit Use(const Stmt& stmt)
        : s(stmt.get()) {}
    ~Use() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

void bindValue(sqlite3_stmt* s, int i, const core::Value& v, AttributeType type) {
    if (v.isNull()) {
        sqlite3_bind_null(s, i);
        return;
    }
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
        sqlite3_bind_int64(s, i, v.intOr(0));
        return;
    case AttributeType::Float:
    case AttributeType::Double:
        sqlite3_bind_double(s, i, v.doubleOr(0));
        return;
    case AttributeType::Date:
        sqlite3_bind_double(s, i, v.asDate() ? v.asDate()->timeIntervalSince1970() : 0.0);
        return;
    case AttributeType::String:
    case AttributeType::Binary: {
        const std::string* text = v.asString();
        if (!text) {
            sqlite3_bind_null(s, i);
        } else if (type == AttributeType::String) {
            sqlite3_bind_text(s, i, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_blob(s, i, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        }
        return;
    }
    }
}

// Binds a value of a condition or a key: numbers by their kind, texts or bytes, dates as time.
void bindParam(sqlite3_stmt* s, int i, const SqlParam& p) {
    const auto& v = p.value;
    switch (v.type()) {
    case core::Value::Type::Null:
        sqlite3_bind_null(s, i);
        return;
    case core::Value::Type::Bool:
    case core::Value::Type::Integer:
        sqlite3_bind_int64(s, i, *v.asInt());
        return;
    case core::Value::Type::Double:
        sqlite3_bind_double(s, i, *v.asDouble());
        return;
    case core::Value::Type::Date:
        sqlite3_bind_double(s, i, v.asDate()->timeIntervalSince1970());
        return;
    case core::Value::Type::String:
        if (p.blob) {
            sqlite3_bind_blob(s, i, v.asString()->data(), static_cast<int>(v.asString()->size()),
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_text(s, i, v.asString()->data(), static_cast<int>(v.asString()->size()),
                              SQLITE_TRANSIENT);
        }
        return;
    default:
        sqlite3_bind_null(s, i);
        return;
    }
}

core::Value columnValue(sqlite3_stmt* s, int i, AttributeType type) {
    if (sqlite3_column_type(s, i) == SQLITE_NULL) return {};
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        return core::Value(static_cast<long long>(sqlite3_column_int64(s, i)));
    case AttributeType::Boolean:
        return core::Value(sqlite3_column_int64(s, i) != 0);
    case AttributeType::Float:
    case AttributeType::Double:
        return core::Value(sqlite3_column_double(s, i));
    case AttributeType::Date:
        return core::Value(core::Date(sqlite3_column_double(s, i)));
    case AttributeType::String: {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        return core::Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, i))));
    }
    case AttributeType::Binary: {
        auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, i));
        int n = sqlite3_column_bytes(s, i);
        return core::Value(n > 0 ? std::string(bytes, static_cast<size_t>(n)) : std::string());
    }
    }
    return {};
}

// Reads the attributes and to-one links that follow the row number at column `first`.
void readRow(sqlite3_stmt* s, int first, const EntityDescription& e, RowData& row) {
    int col = first;
    row.attributes.clear();
    row.attributes.reserve(e.attributes().size());
    for (const auto& a : e.attributes())
        row.attributes.push_back(columnValue(s, col++, a.type));
    row.refs.assign(e.relationships().size(), 0);
    for (const auto& r : e.relationships()) {
        if (!r.toMany) row.refs[r.index] = sqlite3_column_int64(s, col++); // NULL reads as 0
    }
}

std::string sqlLiteral(const core::Value& v, AttributeType type) {
    char buf[64];
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
        return std::to_string(v.intOr(0));
    case AttributeType::Float:
    case AttributeType::Double:
        std::snprintf(buf, sizeof buf, "%.17g", v.doubleOr(0));
        return buf;
    case AttributeType::Date:
        std::snprintf(buf, sizeof buf, "%.17g", v.asDate() ? v.asDate()->timeIntervalSince1970() : 0.0);
        return buf;
    case AttributeType::String: {
        std::string out = "'";
        for (char c : v.stringOr("")) {
            out += c;
            if (c == '\'') out += '\'';
        }
        return out + "'";
    }
    case AttributeType::Binary: {
        static const char* hex = "0123456789ABCDEF";
        std::string out = "X'";
        for (unsigned char c : v.stringOr("")) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        return out + "'";
    }
    }
    return "NULL";
}

std::string systemReason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// SQLite's message, and for a failing disk what the system said ("No space left on device").
std::string sqliteReason(sqlite3* db) {
    if (!db) return "no database";
    std::string reason = sqlite3_errmsg(db);
    const int code = sqlite3_errcode(db) & 0xff;
    const int system = sqlite3_system_errno(db);
    if (system != 0 && (code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN))
        reason += " (" + systemReason(system) + ")";
    return reason;
}

// Takes the others' access away from a file of the store: only from a regular file with no
// other name (a hard link would carry the change to someone else's file), never through a link.
// Only before SQLite opens the store: closing any descriptor of a file drops every lock the
// process holds on it, SQLite's included, and a store whose locks are gone looks unused to
// another process, which may then take its journal away. A file that is owner-only already is
// not opened at all.
void tightenPermissions(const std::string& path) {
    const std::optional<mode_t> mode = core::FileSystem::permissions(path);
    if (!mode || !(*mode & 077)) return;
    const int fd = core::DataFile::open(path, O_RDONLY);
    if (fd < 0) return;
    const core::Descriptor file(fd);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink == 1 && (st.st_mode & 077)) ::fchmod(fd, st.st_mode & 0700);
}

} // namespace

struct PersistentStore::Impl {
    std::string path;
    std::shared_ptr<const Model> model;
    mutable std::mutex mutex;
    sqlite3* db = nullptr;
    bool readOnly = false;
    std::string uuid;
    std::optional<core::Error> lastError;
    std::optional<core::Error> lastWriteError;
    PersistentStore::FaultHook faultHook;
    // Whether the log has said that the file is no longer at its path since it was last there.
    bool movedLogged = false;
    // Whether a write() is under way: the commit hook refuses a commit made anywhere else.
    bool writing = false;
    // Whether the file was made (or put in the place of one that held nothing) by the opening
    // under way: only such a file is a store to begin.
    bool madeHere = false;
    // Whether SQLite found the file held by another connection since the opening began.
    mutable bool busy = false;
    // The file kept from other processes while the store has it open (ProcessHold).
    std::optional<ProcessHold::FileKey> heldFile;
    // How long an opening waits for another program to let the file go; a try after one that
    // found the file in use does not wait again.
    double lockWaitSet = kBusySeconds;
    // The store this is the inside of, for OpeningTogether.
    std::weak_ptr<PersistentStore> owner;
    // The journal files beside the file while the store has it open (device and inode), to
    // know them from others at close.
    std::optional<std::pair<dev_t, ino_t>> wal, shm;

    struct KeyRange {
        int64_t next = 0;
        int64_t end = 0;
        int64_t block = 32;
    };
    std::vector<KeyRange> keys;

    struct EntityStatements {
        Stmt insert, update, select, remove;
        std::vector<Stmt> members;    // by relationship index (to-many): member rows
        std::vector<Stmt> memberRows; // the same with the members' values
        std::vector<Stmt> order;      // by relationship index (to-one with an ordered inverse)
    };
    std::vector<EntityStatements> statements;
    std::unordered_map<std::string, Stmt> queries;

    ~Impl() { close(); }

    void close() {
        statements.clear();
        queries.clear();
        if (db && movedReason()) {
            // Nothing more reaches a file that left its path: no checkpoint, and its journals
            // keep their bytes and stay where they are (with the file back beside them, SQLite
            // takes their pages up again). Beside another file now at the path, though, they
            // would pass for that file's own journals: the ones the store made go.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            const bool anotherFileAtPath = sqliteSaysMoved() && core::FileSystem::exists(path);
            sqlite3_close_v2(db);
            if (anotherFileAtPath) {
                removeIfStill(path + "-wal", wal);
                removeIfStill(path + "-shm", shm);
            }
        } else if (db) {
            // The last connection to close removes the journal files once their pages are in
            // the file; the checkpoint first leaves nothing for it to do (and works where the
            // removal cannot, for a file another process still has open). It does not wait for
            // another program that holds the file (an opening that found it in use): the
            // journal then keeps the pages for the next opening.
            sqlite3_busy_timeout(db, 0);
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            sqlite3_close_v2(db);
        }
        db = nullptr;
        wal.reset();
        shm.reset();
        // Only once the connection is closed: the hold's descriptor takes the process's locks
        // on the file with it.
        if (heldFile) ProcessHold::release(*heldFile);
        heldFile.reset();
    }

    // The file is not a readable store: its bytes are damaged, or it is some other file. The
    // error says so, so that the application can keep the file aside.
    bool damaged(core::Error& error) const {
        error.userInfo[kDamagedStoreKey] = core::Value(true);
        return false;
    }
    bool sqliteSaysDamaged() const {
        const int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_OK;
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    }
    bool readFailure(core::Error& error) const { return sqliteSaysDamaged() ? damaged(error) : false; }

    void noteBusy() const { busy = busy || (db && (sqlite3_errcode(db) & 0xff) == SQLITE_BUSY); }

    bool dbError(core::Error* error, const std::string& what) const {
        noteBusy();
        return setError(error, ErrorCode::Database, what + ": " + sqliteReason(db));
    }

    bool exec(const std::string& sql, core::Error* error) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        sqlite3_free(message);
        noteBusy();
        const std::string text = sqliteReason(db);
        return setError(error, ErrorCode::Database, text + " (in " + sql.substr(0, 80) + ")");
    }

    Stmt prepare(const std::string& sql, core::Error* error) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                               nullptr) != SQLITE_OK) {
            dbError(error, "prepare");
            return nullptr;
        }
        return Stmt(s);
    }

    sqlite3_stmt* query(const std::string& sql, core::Error* error) {
        auto it = queries.find(sql);
        if (it != queries.end()) return it->second.get();
        if (queries.size() > 200) queries.clear();
        Stmt s = prepare(sql, error);
        if (!s) return nullptr;
        return queries.emplace(sql, std::move(s)).first->second.get();
    }

    bool ensureOpen(core::Error* error) {
        if (db) return true;
        core::Error e;
        if (openLocked(e)) {
            lastError.reset();
            return true;
        }
        // Every access tries again; say so once per different reason.
        if (!lastError || lastError->message != e.message) core::logWarning("store", "%@", e.message);
        lastError = e;
        if (error) *error = e;
        return false;
    }

    bool refuseReadOnly(core::Error* error) const {
        return setError(error, ErrorCode::ReadOnly, path + " is read-only");
    }
    // Lets the test hook fail a write before it commits.
    bool mayCommit(PersistentStore::Write write, core::Error* error) {
        if (faultHook) {
            if (auto fault = faultHook(write)) {
                if (error) *error = std::move(*fault);
                return false;
            }
        }
        return true;
    }

    // Why the file at the store's path is no longer the one the connection has open; none
    // while it is.
    std::optional<std::string> movedReason() const {
        // Below the data root the path counts as a launch opens it: a link there, even one to
        // the open file itself, or a folder on the way that became a link, is not the store.
        // Anything else that keeps a look at the path from here (a folder we may no longer
        // search) leaves the answer to SQLite's look.
        if (core::DataFile::isBelowDataRoot(path)) {
            core::DataFile::Refusal refusal;
            const std::optional<core::DataFile::Place> where = core::DataFile::place(path, false, &refusal);
            struct stat info {};
            if (!where && (refusal.error == ELOOP || refusal.error == ENOTDIR))
                return "it was replaced since the store opened it (" + refusal.text() + ")";
            if (where &&
                ::fstatat(where->folder.get(), where->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISREG(info.st_mode))
                return "it was replaced since the store opened it (" +
                       core::DataFile::kindReason(info.st_mode) + ")";
        }
        if (!sqliteSaysMoved()) return std::nullopt;
        return core::FileSystem::exists(path) ? "it was replaced by another file since the store opened it"
                                              : "it was removed or renamed since the store opened it";
    }
    // SQLite's look: the file at the path (links followed) is not the one it has open.
    bool sqliteSaysMoved() const {
        int moved = 0;
        return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
    }
    // A save committed into a file that is no longer at the store's path would be reported as
    // done and then be gone with that file, or lie where nobody looks for it: it fails instead.
    bool stillAtItsPath(core::Error* error) {
        const std::optional<std::string> reason = movedReason();
        if (!reason) {
            movedLogged = false;
            return true;
        }
        const std::string message = "cannot save into " + path + ": " + *reason;
        if (!movedLogged) core::logError("store", "%@", message);
        movedLogged = true;
        return setError(error, ErrorCode::Moved, message);
    }

    // Every write of the store goes through here: reserving row numbers, a save's changes,
    // a migration, the switch to WAL. It begins only while the file is still at its path, so
    // that a file that left it takes nothing at all, not even a frame in its journal; a move
    // during the write fails it before it commits. `body` runs inside one transaction, or on
    // its own when it may not (the switch to WAL). The commit hook refuses a commit made
    // anywhere else, so that a write cannot pass by this check unseen.
    template <class Body>
    bool write(std::optional<PersistentStore::Write> kind, core::Error* error, Body&& body,
               bool transaction = true) {
        if (readOnly) return refuseReadOnly(error);
        if (!stillAtItsPath(error)) return false;
        writing = true;
        bool done = false;
        if (!transaction) {
            done = body(error);
        } else if (exec("BEGIN IMMEDIATE", error)) {
            done = body(error) && stillAtItsPath(error) && (!kind || mayCommit(*kind, error)) &&
                   exec("COMMIT", error);
            if (!done) exec("ROLLBACK", nullptr);
        }
        writing = false;
        if (done && transaction) {
            // What was committed goes into the file itself at once, while it is at its path: a
            // file taken away later holds, by itself, every save made before, since nothing
            // reaches it once it has left (its journal would be lost with the old path).
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            // The first read after a commit marks its place in the journal's shared index (the
            // "-shm" file): done here, while the file is at its path, a read after a move
            // leaves that file as it is too.
            exec("PRAGMA schema_version", nullptr);
        }
        return done;
    }
    static int refuseCommitOutsideWrite(void* impl) { return static_cast<Impl*>(impl)->writing ? 0 : 1; }

    using FileIdentity = std::optional<std::pair<dev_t, ino_t>>;
    // The file named `name` itself (not through a link); none when nothing is there.
    static FileIdentity identity(const std::string& name) {
        const std::optional<core::DataFile::Place> where = core::DataFile::place(name, false);
        struct stat info {};
        if (!where || ::fstatat(where->folder.get(), where->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return std::pair(info.st_dev, info.st_ino);
    }
    // The journals SQLite has open beside the file (a read opens them on a new file).
    void rememberJournals() {
        exec("PRAGMA schema_version", nullptr);
        wal = identity(path + "-wal");
        shm = identity(path + "-shm");
    }
    // Removes the name `name` when it is still the file `before`.
    static void removeIfStill(const std::string& name, const FileIdentity& before) {
        const std::optional<core::DataFile::Place> where = core::DataFile::place(name, false);
        struct stat info {};
        if (before && where &&
            ::fstatat(where->folder.get(), where->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            std::pair(info.st_dev, info.st_ino) == *before)
            ::unlinkat(where->folder.get(), where->name.c_str(), 0);
    }

    // While the store is open, no other process may read or write its file (ProcessHold); the
    // file must be read in WAL already. A try: openLocked() waits.
    bool keepOthersOut(core::Error& error) {
        std::string reason;
        switch (ProcessHold::take(path, 0, &heldFile, &reason)) {
        case ProcessHold::Taken::Held:
            return true;
        case ProcessHold::Taken::InUse:
            busy = true;
            return setError(&error, ErrorCode::InUse, path + " is in use by another program");
        case ProcessHold::Taken::Failed:
            break;
        }
        return setError(&error, ErrorCode::StoreUnavailable, reason);
    }
    // How a wait for other processes to let go of the file ended.
    enum class WaitEnd { LetGo, Over, Cut };
    // The opening failed because another program holds the file: says so, with who it is (after
    // a wait that was cut short, as the file tells it: the run ends).
    bool heldElsewhere(core::Error& error, WaitEnd end) const;

    bool openLocked(core::Error& error);
    // One try at opening the file for the store (`writable`: as its owner may write it), from
    // SQLite's opening to the hold, none of it waiting for a lock: false with the reason, and
    // `busy` set when another connection held the file; *inMigration when the store's tables
    // could not be read or brought up to the model.
    bool tryOpen(bool writable, core::Error& error, bool* inMigration);
    // Waits until no other process holds a lock on the file, looking again every few
    // milliseconds: LetGo, or Over once the deadline has come first, or Cut once the wait is to
    // end (PersistentStore::waitGoesOn()).
    WaitEnd othersLetGo(std::chrono::steady_clock::time_point deadline) const;
    // The opening failed while stores are opened together (OpeningTogether): this one is noted.
    void noteHeldTogether();
    bool migrate(core::Error& error);
    bool prepareStatements(core::Error& error);
};

// ---- opening and migration

namespace {

// Reads the schema of an existing file without writing anything, journals included (a
// connection that fails later may still checkpoint or remove a journal when it closes): a
// damaged file is found before the store opens it for writing.
bool probeReadable(const std::string& path, core::Error& error) {
    sqlite3* probe = nullptr;
    int rc = sqlite3_open_v2(lookingUri(path).c_str(), &probe, lookingFlags(path), nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(probe, "SELECT name FROM sqlite_master", -1, &s, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_finalize(s);
    }
    const int code = probe ? sqlite3_errcode(probe) & 0xff : rc;
    const std::string message = probe ? sqlite3_errmsg(probe) : "out of memory";
    sqlite3_close_v2(probe);
    if (rc == SQLITE_OK || (code != SQLITE_NOTADB && code != SQLITE_CORRUPT)) return true;
    setError(&error, ErrorCode::StoreUnavailable, path + " is not a readable store: " + message);
    error.userInfo[kDamagedStoreKey] = core::Value(true);
    return false;
}

} // namespace

bool PersistentStore::Impl::openLocked(core::Error& error) {
    // The store is written where it is: a link, anything but a regular file or a file with a
    // second name (a hard link to someone else's file) in its place is not opened, nor is one
    // below a folder that is a link.
    if (auto problem = core::DataFile::problem(path, {.writtenInPlace = true}))
        return setError(&error, ErrorCode::StoreUnavailable, "cannot open " + path + ": " + *problem);
    const std::optional<mode_t> mode = core::FileSystem::permissions(path);
    const bool existed = mode.has_value();
    std::string whatItWas;
    const StoreFileState state = existed ? storeFileState(path, &whatItWas) : StoreFileState::Missing;
    if (state == StoreFileState::EmptyWithJournal) {
        // SQLite would drop the journal of an empty file as a remnant (or apply it to a
        // database), and with it whatever of the store sits there alone.
        setError(&error, ErrorCode::StoreUnavailable,
                 path + " is " + whatItWas + " while a journal beside it holds pages of it");
        return damaged(error);
    }
    if (state == StoreFileState::Empty) {
        // A file that holds nothing is no store to begin in: a new one takes its place.
        std::string reason;
        if (!replaceEmptyStoreFile(path, "", &reason))
            return setError(&error, ErrorCode::StoreUnavailable, "cannot replace " + path + ": " + reason);
    } else if (existed && !probeReadable(path, error)) {
        return false;
    }
    // Only a file made here is a store to begin: any other without tables was not ours.
    madeHere = state != StoreFileState::Other;
    if (!existed) {
        PersistentStore::removeJournalsWithoutStore(path);
        // Create the file ourselves so that SQLite (and its -wal and -shm files, which copy
        // the database's mode) never make it readable by others.
        std::string reason;
        int fd = core::DataFile::open(path, O_CREAT | O_EXCL | O_RDWR, 0600, &reason);
        if (fd < 0)
            return setError(&error, ErrorCode::StoreUnavailable, "cannot create " + path + ": " + reason);
        ::close(fd);
    }
    // The journals an earlier run left too; those SQLite makes take the file's mode.
    for (const char* suffix : {"", "-wal", "-shm"})
        tightenPermissions(path + suffix);
    // The owner's write permission decides, also for a process that may write any file.
    const bool writable = !existed || (*mode & S_IWUSR);
    // Other programs that hold the file are waited for in one way, whatever they do with it
    // (read or write it, in WAL or in a rollback journal, a backup): a try gives up as soon as it
    // finds the file held, and lets go of it, and the next one comes once no other process holds
    // a lock on it, until the wait is over. A try that waited with the file open would hold a
    // lock in the way of the other program's commit; where that would deadlock SQLite does not
    // wait at all (a file in a rollback journal that another program writes).
    const bool together = OpeningTogether::active();
    const double wait =
        together || (lastError && storeErrorCode(*lastError) == ErrorCode::InUse) ? 0 : lockWaitSet;
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(wait));
    for (;;) {
        busy = false;
        bool inMigration = false;
        if (tryOpen(writable, error, &inMigration)) break;
        WaitEnd end = WaitEnd::Over;
        if (busy && wait > 0 && (end = othersLetGo(deadline)) == WaitEnd::LetGo) continue;
        if (inMigration && !existed) core::FileSystem::removeItem(path);
        if (!busy) return false;
        if (together) noteHeldTogether();
        return heldElsewhere(error, end);
    }
    sqlite3_busy_timeout(db, kBusySeconds * 1000);
    if (state == StoreFileState::Empty)
        core::logWarning("store", "%@ was %@; it begins as a new store", path, whatItWas);
    return true;
}

bool PersistentStore::Impl::tryOpen(bool writable, core::Error& error, bool* inMigration) {
    readOnly = !writable;
    if (sqlite3_open_v2(core::DataFile::pathForOpeningByName(path).c_str(), &db,
                        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                            noFollowFlag(path),
                        nullptr) != SQLITE_OK) {
        std::string message = db ? sqliteReason(db) : "out of memory";
        close();
        return setError(&error, ErrorCode::StoreUnavailable, "cannot open " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    // A lock held elsewhere fails the try at once (see openLocked).
    sqlite3_busy_timeout(db, 0);
    sqlite3_commit_hook(db, refuseCommitOutsideWrite, this);
    // SQLite opens a file it may not write read-only by itself.
    readOnly = readOnly || sqlite3_db_readonly(db, "main") == 1;

    if (!migrate(error)) {
        close();
        *inMigration = true;
        error.code = static_cast<int64_t>(ErrorCode::StoreUnavailable);
        return false;
    }
    core::Error e;
    // Switching a new file to WAL writes its header (a file in WAL already takes nothing).
    auto switchToWal = [&](core::Error* why) { return exec("PRAGMA journal_mode=WAL", why); };
    const bool walMode = readOnly || write(std::nullopt, &e, switchToWal, false);
    // A read in WAL makes the journals, and keeps the shared lock that the hold needs.
    if (walMode) rememberJournals();
    if (!walMode || !exec("PRAGMA synchronous=FULL", &e) || !prepareStatements(e) ||
        (!readOnly && !keepOthersOut(e))) {
        close();
        error = makeError(ErrorCode::StoreUnavailable, e.message);
        return false;
    }
    return true;
}

void PersistentStore::Impl::noteHeldTogether() {
    if (auto store = owner.lock()) OpeningTogether::noteHeld(store);
}

PersistentStore::Impl::WaitEnd
PersistentStore::Impl::othersLetGo(std::chrono::steady_clock::time_point deadline) const {
    // Between tries: the try closed its connection.
    const ProcessHold::Watch watch(path);
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return WaitEnd::Over;
        if (!PersistentStore::waitGoesOn()) return WaitEnd::Cut;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, ProcessHold::kLookAgain));
        if (!watch.othersHold()) return WaitEnd::LetGo;
    }
}

bool PersistentStore::Impl::heldElsewhere(core::Error& error, WaitEnd end) const {
    std::string told;
    core::Array holders;
    // Stores opened together name their holders for good once their wait is over, all from one
    // reading of the list and one look at every process (OpeningTogether); their first tries,
    // before the wait, name the holder the file tells, and so does a wait that the run ends.
    const ProcessHold::Look look =
        end == WaitEnd::Cut || (OpeningTogether::active() && !ProcessHold::Survey::active())
            ? ProcessHold::Look::File
            : ProcessHold::Look::Whole;
    const std::vector<ProcessHold::Holder> holding = ProcessHold::holdersOf(path, look);
    for (const ProcessHold::Holder& holder : holding) {
        told += (told.empty() ? "" : "; ") + (holder.program.empty() ? "" : holder.program + ", ") +
                "process " + (holder.process > 0 ? std::to_string(holder.process) : std::string("?"));
        holders.push_back(
            core::Dictionary{{kInUseProgramKey, core::Value(holder.program)},
                             {kInUseProcessKey, core::Value(static_cast<long long>(holder.process))}});
    }
    setError(&error, ErrorCode::InUse,
             path + " is in use by " + (holding.size() > 1 ? "other programs" : "another program") +
                 (told.empty() ? "" : " (" + told + ")"));
    error.userInfo[kInUseFileKey] = core::Value(path);
    error.userInfo[kInUseHolderKey] = core::Value(told);
    error.userInfo[kInUseHoldersKey] = core::Value(std::move(holders));
    return false;
}

bool PersistentStore::Impl::migrate(core::Error& error) {
    // Read what the file holds; a damaged or foreign file fails here, before anything is written.
    std::set<std::string> tables;
    {
        Stmt s = prepare("SELECT name FROM sqlite_master WHERE type = 'table'", &error);
        if (!s) {
            setError(&error, ErrorCode::StoreUnavailable,
                     path + " is not a readable store: " + error.message);
            return readFailure(error);
        }
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
            tables.insert(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        if (rc != SQLITE_DONE) {
            dbError(&error, path + " is not a readable store");
            return readFailure(error);
        }
    }
    const bool fresh = tables.empty();
    if ((fresh && !madeHere) || (!fresh && !tables.count("st_meta"))) {
        setError(&error, ErrorCode::StoreUnavailable, path + " holds no store");
        return damaged(error);
    }

    std::map<std::string, std::string> meta;
    std::map<std::pair<std::string, std::string>, std::string> columns; // (entity, column) -> kind
    std::set<std::string> knownEntities;
    if (!fresh) {
        Stmt s = prepare("SELECT st_key, st_value FROM st_meta", &error);
        if (!s) return readFailure(error);
        while (sqlite3_step(s.get()) == SQLITE_ROW)
            meta[reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
        Stmt c = prepare("SELECT st_entity, st_column, st_kind FROM st_schema", &error);
        if (!c) return damaged(error);
        while (sqlite3_step(c.get()) == SQLITE_ROW) {
            std::string entity = reinterpret_cast<const char*>(sqlite3_column_text(c.get(), 0));
            knownEntities.insert(entity);
            columns[{entity, reinterpret_cast<const char*>(sqlite3_column_text(c.get(), 1))}] =
                reinterpret_cast<const char*>(sqlite3_column_text(c.get(), 2));
        }
        if (meta["model"] != model->name()) {
            setError(&error, ErrorCode::StoreUnavailable,
                     path + " belongs to model \"" + meta["model"] + "\", not \"" + model->name() + "\"");
            return damaged(error);
        }
        if (std::atoll(meta["version"].c_str()) > model->version())
            return setError(&error, ErrorCode::StoreUnavailable,
                            path + " was written by a newer model version (" + meta["version"] + ")");
    }

    std::vector<std::string> ddl;
    if (fresh) {
        ddl.push_back("CREATE TABLE st_meta (st_key TEXT PRIMARY KEY, st_value TEXT)");
        ddl.push_back("CREATE TABLE st_schema (st_entity TEXT, st_column TEXT, st_kind TEXT, PRIMARY KEY "
                      "(st_entity, st_column))");
        ddl.push_back("CREATE TABLE st_keys (st_entity TEXT PRIMARY KEY, st_max INTEGER NOT NULL)");
        ddl.push_back("INSERT INTO st_meta VALUES ('model', " +
                      sqlLiteral(core::Value(model->name()), AttributeType::String) + ")");
        ddl.push_back("INSERT INTO st_meta VALUES ('uuid', lower(hex(randomblob(16))))");
        ddl.push_back("INSERT INTO st_meta VALUES ('version', NULL)");
    }
    for (size_t i = 0; i < model->entityCount(); ++i) {
        const auto& e = model->entityAt(i);
        const auto cols = tableColumns(e);
        const std::string entityLiteral = sqlLiteral(core::Value(e.name()), AttributeType::String);
        auto record = [&](const TableColumn& c) {
            ddl.push_back("INSERT INTO st_schema VALUES (" + entityLiteral + ", " +
                          sqlLiteral(core::Value(c.name), AttributeType::String) + ", " +
                          sqlLiteral(core::Value(c.kind), AttributeType::String) + ")");
        };
        if (!knownEntities.count(e.name())) {
            std::string sql = "CREATE TABLE " + quoted(e.name()) + " (st_pk INTEGER PRIMARY KEY";
            for (const auto& c : cols)
                sql += ", " + quoted(c.name) + " " + c.sqlType;
            ddl.push_back(sql + ")");
            for (const auto& c : cols)
                record(c);
            ddl.push_back("INSERT INTO st_keys VALUES (" + entityLiteral + ", 0)");
        } else {
            for (const auto& c : cols) {
                auto it = columns.find({e.name(), c.name});
                if (it == columns.end()) {
                    std::string sql =
                        "ALTER TABLE " + quoted(e.name()) + " ADD COLUMN " + quoted(c.name) + " " + c.sqlType;
                    // Rows already stored take the default of a new attribute.
                    if (c.attribute && !c.attribute->defaultValue.isNull())
                        sql += " DEFAULT " + sqlLiteral(c.attribute->defaultValue, c.attribute->type);
                    ddl.push_back(sql);
                    record(c);
                } else if (it->second != c.kind) {
                    return setError(&error, ErrorCode::StoreUnavailable,
                                    "cannot migrate " + e.name() + "." + c.name + " from " + it->second +
                                        " to " + c.kind);
                }
            }
        }
        for (const auto& c : cols) {
            if (c.relationship && c.kind != "order")
                ddl.push_back("CREATE INDEX IF NOT EXISTS " + quoted("st_index_" + e.name() + "_" + c.name) +
                              " ON " + quoted(e.name()) + " (" + quoted(c.name) + ")");
        }
    }
    const std::string version = std::to_string(model->version());
    const bool changes = fresh || meta["version"] != version ||
                         std::any_of(ddl.begin(), ddl.end(),
                                     [](const std::string& s) { return s.rfind("CREATE INDEX", 0) != 0; });
    if (!changes) {
        // Indexes are created only together with their columns; nothing to write.
    } else {
        ddl.push_back("UPDATE st_meta SET st_value = '" + version + "' WHERE st_key = 'version'");
        const bool migrated = write(std::nullopt, &error, [&](core::Error* e) {
            return std::all_of(ddl.begin(), ddl.end(), [&](const std::string& sql) { return exec(sql, e); });
        });
        if (!migrated) return false;
    }

    // Identity and the next free row numbers.
    {
        Stmt s = prepare("SELECT st_value FROM st_meta WHERE st_key = 'uuid'", &error);
        if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return dbError(&error, "read store identity");
        std::string hex = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        if (hex.size() != 32) {
            setError(&error, ErrorCode::StoreUnavailable, "damaged store identity");
            return damaged(error);
        }
        uuid = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-4" + hex.substr(13, 3) + "-" +
               "89ab"[hex[16] % 4] + hex.substr(17, 3) + "-" + hex.substr(20, 12);
    }
    keys.assign(model->entityCount(), KeyRange{});
    return true;
}

bool PersistentStore::Impl::prepareStatements(core::Error& error) {
    statements.clear();
    statements.resize(model->entityCount());
    for (size_t i = 0; i < model->entityCount(); ++i) {
        const auto& e = model->entityAt(i);
        auto& st = statements[i];
        const auto cols = tableColumns(e);
        const std::string table = quoted(e.name());
        std::string names = "st_pk", marks = "?", sets;
        for (const auto& c : cols) {
            names += ", " + quoted(c.name);
            marks += ", ?";
            if (c.kind != "order") sets += (sets.empty() ? "" : ", ") + quoted(c.name) + " = ?";
        }
        st.insert = prepare("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", &error);
        st.update =
            sets.empty() ? nullptr : prepare("UPDATE " + table + " SET " + sets + " WHERE st_pk = ?", &error);
        st.select =
            prepare("SELECT " + selectList(e, "t0") + " FROM " + table + " t0 WHERE t0.st_pk = ?", &error);
        st.remove = prepare("DELETE FROM " + table + " WHERE st_pk = ?", &error);
        if (!st.insert || (!sets.empty() && !st.update) || !st.select || !st.remove) return false;
        st.members.resize(e.relationships().size());
        st.memberRows.resize(e.relationships().size());
        st.order.resize(e.relationships().size());
        for (const auto& r : e.relationships()) {
            if (r.toMany) {
                const auto& inv = *r.inverse;
                std::string order = r.ordered ? "t0." + quoted(orderColumn(inv)) + ", t0.st_pk" : "t0.st_pk";
                const std::string where = " FROM " + quoted(r.destination->name()) + " t0 WHERE t0." +
                                          quoted(inv.name) + " = ? ORDER BY " + order;
                st.members[r.index] = prepare("SELECT t0.st_pk" + where, &error);
                st.memberRows[r.index] =
                    prepare("SELECT " + selectList(*r.destination, "t0") + where, &error);
                if (!st.members[r.index] || !st.memberRows[r.index]) return false;
            } else if (hasOrderColumn(r)) {
                st.order[r.index] = prepare(
                    "UPDATE " + table + " SET " + quoted(orderColumn(r)) + " = ? WHERE st_pk = ?", &error);
                if (!st.order[r.index]) return false;
            }
        }
    }
    return true;
}

// ---- public

namespace {

// Every store of the process, for closeAll().
struct StoreList {
    std::mutex mutex;
    std::vector<std::weak_ptr<PersistentStore>> stores;
};

StoreList& storeList() {
    static auto* list = new StoreList(); // outlives every store, whatever order statics end in
    return *list;
}

} // namespace

PersistentStore::PersistentStore(std::string path, std::shared_ptr<const Model> model)
    : _impl(std::make_unique<Impl>()) {
    _impl->path = std::move(path);
    _impl->model = std::move(model);
}

PersistentStore::~PersistentStore() = default;

std::shared_ptr<PersistentStore> PersistentStore::create(std::string path,
                                                         std::shared_ptr<const Model> model) {
    if (!model) return nullptr;
    std::shared_ptr<PersistentStore> store(new PersistentStore(std::move(path), std::move(model)));
    store->_impl->owner = store;
    StoreList& list = storeList();
    std::lock_guard lock(list.mutex);
    std::erase_if(list.stores, [](const std::weak_ptr<PersistentStore>& s) { return s.expired(); });
    list.stores.push_back(store);
    return store;
}

void PersistentStore::close() {
    std::lock_guard lock(_impl->mutex);
    _impl->close();
}

void PersistentStore::closeAll() {
    std::vector<std::shared_ptr<PersistentStore>> open;
    {
        StoreList& list = storeList();
        std::lock_guard lock(list.mutex);
        for (const auto& weak : list.stores)
            if (auto store = weak.lock()) open.push_back(std::move(store));
    }
    for (const auto& store : open)
        store->close();
}

std::vector<std::string> PersistentStore::removeJournalsWithoutStore(const std::string& path) {
    std::vector<std::string> removed;
    if (path.empty() || core::FileSystem::exists(path)) return removed;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string journal = path + suffix;
        // Only a journal file: anything else in its place is not ours to remove.
        if (core::FileSystem::exists(journal) && !core::DataFile::problem(journal) &&
            core::FileSystem::removeItem(journal))
            removed.push_back(journal);
    }
    if (!removed.empty()) {
        std::string names;
        for (const std::string& journal : removed)
            names += (names.empty() ? "" : ", ") + journal.substr(journal.find_last_of('/') + 1);
        core::logWarning("store", "%@ is not there; the journals it left are removed: %@", path, names);
    }
    return removed;
}

bool PersistentStore::open(core::Error* error) {
    std::lock_guard lock(_impl->mutex);
    return _impl->ensureOpen(error);
}

bool PersistentStore::isOpen() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->db != nullptr;
}

bool PersistentStore::isReadOnly() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->db != nullptr && _impl->readOnly;
}

void PersistentStore::setLockWait(double seconds) {
    std::lock_guard lock(_impl->mutex);
    _impl->lockWaitSet = seconds;
}

namespace {

struct WaitHook {
    std::mutex mutex;
    std::function<bool()> goOn;
};

WaitHook& waitHook() {
    static auto* instance = new WaitHook(); // outlives every store, whatever order statics end in
    return *instance;
}

} // namespace

void PersistentStore::setWaitGoesOn(std::function<bool()> goOn) {
    WaitHook& hook = waitHook();
    std::lock_guard lock(hook.mutex);
    std::swap(hook.goOn, goOn); // the old one is released outside the lock
}

bool PersistentStore::waitGoesOn() {
    std::function<bool()> goOn;
    {
        WaitHook& hook = waitHook();
        std::lock_guard lock(hook.mutex);
        goOn = hook.goOn;
    }
    return !goOn || goOn();
}

void PersistentStore::setFaultHook(FaultHook hook) {
    std::lock_guard lock(_impl->mutex);
    _impl->faultHook = std::move(hook);
}

std::optional<core::Error> PersistentStore::lastError() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->lastError;
}

std::optional<core::Error> PersistentStore::lastWriteError() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->lastWriteError;
}

namespace {

// Keeps the outcome of a write for lastWriteError(), and hands the reason on to the caller.
class WriteOutcome {
public:
    WriteOutcome(PersistentStore::Impl& impl, core::Error* error)
        : _impl(impl)
        , _callerError(error) {}
    core::Error* error() { return &_error; }
    template <class T> T done(T result) {
        if (result) {
            _impl.lastWriteError.reset();
            return result;
        }
        if (_error.message.empty()) _error = makeError(ErrorCode::Database, "the write failed");
        _impl.lastWriteError = _error;
        if (_callerError) *_callerError = _error;
        return result;
    }

private:
    PersistentStore::Impl& _impl;
    core::Error* _callerError;
    core::Error _error;
};

} // namespace

const std::string& PersistentStore::path() const {
    return _impl->path;
}
const Model& PersistentStore::model() const {
    return *_impl->model;
}
const std::shared_ptr<const Model>& PersistentStore::sharedModel() const {
    return _impl->model;
}

std::string PersistentStore::uuid() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->uuid;
}

// ---- rows

namespace {

// Takes the next block of row numbers of an entity and hands out its first.
std::optional<int64_t> reserveKeyBlock(PersistentStore::Impl& d, PersistentStore::Impl::KeyRange& range,
                                       const EntityDescription& entity, core::Error* error) {
    using Impl = PersistentStore::Impl;
    // Row numbers are handed out in blocks that are written down at once, so that a number
    // given to an object before its first save is never given again, even after a crash. The
    // write needs no disk sync of its own: a WAL commit survives the process once COMMIT
    // returns, and the sync of the next save (or checkpoint) carries it to the disk.
    struct RelaxedSync {
        Impl& d;
        explicit RelaxedSync(Impl& impl)
            : d(impl) {
            d.exec("PRAGMA synchronous=NORMAL", nullptr);
        }
        ~RelaxedSync() { d.exec("PRAGMA synchronous=FULL", nullptr); }
    } relaxed(d);
    const int64_t block = range.block;
    range.block = std::min<int64_t>(range.block * 4, 65536);
    Stmt bump =
        d.prepare("UPDATE st_keys SET st_max = st_max + ? WHERE st_entity = ? RETURNING st_max", error);
    if (!bump) return std::nullopt;
    int64_t max = 0;
    const bool reserved = d.write(PersistentStore::Write::ReserveKeys, error, [&](core::Error* why) {
        sqlite3_bind_int64(bump.get(), 1, block);
        sqlite3_bind_text(bump.get(), 2, entity.name().c_str(), -1, SQLITE_STATIC);
        const bool stepped = sqlite3_step(bump.get()) == SQLITE_ROW &&
                             (max = sqlite3_column_int64(bump.get(), 0)) <= kMaxPrimaryKey;
        if (!stepped) d.dbError(why, "reserve row numbers");
        bump.reset();
        return stepped;
    });
    if (!reserved) return std::nullopt;
    range.next = max - block + 1;
    range.end = max + 1;
    return range.next++;
}

} // namespace

std::optional<int64_t> PersistentStore::reservePrimaryKey(const EntityDescription& entity,
                                                          core::Error* callerError) {
    std::lock_guard lock(_impl->mutex);
    auto& d = *_impl;
    if (!d.ensureOpen(callerError)) return std::nullopt;
    auto& range = d.keys[entity.index()];
    if (range.next < range.end) return range.next++;
    WriteOutcome outcome(d, callerError);
    return outcome.done(reserveKeyBlock(d, range, entity, outcome.error()));
}

bool PersistentStore::loadRow(const EntityDescription& entity, int64_t pk, RowData& row, bool& found,
                              core::Error* error) {
    std::lock_guard lock(_impl->mutex);
    if (!_impl->ensureOpen(error)) return false;
    Use use(_impl->statements[entity.index()].select);
    sqlite3_bind_int64(use.s, 1, pk);
    int rc = sqlite3_step(use.s);
    found = rc == SQLITE_ROW;
    if (found) readRow(use.s, 1, entity, row);
    return rc == SQLITE_ROW || rc == SQLITE_DONE || _impl->dbError(error, "load " + entity.name());
}

bool PersistentStore::loadMembers(const RelationshipDescription& toMany, int64_t ownerPk,
                                  std::vector<int64_t>& pks, std::vector<RowData>* rows, core::Error* error) {
    std::lock_guard lock(_impl->mutex);
    if (!_impl->ensureOpen(error)) return false;
    const auto& statements = _impl->statements[toMany.entity->index()];
    Use use(rows ? statements.memberRows[toMany.index] : statements.members[toMany.index]);
    sqlite3_bind_int64(use.s, 1, ownerPk);
    pks.clear();
    if (rows) rows->clear();
    int rc;
    while ((rc = sqlite3_step(use.s)) == SQLITE_ROW) {
        pks.push_back(sqlite3_column_int64(use.s, 0));
        if (rows) readRow(use.s, 1, *toMany.destination, rows->emplace_back());
    }
    return rc == SQLITE_DONE || _impl->dbError(error, "load " + toMany.entity->name() + "." + toMany.name);
}

bool PersistentStore::loadMembersOf(const RelationshipDescription& toMany, const std::vector<int64_t>& owners,
                                    std::vector<std::pair<int64_t, FetchedRow>>& members,
                                    core::Error* error) {
    std::lock_guard lock(_impl->mutex);
    auto& d = *_impl;
    if (!d.ensureOpen(error)) return false;
    const auto& inverse = *toMany.inverse;
    const std::string link = "t0." + quoted(inverse.name);
    // No ORDER BY: sorting all members in SQL costs more than ordering each owner's few here.
    const std::string sql =
        "SELECT " + link + ", " + (toMany.ordered ? "t0." + quoted(orderColumn(inverse)) : std::string("0")) +
        ", " + selectList(*toMany.destination, "t0") + " FROM " + quoted(toMany.destination->name()) +
        " t0 WHERE " + link + " IN (SELECT value FROM json_each(?))";
    std::string list = "[";
    for (size_t i = 0; i < owners.size(); ++i) {
        if (i) list += ",";
        list += std::to_string(owners[i]);
    }
    list += "]";
    sqlite3_stmt* s = d.query(sql, error);
    if (!s) return false;
    sqlite3_bind_text(s, 1, list.data(), static_cast<int>(list.size()), SQLITE_STATIC);
    struct Found {
        int64_t owner;
        bool hasOrder;
        int64_t order;
        FetchedRow member;
    };
    std::vector<Found> found;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        auto& f = found.emplace_back();
        f.owner = sqlite3_column_int64(s, 0);
        f.hasOrder = sqlite3_column_type(s, 1) != SQLITE_NULL; // empty orders first, as in SQL
        f.order = sqlite3_column_int64(s, 1);
        f.member.pk = sqlite3_column_int64(s, 2);
        readRow(s, 3, *toMany.destination, f.member.row);
    }
    bool ok = rc == SQLITE_DONE || d.dbError(error, "load " + toMany.entity->name() + "." + toMany.name);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (!ok) return false;
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.owner != b.owner) return a.owner < b.owner;
        if (a.hasOrder != b.hasOrder) return !a.hasOrder;
        if (a.order != b.order) return a.order < b.order;
        return a.member.pk < b.member.pk;
    });
    members.reserve(members.size() + found.size());
    for (auto& f : found)
        members.emplace_back(f.owner, std::move(f.member));
    return true;
}

namespace {

// Runs a compiled query's statement with its parameters bound.
sqlite3_stmt* bindQuery(PersistentStore::Impl& d, const SqlQuery& q, core::Error* error) {
    sqlite3_stmt* s = d.query(q.sql, error);
    if (!s) return nullptr;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    for (size_t i = 0; i < q.params.size(); ++i)
        bindParam(s, static_cast<int>(i + 1), q.params[i]);
    return s;
}

} // namespace

bool PersistentStore::fetchRows(const FetchPlan& plan, std::vector<FetchedRow>& rows, core::Error* error) {
    std::lock_guard lock(_impl->mutex);
    auto& d = *_impl;
    if (!d.ensureOpen(error)) return false;
    SqlQuery q = compileQuery(plan, plan.withValues ? QueryKind::Rows : QueryKind::Keys, nullptr);
    sqlite3_stmt* s = bindQuery(d, q, error);
    if (!s) return false;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        FetchedRow r;
        r.pk = sqlite3_column_int64(s, 0);
        if (plan.withValues) readRow(s, 1, *plan.entity, r.row);
        rows.push_back(std::move(r));
    }
    bool ok = rc == SQLITE_DONE || d.dbError(error, "fetch " + plan.entity->name());
    sqlite3_reset(s);
    return ok;
}

std::optional<int64_t> PersistentStore::countRows(const FetchPlan& plan, core::Error* error) {
    std::lock_guard lock(_impl->mutex);
    auto& d = *_impl;
    if (!d.ensureOpen(error)) return std::nullopt;
    sqlite3_stmt* s = bindQuery(d, compileQuery(plan, QueryKind::Count, nullptr), error);
    if (!s) return std::nullopt;
    std::optional<int64_t> n;
    if (sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    else
        d.dbError(error, "count " + plan.entity->name());
    sqlite3_reset(s);
    return n;
}

bool PersistentStore::aggregateRows(const FetchPlan& plan, Aggregate function,
                                    const AttributeDescription& attribute, core::Value& result,
                                    core::Error* error) {
    std::lock_guard lock(_impl->mutex);
    auto& d = *_impl;
    if (!d.ensureOpen(error)) return false;
    AggregateColumn spec{function, &attribute};
    sqlite3_stmt* s = bindQuery(d, compileQuery(plan, QueryKind::Aggregate, &spec), error);
    if (!s) return false;
    bool ok = sqlite3_step(s) == SQLITE_ROW;
    if (ok)
        result = columnValue(s, 0, attribute.type);
    else
        d.dbError(error, "aggregate " + plan.entity->name());
    sqlite3_reset(s);
    return ok;
}

namespace {

// All the changes in one transaction; on failure nothing is written.
bool commitChanges(PersistentStore::Impl& d, const ChangeSet& changes, core::Error* error) {
    if (!d.ensureOpen(error)) return false;

    auto bindRow = [](sqlite3_stmt* s, int& i, const EntityDescription& e, const RowData& row) {
        for (const auto& a : e.attributes())
            bindValue(s, i++, row.attributes[a.index], a.type);
        for (const auto& r : e.relationships()) {
            if (r.toMany) continue;
            if (row.refs[r.index])
                sqlite3_bind_int64(s, i, row.refs[r.index]);
            else
                sqlite3_bind_null(s, i);
            ++i;
        }
    };
    auto run = [&](core::Error* error) -> bool {
        for (const auto& w : changes.inserts) {
            Use use(d.statements[w.entity->index()].insert);
            int i = 1;
            sqlite3_bind_int64(use.s, i++, w.pk);
            bindRow(use.s, i, *w.entity, *w.row);
            size_t order = w.firstOrder;
            for (const auto& r : w.entity->relationships()) {
                if (!hasOrderColumn(r)) continue;
                const int64_t position = changes.orderValues[order++];
                if (position >= 0)
                    sqlite3_bind_int64(use.s, i, position);
                else
                    sqlite3_bind_null(use.s, i);
                ++i;
            }
            if (sqlite3_step(use.s) != SQLITE_DONE)
                return d.dbError(error, "insert into " + w.entity->name());
        }
        for (const auto& w : changes.updates) {
            const auto& stmt = d.statements[w.entity->index()].update;
            if (!stmt) continue;
            Use use(stmt);
            int i = 1;
            bindRow(use.s, i, *w.entity, *w.row);
            sqlite3_bind_int64(use.s, i, w.pk);
            if (sqlite3_step(use.s) != SQLITE_DONE) return d.dbError(error, "update " + w.entity->name());
        }
        for (const auto& o : changes.orders) {
            Use use(d.statements[o.toOne->entity->index()].order[o.toOne->index]);
            sqlite3_bind_int64(use.s, 1, o.order);
            sqlite3_bind_int64(use.s, 2, o.pk);
            if (sqlite3_step(use.s) != SQLITE_DONE)
                return d.dbError(error, "order " + o.toOne->entity->name());
        }
        for (const auto& [entity, pk] : changes.deletes) {
            Use use(d.statements[entity->index()].remove);
            sqlite3_bind_int64(use.s, 1, pk);
            if (sqlite3_step(use.s) != SQLITE_DONE) return d.dbError(error, "delete from " + entity->name());
        }
        return true;
    };
    return d.write(PersistentStore::Write::Commit, error, run);
}

} // namespace

bool PersistentStore::commit(const ChangeSet& changes, core::Error* callerError) {
    std::lock_guard lock(_impl->mutex);
    WriteOutcome outcome(*_impl, callerError);
    return outcome.done(commitChanges(*_impl, changes, outcome.error()));
}

} // namespace store
