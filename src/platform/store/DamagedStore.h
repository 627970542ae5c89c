#pragma once
#include "core/Date.h"
#include "core/Error.h"

#include <optional>
#include <string>

namespace store {

// Moves a store file that cannot be read out of the way, untouched, together with its journal
// files ("-wal", "-shm", "-journal"), so that a new store can take its place and the old one can
// still be looked at: "rizare.sqlite" becomes "rizare.damaged-2026-01-03.sqlite" in the same folder
// ("...-2026-01-03-2.sqlite" and so on when that name is taken). The day is the local date of
// `when`. Answers the kept file's path, or none (the reason in *error) when the file could not
// be moved; then nothing was moved.
std::optional<std::string> setAsideDamagedStore(const std::string& path, core::Date when,
                                                core::Error* error = nullptr);

} // namespace store
