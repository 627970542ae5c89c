// The files SDL's video start has a library read: the user's compose file (the X library's input
// method's, the keyboard library's on Wayland) and the input method's address file (SDL's own),
// each looked for as its reader looks for it; one that the reader would wait on for ever or read
// without end is told.
#include "host/LibraryFiles.h"

#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The variables the libraries look at, set for as long as it lives.
class LibraryVariables {
public:
    LibraryVariables() {
        for (const char* name : kNames)
            if (const char* value = std::getenv(name)) _kept[name] = value;
    }
    ~LibraryVariables() {
        for (const char* name : kNames) {
            if (_kept.count(name))
                ::setenv(name, _kept[name].c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    LibraryVariables(const LibraryVariables&) = delete;
    LibraryVariables& operator=(const LibraryVariables&) = delete;

    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    static constexpr const char* kNames[] = {"XCOMPOSEFILE",     "HOME",    "XDG_CONFIG_HOME",
                                             "XDG_SESSION_TYPE", "DISPLAY", "IBUS_ADDRESS"};
    std::map<std::string, std::string> _kept;
};

TEST(LibraryFiles, TheComposeFileEachLibraryWouldReadIsToldWhenItWouldNeverFinishReadingIt) {
    char made[] = "/tmp/rizare-compose-XXXXXX";
    ASSERT_TRUE(::mkdtemp(made));
    const std::string folder = made;
    const std::string fifo = folder + "/fifo", plain = folder + "/plain", sparse = folder + "/sparse";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(plain) << "include \"%L\"\n";
    std::ofstream(sparse).close();
    fs::resize_file(sparse, uint64_t{1} << 30);
    // Homes and configuration folders with a FIFO or a file as the compose file.
    const auto folderWith = [&](const std::string& name, const std::string& file, bool isFifo) {
        const std::string path = folder + "/" + name;
        fs::create_directories(fs::path(path + "/" + file).parent_path());
        if (isFifo)
            EXPECT_EQ(::mkfifo((path + "/" + file).c_str(), 0600), 0);
        else
            std::ofstream(path + "/" + file) << "\n";
        return path;
    };
    const std::string fifoHome = folderWith("fifo-home", ".XCompose", true);
    const std::string plainHome = folderWith("plain-home", ".XCompose", false);
    const std::string fifoConfigHome = folderWith("fifo-config-home", ".config/XCompose", true);
    const std::string plainConfig = folderWith("plain-config", "XCompose", false);
    const std::string missing = folder + "/missing";
    const std::string notRegular = "\" cannot be used: it is not a regular file";
    struct Case {
        std::string name;
        bool wayland;
        std::optional<std::string> composeFile, home, configHome;
        // Empty: none is told.
        std::string told;
    };
    const std::vector<Case> cases = {
        {"named, a FIFO", false, fifo, plainHome, {}, "the compose file \"" + fifo + notRegular},
        {"named, a device", true, "/dev/zero", plainHome, {}, "the compose file \"/dev/zero" + notRegular},
        {"named, too large",
         false,
         sparse,
         {},
         {},
         "the compose file \"" + sparse +
             "\" cannot be used: it is too large (1073741824 bytes, at most 4194304)"},
        {"named and readable", true, plain, fifoHome, {}, ""},
        // The X library takes the one named, even when it is not there; the keyboard library goes
        // on to the others.
        {"named but missing, on X", false, missing, fifoHome, {}, ""},
        {"named but missing, on Wayland",
         true,
         missing,
         fifoHome,
         {},
         "the compose file \"" + fifoHome + "/.XCompose" + notRegular},
        {"at home", false, {}, fifoHome, {}, "the compose file \"" + fifoHome + "/.XCompose" + notRegular},
        // The configuration folder comes first on Wayland, and is none of the X library's.
        {"configuration folder first", true, {}, fifoHome, plainConfig, ""},
        {"in ~/.config, on Wayland",
         true,
         {},
         fifoConfigHome,
         {},
         "the compose file \"" + fifoConfigHome + "/.config/XCompose" + notRegular},
        {"in ~/.config, on X", false, {}, fifoConfigHome, {}, ""},
        {"none at all", true, {}, missing, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryVariables variables;
        LibraryVariables::set("XCOMPOSEFILE", c.composeFile);
        LibraryVariables::set("HOME", c.home);
        LibraryVariables::set("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(host::unusableComposeFile(c.wayland).value_or(""), c.told);
    }
    fs::remove_all(folder);
}

// This machine's identifier, as the bus library reads it; empty when it has none.
std::string machineId() {
    std::string id = core::FileSystem::readFile("/var/lib/dbus/machine-id").value_or("");
    if (id.empty()) id = core::FileSystem::readFile("/etc/machine-id").value_or("");
    return id.substr(0, id.find_first_of(" \t\r\n"));
}

TEST(LibraryFiles, TheInputMethodsAddressFileIsFoundAsSDLFindsItAndToldWhenItWouldNeverFinishReadingIt) {
    const std::string machine = machineId();
    if (machine.empty()) GTEST_SKIP() << "this machine has no identifier for the bus library";
    char made[] = "/tmp/rizare-ibus-XXXXXX";
    ASSERT_TRUE(::mkdtemp(made));
    const std::string folder = made;
    const std::string config = folder + "/config", bus = config + "/ibus/bus/" + machine + "-";
    fs::create_directories(config + "/ibus/bus");
    for (const char* name : {"unix-5", "unix-0", "unix-wayland-0", "far.away-2", "far-7"})
        EXPECT_EQ(::mkfifo((bus + name).c_str(), 0600), 0);
    std::ofstream(bus + "unix-6") << "IBUS_ADDRESS=unix:path=/nowhere\n";
    const std::string notRegular = "\" cannot be used: it is not a regular file";
    struct Case {
        std::string name;
        std::optional<std::string> display, sessionType, address;
        // The file told; empty: none is.
        std::string told;
    };
    const std::vector<Case> cases = {
        {"a display of this machine", ":5", {}, {}, bus + "unix-5"},
        {"a screen of it", ":5.1", {}, {}, bus + "unix-5"},
        {"no display", {}, {}, {}, bus + "unix-0"},
        {"no display in a Wayland session", {}, "wayland", {}, bus + "unix-wayland-0"},
        // The last '.' ends the host's name where the display names no screen.
        {"a host with a dotted name", "far.away.example:2", {}, {}, bus + "far.away-2"},
        {"a host and a screen", "far:7.0", {}, {}, bus + "far-7"},
        {"a readable file", ":6", {}, {}, ""},
        {"no file for the display", ":8", {}, {}, ""},
        {"IBUS_ADDRESS, taken as the file's name", ":6", {}, bus + "unix-5", bus + "unix-5"},
        {"IBUS_ADDRESS, an address", ":5", {}, "unix:path=/nowhere", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryVariables variables;
        LibraryVariables::set("XDG_CONFIG_HOME", config);
        LibraryVariables::set("DISPLAY", c.display);
        LibraryVariables::set("XDG_SESSION_TYPE", c.sessionType);
        LibraryVariables::set("IBUS_ADDRESS", c.address);
        EXPECT_EQ(host::unusableInputMethodFile().value_or(""),
                  c.told.empty() ? "" : "the input method's address file \"" + c.told + notRegular);
    }
    // Without XDG_CONFIG_HOME, in ~/.config.
    {
        LibraryVariables variables;
        LibraryVariables::set("XDG_CONFIG_HOME", std::nullopt);
        LibraryVariables::set("HOME", folder);
        fs::rename(config, folder + "/.config");
        LibraryVariables::set("DISPLAY", ":5");
        LibraryVariables::set("IBUS_ADDRESS", std::nullopt);
        EXPECT_EQ(host::unusableInputMethodFile().value_or(""), "the input method's address file \"" +
                                                                    folder + "/.config/ibus/bus/" + machine +
                                                                    "-unix-5" + notRegular);
    }
    fs::remove_all(folder);
}

} // namespace
