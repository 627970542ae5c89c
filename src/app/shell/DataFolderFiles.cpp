/*
 * Lists the files and folders that the application keeps below its data folder and finds the first
 * that is not of the expected kind. The paths and size limits come from the classes that own the
 * files, so a change there reaches this check by itself. check() takes the fixed folders first,
 * then the folder of each downloaded voice, then the files, and stops at the first problem.
 */
#include "app/shell/DataFolderFiles.h"

#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/SecretStore.h"
#include "core/UserDefaults.h"
#include "device/LocalNotifications.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/module-framework/Voice.h"
#include "sdk/Analytics.h"
#include "sdk/CrashReporter.h"
#include "sdk/MailTransport.h"

#include <algorithm>
#include <cerrno>

namespace {

// The names in a folder of the data folder (opened without following a link); none when it is
// not there or cannot be read.
std::vector<std::string> namesIn(const std::string& folder) {
    const core::Descriptor opened = core::DataFile::openFolder(folder, false);
    std::vector<std::string> names;
    // A folder that cannot be read looks like an empty one here; telling the user about it is left
    // to folderProblem in check().
    if (opened) names = core::DataFile::namesIn(opened.get()).value_or(std::vector<std::string>{});
    // Sorted so that, of several problems, the same one is named at each run, whatever order the
    // file system lists them in.
    std::sort(names.begin(), names.end());
    return names;
}

// A store's file or one of its journals, which SQLite writes where they are.
bool isStoreFile(const std::string& name) {
    // The journals need endings of their own: "a.sqlite-wal" does not end in ".sqlite". A copy
    // named "a.sqlite.bak" matches none and is not looked at.
    for (const char* ending : {".sqlite", ".sqlite-wal", ".sqlite-shm", ".sqlite-journal"})
        if (name.ends_with(ending)) return true;
    return false;
}

std::vector<std::string> storeFolders() {
    return {core::Folders::documentsDirectory(), ZVDatabase::sqliteFolder()};
}

} // namespace

std::string DataFolderFiles::localNotificationsPath() {
    return core::FileSystem::join(core::Folders::applicationSupportDirectory(), "LocalNotifications.json");
}

std::vector<DataFolderFiles::File> DataFolderFiles::files() {
    // The store names are read from disk at each call, so a journal that appears later is missing
    // from an earlier list. Stores get no size limit here, unlike the fixed files.
    std::vector<File> files = {
        {core::SecretStore::shared().path(),
         {.writtenInPlace = true, .maxBytes = core::SecretStore::kMaxFileBytes}},
        {core::UserDefaults::standard().path(), {.maxBytes = core::UserDefaults::kMaxFileBytes}},
        {localNotificationsPath(), {.maxBytes = device::LocalNotificationCenter::kMaxFileBytes}},
        {sdk::Analytics::filePath(), {.writtenInPlace = true, .maxBytes = sdk::Analytics::kMaxReadBytes}},
        {sdk::Analytics::filePath() + sdk::Analytics::kMarkSuffix,
         {.maxBytes = sdk::Analytics::kMaxMarkBytes}},
    };
    // The stores and their journals, whatever their names.
    for (const std::string& folder : storeFolders())
        for (const std::string& name : namesIn(folder))
            if (isStoreFile(name))
                files.push_back({core::FileSystem::join(folder, name), {.writtenInPlace = true}});
    return files;
}

std::vector<std::string> DataFolderFiles::folders() {
    // The reports folder is listed before the folder inside it, so check() names the outer one
    // first.
    const std::string reports = sdk::CrashReporter::reportsFolder();
    return {Voice::downloadsFolder(), sdk::MailTransport::outboxDirectory(), reports,
            core::FileSystem::join(reports, sdk::CrashReporter::kSubmittedFolderName),
            ZVDatabase::sqliteFolder()};
}

std::optional<DataFolderFiles::Problem> DataFolderFiles::check() {
    for (const std::string& folder : folders())
        if (auto refusal = core::DataFile::folderProblem(folder))
            return Problem{refusal->folder, refusal->reason, true};
    // A downloaded voice's folder is replaced whole by a new pack: never a link to a folder
    // elsewhere.
    const std::string voices = Voice::downloadsFolder();
    // The voices folder itself has passed the loop above; if it does not exist yet, there are no
    // names to go through.
    for (const std::string& voice : namesIn(voices)) {
        const std::string folder = core::FileSystem::join(voices, voice);
        // ELOOP is the system's error for a symbolic link met where links are not followed. Any
        // other refusal is passed over for these folders.
        if (auto refusal = core::DataFile::folderProblem(folder); refusal && refusal->error == ELOOP)
            return Problem{refusal->folder, refusal->reason, true};
    }
    for (const File& file : files())
        if (auto problem = core::DataFile::problem(file.path, file.expected))
            return Problem{file.path, *problem};
    return std::nullopt;
}
