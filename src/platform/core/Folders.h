#pragma once
#include <cstdint>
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
};

} // namespace core
