#pragma once
#include "core/Descriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace core {

// A file the application reads from outside its data folder by a name it was given or found
// (the configuration, a sensor trace, a picture, a page's own style sheet): a link to it is
// followed, as such files are often links, but it is read only when it is a regular file of at
// most a limit. It is looked at before it is opened (opening a device can act on it) and opened
// without waiting, so that a FIFO, a device or a folder put in its place never holds the process
// or feeds it without end.
struct OutsideFile {
    // Why a file was not opened: errno's value (ENOENT for a missing one, EFBIG for one past the
    // limit), what stands there (when it is no regular file), its size (when too large) and the
    // reason a person can act on ("it is a directory", "it is too large (68719476736 bytes, at
    // most 1048576)", "it cannot be read (Permission denied)"; empty for a missing file).
    struct Refusal {
        int error = 0;
        mode_t mode = 0;
        uint64_t size = 0;
        std::string reason;
    };
    // The file, open for reading (blocking again, O_CLOEXEC), when it is a regular file of at
    // most `maxBytes`; none otherwise, with *refusal.
    static Descriptor open(const std::string& path, uint64_t maxBytes, Refusal* refusal = nullptr);
    // The whole file, under the same conditions; none otherwise, with the refusal's reason in
    // *reason (empty for a missing file). A file that grows past the limit while it is read is
    // refused as too large.
    static std::optional<std::string> read(const std::string& path, uint64_t maxBytes,
                                           std::string* reason = nullptr);
};

} // namespace core
