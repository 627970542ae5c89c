#pragma once
#include <functional>
#include <string>
#include <sys/types.h>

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
    // Another program holds a store of the application, the file `file`: the program's name and
    // its process number (each empty when not known).
    static void showStoreInUse(const std::string& file, const std::string& program,
                               const std::string& process, std::function<void()> quit);
    // Another run of the application uses the folder: process `holder` (0 when not known).
    static void showInUse(const std::string& folder, pid_t holder, std::function<void()> quit);
};
