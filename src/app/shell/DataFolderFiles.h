#pragma once
#include "core/Folders.h"

#include <optional>
#include <string>
#include <vector>

// The files of fixed name that the application keeps in its data folder and writes again and
// again: each must be a regular file, or not there yet. A symbolic link, a folder or a FIFO in
// the place of one was not made by the application; the run stops and names it (the lock
// file is looked at when the lock is taken).
struct DataFolderFiles {
    // Where the scheduled reminders are kept.
    static std::string localNotificationsPath();
    static std::vector<std::string> paths();
    // The first of them that cannot be used, with the reason; none when all can.
    static std::optional<core::Folders::Problem> check();
};
