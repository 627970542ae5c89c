// What the application delegate does when its store cannot serve it: a damaged file was kept
// aside and a new store began (the user hears of it once the launch has finished), or the store
// cannot be made, opened or written at all, or another program holds a store (the user is told,
// and can only quit).
#include "app/shell/RizareAppDelegate.h"

#include "app/database/RizareDatabase.h"
#include "app/database/RizareModel.h"
#include "app/shell/DataFolderAlert.h"
#include "common/ZVLocalization.h"
#include "core/Bundle.h"
#include "core/Crypto.h"
#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "store/Context.h"
#include "store/Error.h"
#include "store/PersistentStore.h"
#include "ui/AlertView.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StatusBar.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <algorithm>
#include <set>

void RizareAppDelegate::persistentStoreWasSetAside(const std::string& keptPath) {
    std::string title =
        localized("Your training history could not be read", "the store of workouts was damaged (title)");
    std::string message =
        core::format(localized("The old file is kept as %@. New workouts are saved in a new history.",
                               "the damaged store was set aside: where the old file is"),
                     keptPath);
    // The store opens in the middle of the launch (or of a fetch): the alert comes after it.
    core::DispatchQueue::main()->async(
        [title, message] { ui::AlertView::create(title, message, {}, localized("OK", "OK"))->show(); });
}

void RizareAppDelegate::addPackagedTrainingsPlansIfNone() {
    if (!_database || _database->numberOfTrainingsPlans().value_or(1) > 0) return;
    const std::string path = storePath();
    const std::optional<std::string> packaged =
        core::Bundle::main()->pathForResource(RizareModel::kName, "sqlite");
    if (!packaged) {
        core::logError(
            "app", "the store %@ holds no training plan, and the package has none: no level can be chosen",
            path);
        return;
    }
    // The package's own file is never opened as a store (which writes): a copy of it is.
    const std::string folder = core::Folders::temporaryDirectory();
    const std::string copy = core::FileSystem::join(folder, "packaged-" + core::uuidString() + ".sqlite");
    std::optional<std::string> bytes = core::FileSystem::readFile(*packaged);
    bool added = false;
    if (bytes && core::FileSystem::createDirectories(folder) &&
        core::FileSystem::writeAtomically(copy, *bytes, 0600)) {
        auto source = store::PersistentStore::create(copy, managedObjectModel());
        added = source->open() && _database->addTrainingsPlansFromContext(store::Context::createRoot(source));
        source->close();
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        core::FileSystem::removeItem(copy + suffix);
    if (added)
        core::logWarning("app", "the store %@ held no training plan; the packaged plans are added to it",
                         path);
    else
        core::logError(
            "app", "the store %@ holds no training plan, and the packaged plans could not be added", path);
}

void RizareAppDelegate::noteStoreProblem(const core::Error& openError) {
    if (auto held = store::heldFileOf(openError)) return noteStoresHeld({*held});
    noteStoreProblem(openError.message);
}

namespace {

// "sqlite3, process 4242; python3, process 4250": the programs that hold a file, for the console.
std::string holdersText(const store::HeldFile& file) {
    std::string text;
    for (const auto& holder : file.holders)
        text += (text.empty() ? "" : "; ") + (holder.program.empty() ? "" : holder.program + ", ") +
                "process " + (holder.process > 0 ? std::to_string(holder.process) : std::string("?"));
    return text;
}

// How many programs hold the files, each counted once (all of those the system does not name
// as one).
size_t programsHolding(const std::vector<store::HeldFile>& held) {
    std::set<int64_t> processes;
    for (const auto& file : held) {
        if (file.holders.empty()) processes.insert(0);
        for (const auto& holder : file.holders)
            processes.insert(std::max<int64_t>(holder.process, 0));
    }
    return processes.size();
}

} // namespace

void RizareAppDelegate::noteStoresHeld(const std::vector<store::HeldFile>& held) {
    if (held.empty()) return;
    // One line for all of them: the first file, as a folder that cannot be used is named, and
    // after it the others with theirs.
    std::string reason;
    for (const auto& file : held) {
        const std::string holders = holdersText(file);
        reason += (reason.empty() ? "" : "; " + file.file + ": ") + "it is in use by " +
                  (file.holders.size() > 1 ? "other programs" : "another program") +
                  (holders.empty() ? "" : " (" + holders + ")");
    }
    reason += programsHolding(held) > 1 ? "; close those programs, then start again"
                                        : "; close that program, then start again";
    _storesHeldElsewhere = held;
    _storeProblem = core::Folders::Problem{held.front().file, reason};
    // Each store has said so in the log.
    // The launch stops here and nothing reaches the stores any more.
    _database.reset();
}

void RizareAppDelegate::noteStoreProblem(const std::string& reason) {
    _storeProblem = core::Folders::Problem{applicationDocumentsDirectory(), reason};
    core::logError("app", "the store %@ cannot be used: %@", storePath(), reason);
    // The launch stops here and nothing reaches the store any more.
    _database.reset();
}

std::string RizareAppDelegate::storeWriteFailure() {
    auto store = persistentStoreCoordinator();
    std::optional<core::Error> error = store ? store->lastWriteError() : std::nullopt;
    return error ? error->message : std::string("the store refused to save");
}

namespace {

// The launch's dark screens (the wait for the stores, the screen under the alert about them): the
// status bar's text is light on them.
class DarkLaunchScreen : public ui::ViewController {
public:
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }
};

} // namespace

void RizareAppDelegate::showWaitingForStores() {
    loadMainWindow();
    auto waiting = std::make_shared<DarkLaunchScreen>();
    std::shared_ptr<ui::View> view = waiting->view();
    view->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
    const double width = view->bounds().size.width;
    const double middle = view->bounds().size.height / 2;
    auto title = ui::Label::create(ui::Rect{{20, middle - 44}, {width - 40, 40}});
    title->setText(localized("Waiting for your data...", "the launch waits for files another program holds"));
    title->setFont(ui::Font::boldSystemFont(20));
    title->setTextColor(ui::Color::rgb255(250, 250, 250));
    auto text = ui::Label::create(ui::Rect{{20, middle}, {width - 40, 60}});
    text->setText(localized("Another program is using it. The application starts as soon as it is free.",
                            "the launch waits for files another program holds: why"));
    text->setFont(ui::Font::systemFont(15));
    text->setTextColor(ui::Color::rgb255(200, 200, 205));
    text->setNumberOfLines(0);
    for (const auto& label : {title, text}) {
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin |
                                   ui::Autoresizing::FlexibleBottomMargin);
        view->addSubview(label);
    }
    switchToViewController(waiting);
    window()->makeKeyAndVisible();
}

void RizareAppDelegate::showStoreProblem() {
    auto empty = std::make_shared<DarkLaunchScreen>();
    empty->view()->setBackgroundColor(ui::Color(37.0 / 255, 37.0 / 255, 41.0 / 255, 1));
    switchToViewController(empty);
    // Quitting ends the main loop; whoever turns it ends the run.
    auto quit = [] { core::RunLoop::main().stop(); };
    if (!_storesHeldElsewhere.empty()) return DataFolderAlert::showStoresInUse(_storesHeldElsewhere, quit);
    DataFolderAlert::show(_storeProblem->folder, _storeProblem->reason, quit);
}
