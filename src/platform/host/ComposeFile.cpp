#include "host/ComposeFile.h"

#include "core/DataFile.h"
#include "core/OutsideFile.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace host {

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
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
        core::OutsideFile::Refusal refusal;
        const core::Descriptor file = core::OutsideFile::open(path, kMaxComposeFileBytes, &refusal);
        std::string why = refusal.reason;
        if (file) {
            // Read whole, as the libraries will: one that has nothing to give now would hold them.
            if (core::DataFile::readAll(file.get(), kMaxComposeFileBytes, &why)) return std::nullopt;
        } else if (refusal.error != EINVAL && refusal.error != EFBIG) {
            // Not there, or not to be opened: the libraries go by it too.
            continue;
        }
        return "the compose file \"" + path + "\" cannot be used: " + why;
    }
    return std::nullopt;
}

} // namespace host
