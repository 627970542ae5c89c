/*
 * Builds the zip archives and scratch folders that tests work on, using minizip for the archives
 * and mkdtemp for the folders.
 */
#include "ZipTestSupport.h"

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>

namespace voicetest {

bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        uLong madeBy = 20;
        if (entry.isLink) {
            madeBy |= 3u << 8; // Unix
            // The upper 16 bits carry the Unix mode, which readers take as such because the high
            // byte of madeBy says 3.
            info.external_fa = static_cast<uLong>(S_IFLNK | 0777) << 16;
        }
        // Once ok is false no later entry is attempted, yet zipClose still runs and frees the
        // handle.
        ok = ok && zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.content.data(),
                                       static_cast<unsigned>(entry.content.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

TempFolder::TempFolder() {
    // mkdtemp fills in the X's in place, so it needs a writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "rizare-voice-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) _path = made;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!_path.empty()) std::filesystem::remove_all(_path, ec);
}

} // namespace voicetest
