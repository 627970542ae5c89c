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
// most a limit. It is looked at before it is opened (opening a device can act on it) and read
// without waiting from its opening to its end, so that a FIFO, a device or a folder put in its
// place, or a file that stat calls regular but whose reads wait (/proc/kmsg), never holds the
// process or feeds it without end.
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
    // The file, open for reading (O_CLOEXEC, and O_NONBLOCK, which stays: a read that has
    // nothing to give now fails with EAGAIN instead of waiting, and whoever reads it refuses the
    // file with DataFile::kNothingToGiveReason), when it is a regular file of at most
    // `maxBytes`; none otherwise, with *refusal.
    static Descriptor open(const std::string& path, uint64_t maxBytes, Refusal* refusal = nullptr);
    // The whole file, under the same conditions; none otherwise, with the refusal's reason in
    // *reason (empty for a missing file). A file that grows past the limit while it is read is
    // refused as too large, one that has nothing to give before its end as such.
    static std::optional<std::string> read(const std::string& path, uint64_t maxBytes,
                                           std::string* reason = nullptr);

    // For tests: once `named` has passed the checks, `instead` is opened in its place (as `named`
    // would be) and read as it; an empty `named` ends this. A FIFO that the test holds open
    // without writing stands there for a file that stat calls regular and that has nothing to
    // give now, as /proc/kmsg is, which not every machine lets a test open.
    static void openInsteadForTesting(const std::string& named, const std::string& instead);
};

} // namespace core
