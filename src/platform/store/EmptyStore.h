#pragma once
#include <string>
#include <string_view>

namespace store {

// What stands at a store's path, looked at in its folder without following a link, and without
// writing, locking or changing anything. A file there that holds nothing, not even another
// program's table, is no store at all: a program that opens a database by its name (a shell
// asked about a store that is not there) leaves a file of 0 bytes behind, `printf x` one of 1
// byte (which SQLite reads as 0 bytes), `sqlite3 FILE VACUUM` or a PRAGMA that writes a database
// with its header and no table. Such a file is taken as no store and replaced by a new one;
// a store is never begun inside it, where what the other program set (page size, encoding,
// its own identity) would stay, and the other program could go on writing into it.
enum class StoreFileState {
    Missing,          // nothing is there
    Empty,            // a regular file with no other name that holds nothing (above), with no
                      // journal beside it that holds anything
    EmptyWithJournal, // such a file whose "-wal" holds bytes (or, for a database without tables,
                      // whose "-journal" does): what it held may sit there alone, and SQLite
                      // would drop it or take it up
    Other,            // anything else: a store, another file, a link, a folder (opening tells)
};
// With `held`, for Empty and EmptyWithJournal, what the file is ("an empty file", "a file of 1
// byte", "a database without tables"), for the line that says it was replaced.
StoreFileState storeFileState(const std::string& path, std::string* held = nullptr);
// Whether what stands at `path` holds no store: nothing, or a file that holds nothing.
bool holdsNoStore(const std::string& path);

// Puts `bytes`, a whole store or nothing, in the place of the file at `path` that holds nothing:
// written to a new file beside it and renamed over it, with that file's mode (owner-only). The
// journals it left ("-wal" of 0 bytes, "-shm", "-journal") go first: they would be taken for
// the new file's own. Done only while the file at `path` is still that same file holding
// nothing, unchanged, looked at again just before the rename; false otherwise, with the reason,
// and the file there is left as it was.
bool replaceEmptyStoreFile(const std::string& path, std::string_view bytes, std::string* reason = nullptr);

} // namespace store
