/*
 * Builds the URI and the open flags with which SQLite reads a store's file without changing it;
 * the two belong together, since SQLITE_OPEN_URI is what makes SQLite interpret the "file:" form
 * and its query.
 */
#include "store/detail/SqliteFile.h"

#include "core/DataFile.h"

#include <sqlite3.h>

namespace store::detail {

namespace {

// "file:" URI of a path: the characters a URI gives a meaning to are escaped.
std::string fileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (char c : path) {
        // Unsigned, since a signed char from 0x80 up would count as below 0x21. A space becomes
        // %20; slashes stay.
        auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || byte < 0x21 || byte == 0x7f) {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xf];
        } else {
            uri += c;
        }
    }
    return uri;
}

} // namespace

int noFollowFlag(const std::string& path) {
    return core::DataFile::isBelowDataRoot(path) ? SQLITE_OPEN_NOFOLLOW : 0;
}

std::string lookingUri(const std::string& path) {
    return fileUri(core::DataFile::pathForOpeningByName(path)) + "?immutable=1";
}

int lookingFlags(const std::string& path) {
    return SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | noFollowFlag(path);
}

} // namespace store::detail
