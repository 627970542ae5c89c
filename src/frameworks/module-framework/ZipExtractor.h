#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Unpacks zip archives (voice packs) into a folder.
struct ZipExtractor {
    // What a voice pack may hold at most: more entries, more bytes unpacked, or an entry that
    // unpacks to more than kMaxCompressionRatio times its packed size (a packed size under
    // 1 KiB counts as 1 KiB) is refused before anything is written: a small archive must not
    // fill the disk.
    static constexpr size_t kMaxEntries = 4096;
    static constexpr uint64_t kMaxUnpackedBytes = 64 * 1024 * 1024;
    static constexpr uint64_t kMaxCompressionRatio = 100;

    struct Result {
        enum class Failure {
            None,
            // Not readable as an archive, cut short, or an entry whose CRC does not match.
            Damaged,
            // An entry that would land outside the folder, a link, or an encrypted entry.
            Refused,
            // Past the limits above.
            TooLarge,
            // The folder could not be written; `reason` is the system's.
            NotWritten,
        };
        Failure failure = Failure::None;
        std::string reason;
        explicit operator bool() const { return failure == Failure::None; }
    };

    // Extracts every entry of `archivePath` into `folder`, creating folders as needed and
    // replacing files of the same name with new ones (never writing into a file that is
    // there, nor through a link). The whole archive is refused, before anything is written,
    // when an entry names an absolute path, has a ".." part, is a link or is encrypted, or
    // when the archive is past the limits. Every entry is checked against its size and CRC as
    // it is written; a failure leaves what was written so far, so callers unpack into a new
    // folder of their own.
    static Result extractToFolder(const std::string& archivePath, const std::string& folder);
};
