#pragma once
#include <string>

namespace store {

enum class ErrorCode {
    StoreUnavailable, // the file could not be opened or migrated
    Validation,       // a save found an empty required value
    InvalidRequest,   // unknown entity or key, or a value of the wrong type
    Refused,          // a delete rule forbids the delete
    Database,         // SQLite reported an error
};

struct Error {
    ErrorCode code = ErrorCode::Database;
    std::string message;
};

} // namespace store
