#include "app/shell/DataFolderAlert.h"

#include "common/ZVLocalization.h"
#include "core/Format.h"
#include "ui/AlertView.h"

namespace {

void showWithQuit(const std::string& title, const std::string& message, std::function<void()> quit) {
    auto alert = ui::AlertView::create(title, message);
    alert->setCancelButtonWithTitle(localized("Quit", "ends the application"), std::move(quit));
    alert->show();
}

// The data folder, or a file in it, cannot be used: nothing the run does would be kept. The
// message's format names the place, then the reason.
void showCannotBeKept(const std::string& format, const std::string& place, const std::string& reason,
                      std::function<void()> quit) {
    showWithQuit(localized("Your data cannot be kept", "the data folder cannot be used (title)"),
                 core::format(format, place, reason), std::move(quit));
}

} // namespace

void DataFolderAlert::show(const std::string& folder, const std::string& reason, std::function<void()> quit) {
    showCannotBeKept(localized("The folder %@ cannot be used (%@). Start the application with a folder "
                               "it can write to.",
                               "the data folder cannot be used: folder, the system's reason"),
                     folder, reason, std::move(quit));
}

void DataFolderAlert::showFile(const std::string& file, const std::string& reason,
                               std::function<void()> quit) {
    showCannotBeKept(localized("The file %@ in the data folder cannot be used (%@). Remove it, or start the "
                               "application with another data folder.",
                               "a file of the data folder cannot be used: file, the reason"),
                     file, reason, std::move(quit));
}

void DataFolderAlert::showFolder(const std::string& folder, const std::string& reason,
                                 std::function<void()> quit) {
    showCannotBeKept(
        localized("The folder %@ in the data folder cannot be used (%@). Remove it, or start the "
                  "application with another data folder.",
                  "a folder in the data folder cannot be used: folder, the reason"),
        folder, reason, std::move(quit));
}

void DataFolderAlert::showStoreInUse(const std::string& file, const std::string& program,
                                     const std::string& process, std::function<void()> quit) {
    std::string holder = "?";
    if (!process.empty())
        holder =
            program.empty()
                ? core::format(localized("process %@", "the program that holds a store: its process number"),
                               process)
                : core::format(localized("%@, process %@",
                                         "the program that holds a store: its name, its process number"),
                               program, process);
    showWithQuit(
        localized("Your data is in use", "another run of the application uses the data folder (title)"),
        core::format(localized("The file %@ is in use by another program (%@). Close that program, then "
                               "start the application again.",
                               "another program holds a store of the application: file, the program"),
                     file, holder),
        std::move(quit));
}

void DataFolderAlert::showInUse(const std::string& folder, pid_t holder, std::function<void()> quit) {
    const std::string process = holder > 0 ? std::to_string(holder) : std::string("?");
    showWithQuit(
        localized("Your data is in use", "another run of the application uses the data folder (title)"),
        core::format(localized("The folder %@ is used by the application in another process (%@). Close "
                               "that one first, or start this one with another data folder.",
                               "another run of the application uses the data folder: folder, "
                               "process number"),
                     folder, process),
        std::move(quit));
}
