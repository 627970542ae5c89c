#include "host/LibraryFiles.h"

#include "core/DataFile.h"
#include "core/OutsideFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace host {

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Why the file at `path` cannot be used: none when it is not there or cannot be opened (the
// library goes by it), empty when it can be read whole, else the reason.
std::optional<std::string> unusable(const std::string& path, uint64_t maxBytes) {
    core::OutsideFile::Refusal refusal;
    const core::Descriptor file = core::OutsideFile::open(path, maxBytes, &refusal);
    std::string why = refusal.reason;
    if (file) {
        // Read whole, as the library will: one that has nothing to give now would hold it.
        if (core::DataFile::readAll(file.get(), maxBytes, &why)) return std::string();
    } else if (refusal.error != EINVAL && refusal.error != EFBIG) {
        return std::nullopt;
    }
    return why;
}

} // namespace

std::optional<std::string> unusableComposeFile(bool wayland) {
    const std::string home = environmentValue("HOME");
    std::vector<std::string> candidates;
    const std::string named = environmentValue("XCOMPOSEFILE");
    if (!named.empty()) candidates.push_back(named);
    // The X library takes the one named, or else the one at home; the keyboard library goes on
    // past one it cannot open, and looks in the configuration folder first.
    if (named.empty() || wayland) {
        if (wayland) {
            const std::string config = environmentValue("XDG_CONFIG_HOME");
            if (!config.empty())
                candidates.push_back(config + "/XCompose");
            else if (!home.empty())
                candidates.push_back(home + "/.config/XCompose");
        }
        if (!home.empty()) candidates.push_back(home + "/.XCompose");
    }
    for (const std::string& path : candidates) {
        std::optional<std::string> why = unusable(path, kMaxComposeFileBytes);
        if (!why) continue;
        if (why->empty()) return std::nullopt;
        return "the compose file \"" + path + "\" cannot be used: " + *why;
    }
    return std::nullopt;
}

std::optional<std::string> unusableInputMethodFile() {
    std::string path = environmentValue("IBUS_ADDRESS");
    if (path.empty()) {
        // SDL cuts DISPLAY at its last ':' and at its last '.', wherever that is.
        const std::string named = environmentValue("DISPLAY");
        std::string display = named.empty() ? ":0.0" : named;
        const size_t colon = display.rfind(':');
        if (colon == std::string::npos) return std::nullopt;
        const size_t dot = display.rfind('.');
        display[colon] = '\0';
        if (dot != std::string::npos) display[dot] = '\0';
        std::string host = display.c_str();
        const std::string number = display.c_str() + colon + 1;
        if (host.empty()) host = environmentValue("XDG_SESSION_TYPE") == "wayland" ? "unix-wayland" : "unix";
        std::string config = environmentValue("XDG_CONFIG_HOME");
        if (config.empty()) {
            const std::string home = environmentValue("HOME");
            if (home.empty()) return std::nullopt;
            config = home + "/.config";
        }
        // The bus library's own: the system's file, else the one systemd writes.
        std::optional<std::string> machine = core::OutsideFile::read("/var/lib/dbus/machine-id", 4096);
        if (!machine || machine->empty()) machine = core::OutsideFile::read("/etc/machine-id", 4096);
        if (!machine) return std::nullopt;
        machine->resize(std::min(machine->find_first_of(" \t\r\n"), machine->size()));
        path = config + "/ibus/bus/" + *machine + "-" + host + "-" + number;
    }
    std::optional<std::string> why = unusable(path, kMaxInputMethodFileBytes);
    if (!why || why->empty()) return std::nullopt;
    return "the input method's address file \"" + path + "\" cannot be used: " + *why;
}

} // namespace host
