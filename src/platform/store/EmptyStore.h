#pragma once
#include <string>
#include <string_view>

namespace store {

// What stands at a store's path, looked at in its folder without following a link. A program
// that opens a database by its name (a shell asked about a store that is not there) leaves a
// file of 0 bytes behind: it holds no database, and is taken as no store at all.
enum class StoreFileState {
    Missing,          // nothing is there
    Empty,            // a regular file of 0 bytes with no other name, and no "-wal" beside it
                      // that holds anything
    EmptyWithJournal, // a file of 0 bytes whose "-wal" holds bytes: what the store held may sit
                      // there alone (SQLite would drop such a journal as a remnant)
    Other,            // anything else: a store, another file, a link, a folder (opening tells)
};
StoreFileState storeFileState(const std::string& path);
// Whether what stands at `path` holds no store: nothing, or an empty file.
bool holdsNoStore(const std::string& path);

// Puts `bytes`, a whole store, in the place of the empty file at `path`: written to a new file
// beside it and renamed over it, with the empty file's mode (owner-only). The journals the empty
// file left ("-wal" of 0 bytes, "-shm", "-journal") go first: they would be taken for the new
// file's own. Done only while the file at `path` is still that same empty file, looked at again
// just before the rename; false otherwise, with the reason, and the file there is left as it was.
bool replaceEmptyStoreFile(const std::string& path, std::string_view bytes, std::string* reason = nullptr);

} // namespace store
