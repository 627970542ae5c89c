#include "app/shell/DataFolderFiles.h"

#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/SecretStore.h"
#include "core/UserDefaults.h"
#include "sdk/Analytics.h"

std::string DataFolderFiles::localNotificationsPath() {
    return core::FileSystem::join(core::Folders::applicationSupportDirectory(), "LocalNotifications.json");
}

std::vector<std::string> DataFolderFiles::paths() {
    return {core::SecretStore::shared().path(), core::UserDefaults::standard().path(),
            localNotificationsPath(), sdk::Analytics::filePath(),
            sdk::Analytics::filePath() + sdk::Analytics::kMarkSuffix};
}

std::optional<core::Folders::Problem> DataFolderFiles::check() {
    for (const std::string& path : paths())
        if (auto problem = core::DataFile::problem(path)) return core::Folders::Problem{path, *problem};
    return std::nullopt;
}
