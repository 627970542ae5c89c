#pragma once
#include <string>

namespace store::detail {

// How SQLite is handed a store's file when it only looks at it: a read-only "file:" URI with
// "immutable=1", so that nothing is written, locked or taken from a journal, and below the data
// root no link on the way is followed. The flags go with it to sqlite3_open_v2.
std::string lookingUri(const std::string& path);
int lookingFlags(const std::string& path);
// The flag that keeps SQLite from following a link below the data root (0 elsewhere).
int noFollowFlag(const std::string& path);

} // namespace store::detail
