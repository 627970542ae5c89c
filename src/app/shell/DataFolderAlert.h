#pragma once
#include "store/Error.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Tells the user, in his language, that the application cannot keep his data in a folder, and
// why. Its one button, "Quit", runs `quit`: nothing else of the application is offered.
struct DataFolderAlert {
    // The folder cannot be written (the system's reason: "No space left on device").
    static void show(const std::string& folder, const std::string& reason, std::function<void()> quit);
    // A file the application keeps in the folder cannot be used: a link, a folder or no
    // regular file in its place ("it is a symbolic link, which is not followed").
    static void showFile(const std::string& file, const std::string& reason, std::function<void()> quit);
    // A folder the application keeps in the data folder cannot be used: a link or no folder in
    // its place ("it is a symbolic link, which is not followed").
    static void showFolder(const std::string& folder, const std::string& reason, std::function<void()> quit);
    // Other programs hold stores of the application: each file with the programs that hold it
    // (their names and process numbers, as far as they are known).
    static void showStoresInUse(const std::vector<store::HeldFile>& held, std::function<void()> quit);
    // Another run of the application uses the folder: process `holder` (0 when not known).
    static void showInUse(const std::string& folder, pid_t holder, std::function<void()> quit);
};
