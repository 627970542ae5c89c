#pragma once
#include <string>

// Unpacks zip archives (voice packs) into a folder.
struct ZipExtractor {
    // Extracts every entry of `archivePath` into `folder`, creating folders as needed and
    // replacing files of the same name. The whole archive is refused, before anything is
    // written, when an entry names an absolute path, has a ".." part or is a link, so
    // nothing lands outside `folder`. False on any failure (missing or damaged archive,
    // encrypted entry, write error).
    static bool extractToFolder(const std::string& archivePath, const std::string& folder);
};
