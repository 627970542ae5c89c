#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace core {

// The application's folders, all under one data root: the `--data-dir` option, else the
// RIZARE_DATA_DIR environment variable, else "<XDG data folder>/rizare". Each folder is
// created when first asked for.
class Folders {
public:
    static std::string dataRoot();
    // Replaces the root (the command-line option, tests). An empty path goes back to the
    // environment or the default.
    static void setDataRoot(std::string path);
    // Reads "--data-dir PATH" or "--data-dir=PATH" from the command line, when given.
    static void configureFromArguments(int argc, const char* const* argv);
    // Changes whenever the root does, so that holders of derived paths can notice.
    static uint64_t generation();

    static std::string documentsDirectory();
    static std::string applicationSupportDirectory();
    static std::string cachesDirectory();
    static std::string temporaryDirectory();
    // Where user defaults keep their files.
    static std::string preferencesDirectory();

    // Why the data root cannot hold the application's data: the folder that failed and the
    // system's reason ("Not a directory", "Permission denied", "No space left on device").
    struct Problem {
        std::string folder;
        std::string reason;
    };
    // Creates the root and each of the folders above and writes, syncs and removes a small
    // file in each, so that a root under a regular file, a read-only one or a full disk is
    // found before anything is stored there. A folder below the root that is a symbolic link
    // (Library pointing at a folder of the user's) is refused, never followed. None when the
    // root is usable.
    static std::optional<Problem> checkDataRoot();
};

} // namespace core
