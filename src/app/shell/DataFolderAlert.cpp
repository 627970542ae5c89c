/*
 * Builds the alerts that explain why the application cannot go on with its data folder, each with
 * a single button that runs the caller's callback. The public methods choose a localized sentence,
 * fill in the place and the reason or the programs in the way, and all end in showWithQuit, which
 * creates and shows the alert. Singular and plural wordings are whole sentences of their own, so
 * that each can be translated as one.
 */
#include "app/shell/DataFolderAlert.h"

#include "common/ZVLocalization.h"
#include "core/Format.h"
#include "ui/AlertView.h"

#include <optional>

namespace {

// The callback is moved from layer to layer until the button owns it, so no method here may use it
// after passing it on.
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

// Speaks of the data folder itself, so the advice is to choose another. With "/data" and "No space
// left on device" it begins "The folder /data cannot be used (No space left on device)."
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

// Differs from show() in that this folder lies inside the data folder: removing it is a way out,
// so the message offers that as well.
void DataFolderAlert::showFolder(const std::string& folder, const std::string& reason,
                                 std::function<void()> quit) {
    showCannotBeKept(
        localized("The folder %@ in the data folder cannot be used (%@). Remove it, or start the "
                  "application with another data folder.",
                  "a folder in the data folder cannot be used: folder, the reason"),
        folder, reason, std::move(quit));
}

namespace {

// Before each file of a list, so that one long path is told from the next where they wrap.
constexpr char kBullet[] = "\u2022 ";

// "sqlite3, process 4242" in the user's language; "?" when nothing is known of it.
std::string holderShown(const store::HeldFile::Holder& holder) {
    // Without a process number even a known program name is left out, so "?" stands for the whole
    // holder. With number 4242 and no name the result is "process 4242".
    if (holder.process <= 0) return "?";
    const std::string process = std::to_string(holder.process);
    return holder.program.empty()
               ? core::format(localized("process %@", "the program that holds a store: its process number"),
                              process)
               : core::format(localized("%@, process %@",
                                        "the program that holds a store: its name, its process number"),
                              holder.program, process);
}

// Each program that holds the file, "; " between them; "?" when none is known.
std::string holdersShown(const store::HeldFile& file) {
    // The separator goes before each holder but the first: a known and an unknown one give
    // "sqlite3, process 4242; ?". An empty list gives "?", so the brackets in the message are not
    // left empty.
    std::string shown;
    for (const auto& holder : file.holders)
        shown += (shown.empty() ? "" : "; ") + holderShown(holder);
    return shown.empty() ? "?" : shown;
}

// The one program, known by its number, that holds every one of the files; none when several
// do or one is not known.
std::optional<store::HeldFile::Holder> onlyHolder(const std::vector<store::HeldFile>& held) {
    std::optional<store::HeldFile::Holder> only;
    for (const auto& file : held) {
        // Holders without a number cannot be told to be the same program, so one such file is
        // enough to give up, as is a file with no holder or with several.
        if (file.holders.size() != 1 || file.holders.front().process <= 0) return std::nullopt;
        // Programs are compared by process number alone. Two files both held by 4242 give that
        // holder; 4242 and then 17 give none, even if both have the same name.
        if (only && only->process != file.holders.front().process) return std::nullopt;
        only = file.holders.front();
    }
    return only;
}

} // namespace

// Picks one of four wordings: one file with at most one holder, one file with several, several
// files with one common holder, and the rest. An empty list would fall to the last and name no
// file, so callers pass at least one.
void DataFolderAlert::showStoresInUse(const std::vector<store::HeldFile>& held, std::function<void()> quit) {
    std::string message;
    // A file whose holder could not be found belongs here too: the text then speaks of one program
    // and shows "?" for it.
    if (held.size() == 1 && held.front().holders.size() <= 1) {
        message =
            core::format(localized("The file %@ is in use by another program (%@). Close that program, "
                                   "then start the application again.",
                                   "another program holds a store of the application: file, the program"),
                         held.front().file, holdersShown(held.front()));
    } else if (held.size() == 1) {
        message = core::format(
            localized("The file %@ is in use by other programs (%@). Close those programs, then start the "
                      "application again.",
                      "other programs hold a store of the application: file, the programs"),
            held.front().file, holdersShown(held.front()));
    } else if (auto only = onlyHolder(held)) {
        // The common holder is named once, ahead of the list, so the lines carry only the files.
        // The line break goes before each entry but the first, which leaves no empty line at the
        // end.
        std::string files;
        for (const auto& file : held)
            files += std::string(files.empty() ? "" : "\n") + kBullet + file.file;
        message =
            core::format(localized("These files are in use by another program (%@):\n\n%@\n\nClose that "
                                   "program, then start the application again.",
                                   "another program holds stores of the application: the program, "
                                   "the files one a line"),
                         holderShown(*only), files);
    } else {
        std::string files;
        for (const auto& file : held)
            files += std::string(files.empty() ? "" : "\n") + kBullet + file.file + " (" +
                     holdersShown(file) + ")";
        message =
            core::format(localized("These files are in use by other programs:\n\n%@\n\nClose those "
                                   "programs, then start the application again.",
                                   "other programs hold stores of the application: the files one a line, "
                                   "each with the programs that hold it"),
                         files);
    }
    // The title is the one showInUse has; only the message tells whether other programs hold
    // single files or another run holds the folder.
    showWithQuit(
        localized("Your data is in use", "another run of the application uses the data folder (title)"),
        message, std::move(quit));
}

void DataFolderAlert::showInUse(const std::string& folder, pid_t holder, std::function<void()> quit) {
    // Made into text first, so that a number and the "?" for an unknown process fit the same %@
    // placeholder. Zero and negative numbers count as unknown.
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
