// The user's compose file, which SDL's video start has a library read (the X library's input
// method, the keyboard library on Wayland), is looked for as each library looks for it, and one
// that the library would wait on for ever or read without end is told.
#include "host/ComposeFile.h"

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
class ComposeVariables {
public:
    ComposeVariables() {
        for (const char* name : kNames)
            if (const char* value = std::getenv(name)) _kept[name] = value;
    }
    ~ComposeVariables() {
        for (const char* name : kNames) {
            if (_kept.count(name))
                ::setenv(name, _kept[name].c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    ComposeVariables(const ComposeVariables&) = delete;
    ComposeVariables& operator=(const ComposeVariables&) = delete;

    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    static constexpr const char* kNames[] = {"XCOMPOSEFILE", "HOME", "XDG_CONFIG_HOME"};
    std::map<std::string, std::string> _kept;
};

TEST(ComposeFile, TheFileEachLibraryWouldReadIsToldWhenItWouldNeverFinishReadingIt) {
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
        ComposeVariables variables;
        ComposeVariables::set("XCOMPOSEFILE", c.composeFile);
        ComposeVariables::set("HOME", c.home);
        ComposeVariables::set("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(host::unusableComposeFile(c.wayland).value_or(""), c.told);
    }
    fs::remove_all(folder);
}

} // namespace
