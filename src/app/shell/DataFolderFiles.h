#pragma once
#include "core/DataFile.h"

#include <optional>
#include <string>
#include <vector>

// The folders and files of fixed name that the application keeps in its data folder and writes
// again and again. Each folder must be a folder of its own (not a symbolic link to one
// elsewhere), or not there yet; each file a regular file within its size limit, or not there
// yet, and one written where it is (the analytics records, the secrets, the stores) with no
// second name (a hard link). Anything else was not made by the application; the run stops and
// names it (the lock file is looked at when the lock is taken, the folders that every run makes
// when the data folder is checked).
struct DataFolderFiles {
    // Where the scheduled reminders are kept.
    static std::string localNotificationsPath();

    struct File {
        std::string path;
        core::DataFile::Expectation expected;
    };
    static std::vector<File> files();
    // Folders made when first needed, below those every run makes.
    static std::vector<std::string> folders();

    struct Problem {
        // The file or folder, and why it cannot be used.
        std::string path;
        std::string reason;
        bool isFolder = false;
    };
    // The first of them that cannot be used, with the reason; none when all can.
    static std::optional<Problem> check();
};
