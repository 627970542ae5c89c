#pragma once
#include "core/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace store {

// The store reports failures as core::Error of this domain, with one of these codes.
inline constexpr char kStoreErrorDomain[] = "store";

enum class ErrorCode : int64_t {
    StoreUnavailable = 1, // the file could not be opened or migrated
    Validation = 2,       // a save found an empty required value
    InvalidRequest = 3,   // unknown entity or key, or a value of the wrong type
    Refused = 4,          // a delete rule forbids the delete
    Database = 5,         // SQLite reported an error
    ReadOnly = 6,         // the store file may be read but not written
    Moved = 7,            // the file at the store's path is no longer the one it has open
    InUse = 8,            // another program holds the file, so the store cannot have it to itself
};

inline core::Error makeError(ErrorCode code, std::string message) {
    core::Error error;
    error.domain = kStoreErrorDomain;
    error.code = static_cast<int64_t>(code);
    error.message = std::move(message);
    return error;
}

// Fills *error when the caller asked for it; false, for `return setError(...)` in a failing call.
inline bool setError(core::Error* error, ErrorCode code, std::string message) {
    if (error) *error = makeError(code, std::move(message));
    return false;
}

// In the userInfo of a StoreUnavailable error (true): the file is not a readable store, its
// bytes are damaged or it is some other file (another program's database, a store of another
// model, an empty file whose journal holds its pages), as opposed to a folder that cannot be
// written or a store of a newer model version.
inline constexpr char kDamagedStoreKey[] = "damaged";

inline bool isDamagedStoreError(const core::Error& error) {
    auto it = error.userInfo.find(kDamagedStoreKey);
    return error.domain == kStoreErrorDomain && it != error.userInfo.end() && it->second.boolOr(false);
}

// In the userInfo of an InUse error: the file (text), the programs that hold it as the system
// tells them ("sqlite3, process 4242", several joined by "; "; empty when none can be told), and
// the same as a list (kInUseHoldersKey: an array of dictionaries, each with the program's name,
// empty when unknown, and its process number, 0 when unknown). heldFileOf() reads them.
inline constexpr char kInUseFileKey[] = "file";
inline constexpr char kInUseHolderKey[] = "holder";
inline constexpr char kInUseHoldersKey[] = "holders";
inline constexpr char kInUseProgramKey[] = "program";
inline constexpr char kInUseProcessKey[] = "process";

// The store's code of an error; none for errors of other domains.
inline std::optional<ErrorCode> storeErrorCode(const core::Error& error) {
    if (error.domain != kStoreErrorDomain) return std::nullopt;
    return static_cast<ErrorCode>(error.code);
}

// A store's file that other programs hold, as an InUse error tells it.
struct HeldFile {
    struct Holder {
        std::string program; // empty when unknown
        int64_t process = 0; // 0 when unknown
    };
    std::string file;
    std::vector<Holder> holders; // empty when none can be told
};

// The file and its holders that an InUse error names; none for any other error.
inline std::optional<HeldFile> heldFileOf(const core::Error& error) {
    if (storeErrorCode(error) != ErrorCode::InUse) return std::nullopt;
    HeldFile held;
    if (auto file = error.userInfo.find(kInUseFileKey); file != error.userInfo.end())
        held.file = file->second.stringOr("");
    auto holders = error.userInfo.find(kInUseHoldersKey);
    if (const core::Array* list = holders == error.userInfo.end() ? nullptr : holders->second.asArray()) {
        for (const core::Value& entry : *list)
            held.holders.push_back({entry[kInUseProgramKey].stringOr(""), entry[kInUseProcessKey].intOr(0)});
    }
    return held;
}

} // namespace store
