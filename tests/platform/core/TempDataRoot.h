/*
 * Points the core data root at a new folder on construction and restores the previous root on
 * destruction, so nested instances must end in reverse order.
 */
#pragma once
#include "core/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh data root in the temporary folder for the life of a test; removed afterwards.
class TempDataRoot {
public:
    TempDataRoot()
        : _previous(core::Folders::dataRoot()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "rizare-test-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself; if it fails, the path is left empty.
        _path = ::mkdtemp(pattern.data()) ? pattern : std::string();
        core::Folders::setDataRoot(_path);
    }
    ~TempDataRoot() {
        core::Folders::setDataRoot(_previous);
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing.
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    const std::string& path() const { return _path; }
    std::string file(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _previous;
    std::string _path;
};
