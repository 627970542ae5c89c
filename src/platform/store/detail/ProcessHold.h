#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace store::detail {

// Keeps every other process out of a store's file for as long as this one has it open: another
// program can then neither write it (it would take the lock a save needs, and the save would
// fail) nor read it (a reader keeps the journal's pages from reaching the file, which then does
// not hold every save by itself); SQLite tells it "database is locked". The connections of this
// process go on sharing the file as SQLite lets them.
//
// The hold is a lock in SQLite's own locking of a database file, which every version of SQLite
// keeps to: its shared range, which a reader locks for reading, taken for writing. It can be had
// only once no other process reads the file, which is waited for up to a time (meanwhile no
// other process begins to read). It is held by a descriptor of the hold's own, kept open until
// the last store of the process on the file has closed its connection: closing a descriptor of
// a file drops every lock the process holds on it.
class ProcessHold {
public:
    using FileKey = std::pair<dev_t, ino_t>;

    enum class Taken {
        Held,   // no other process can read or write the file now
        InUse,  // another process still reads or writes the file after the wait
        Failed, // the file cannot be opened for the hold (*reason says why)
    };
    // Takes the hold on the file at `path`, which this process's SQLite connection has open and
    // reads (in WAL, it keeps its shared lock while open), waiting up to `seconds`. Unless it
    // failed, the hold is counted for the file in *key, whether or not it could be had: release
    // it once the connection is closed.
    static Taken take(const std::string& path, double seconds, std::optional<FileKey>* key,
                      std::string* reason = nullptr);
    // One store of the process no longer has the file open; the last one lets it go.
    static void release(const FileKey& key);

    // The other processes that hold a lock on the file, each with its program's name (empty when
    // it cannot be read) and number (0 when nothing tells it, for a process the system shows no
    // number of). Empty when none does, or when nothing can be read.
    //
    // Look::File asks the file itself (as a Watch does) and names the one process whose lock is
    // the first in the way: it reads no list, which holds up every process's file locks while it
    // is read (see kListAgain). Look::Whole names each process of the system's list of locks once,
    // in its order, then those found holding a lock through a descriptor of theirs that the list
    // missed (a descriptor opened and closed on the file to ask would drop this process's own
    // locks).
    //
    // The list may miss a holder while other programs take and drop locks (see the .cpp); looking
    // at every process as well finds every holder this process may look into (its user's, in its
    // namespace) that holds its lock all along. While a Survey of the file lasts, the survey's
    // reading of the list and its look at every process serve.
    struct Holder {
        std::string program;
        pid_t process = 0;
    };
    enum class Look { File, Whole };
    static std::vector<Holder> holdersOf(const std::string& path, Look look = Look::Whole);
    // A wait's look at a file for the locks of other processes, for as long as it lives: cheap
    // enough to ask every few milliseconds. It asks the file itself, through the descriptor of
    // the process's holds on it (opened for the look if there is none yet, and closed with the
    // last of them: closing a descriptor of a file drops every lock the process holds on it).
    // Where the file cannot be opened so, it reads the system's list, as read less than
    // kListAgain ago by any look of this process; a holder may then be missed, which only brings
    // a waiter's next try early.
    class Watch {
    public:
        explicit Watch(const std::string& path);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        // Whether another process holds a lock on the file now.
        bool othersHold() const { return aHolder().has_value(); }
        // Another process that holds a lock on the file now, by its number (0 where none is
        // shown), if one does: the first the file or the list tells.
        std::optional<pid_t> aHolder() const;

    private:
        std::string _path;
        std::optional<FileKey> _key;
        int _descriptor = -1;
    };
    // One reading of the system's list and one look at every process for the holders of all
    // these files, for as long as it lives (on any thread): stores named together cost one of
    // each, not one a store.
    class Survey {
    public:
        explicit Survey(const std::vector<std::string>& paths);
        ~Survey();
        Survey(const Survey&) = delete;
        Survey& operator=(const Survey&) = delete;
        static bool active();
    };
    // How often a wait for other processes looks whether they have let go.
    static constexpr std::chrono::milliseconds kLookAgain{10};
    // How often a Watch without a descriptor reads the system's list anew. While the list is
    // read, the kernel keeps every process on the system from taking or dropping a lock on any
    // file: waiters that each read it every few milliseconds, many at once on a busy machine,
    // held up SQLite's locking in every process (theirs too) for seconds. A holder that lets go
    // is seen this much later at most.
    static constexpr std::chrono::milliseconds kListAgain{250};
};

} // namespace store::detail
