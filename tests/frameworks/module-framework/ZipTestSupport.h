#pragma once
#include <string>
#include <vector>

namespace voicetest {

struct ZipEntry {
    std::string name;
    std::string content; // for a link: its target
    bool isLink = false;
};

// Writes a zip archive with the given entries (a link is marked as a Unix symbolic link).
bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

} // namespace voicetest
