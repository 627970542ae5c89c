// The application's main job. With a display it opens the application's window; without one
// (or with --headless) it plays the demonstration script on the manual clock and writes its
// pictures and report into a folder it prints. Given a URL (as the desktop's URL handler
// starts it), it hands the URL to the window that runs on the data folder, or opens the
// window with it when none runs, or says why the URL cannot reach the rizare that keeps the
// folder.
#include "app/shell/DataFolderAlert.h"
#include "app/shell/DataFolderFiles.h"
#include "app/shell/RizareAppDelegate.h"
#include "app/shell/RizareDemo.h"

#include "core/Bundle.h"
#include "core/Clock.h"
#include "core/Config.h"
#include "core/Console.h"
#include "core/DataFile.h"
#include "core/DataFolderLock.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Format.h"
#include "core/Locale.h"
#include "core/RunLoop.h"
#include "core/Shown.h"
#include "device/Application.h"
#include "device/AudioOutput.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"
#include "device/URLHandOver.h"
#include "host/CommandLine.h"
#include "host/DisplayProbe.h"
#include "host/TerminationSignals.h"
#include "host/WindowHost.h"
#include "net/RequestLimits.h"
#include "net/URLConnection.h"
#include "ui/Color.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Exit statuses, as --help lists them.
constexpr int kCannotRun = 1;
constexpr int kWrongInput = 2;
constexpr int kDemonstrationFailed = 3;

std::string versionText() {
    std::shared_ptr<const core::Bundle> bundle = core::Bundle::main();
    std::string version = bundle ? bundle->infoString("CFBundleShortVersionString").value_or("") : "";
    std::string build = bundle ? bundle->infoString("CFBundleVersion").value_or("") : "";
    return "rizare " + (version.empty() ? std::string("(unknown version)") : version) +
           (build.empty() ? "" : " (" + build + ")");
}

// Prints the first bad lines with their numbers and how many more there are, as play_trace
// does. The file's name is shown escaped as the fields of its lines are.
std::shared_ptr<const device::Trace> readTrace(const std::string& path) {
    device::TraceReadResult read = device::Trace::readFile(path);
    const std::string shownPath = core::shown(path);
    for (const device::TraceIssue& issue : read.errors) {
        if (issue.line > 0)
            core::Console::error(
                core::format("rizare: %s:%d: %s", shownPath.c_str(), issue.line, issue.message.c_str()));
        else
            core::Console::error(core::format("rizare: --trace: %s", issue.message.c_str()));
    }
    if (read.moreErrors > 0)
        core::Console::error(core::format("rizare: %s: ... and %zu more bad %s", shownPath.c_str(),
                                          read.moreErrors, read.moreErrors == 1 ? "line" : "lines"));
    if (!read.trace) {
        if (read.errors.empty())
            core::Console::error(core::format("rizare: --trace: cannot read %s", shownPath.c_str()));
        return nullptr;
    }
    return std::make_shared<const device::Trace>(std::move(*read.trace));
}

std::string freshFolder(const char* prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// Each request still on its way says in its line that the run's end cut it: a reader of the
// log sees how every try ended. Such a request is cut at once; the time is for its line.
constexpr auto kCutRequestsTime = std::chrono::seconds(1);

// The run's end, however it comes: the workout in progress is kept and the stores are closed
// (the application's end), and the requests still on their way are cut. Once: an end that comes
// inside another (a display lost under it) finds it done or under way, and does not save again.
void endTheApplication() {
    static bool begun = false;
    if (begun) return;
    begun = true;
    device::Application::shared().terminate();
    net::endTransfersInFlight(kCutRequestsTime);
}

// Scheduled reminders survive a restart in the data folder.
void keepLocalNotifications() {
    device::Application::shared().setLocalNotificationsFile(DataFolderFiles::localNotificationsPath());
}

// Every name printed below comes from outside (the data folder as given, the names found in
// it, what the system said of them): each is shown escaped, so that none can act on the
// terminal.
std::string shownDataRoot() {
    return core::shown(core::Folders::dataRoot());
}

void printDataFolderProblem(const core::Folders::Problem& problem) {
    core::Console::error(core::format("rizare: the data folder %s cannot be used: %s: %s",
                                      shownDataRoot().c_str(), core::shown(problem.folder).c_str(),
                                      core::shown(problem.reason).c_str()));
}

void printDataFolderProblem(const DataFolderFiles::Problem& problem) {
    printDataFolderProblem(core::Folders::Problem{problem.path, problem.reason});
}

// One run per data folder: a second one would keep other plans and overwrite the first's
// workouts. Null, with the reason printed, when the folder is taken (or cannot be locked).
std::unique_ptr<core::DataFolderLock> lockDataFolder(core::DataFolderLock::Refusal* refusal) {
    auto lock = core::DataFolderLock::acquire(core::Folders::dataRoot(), refusal);
    if (lock) return lock;
    if (!refusal->inUse) {
        // The lock file is named: a link or a folder in its place is that file's problem.
        printDataFolderProblem(core::Folders::Problem{
            refusal->path.empty() ? core::Folders::dataRoot() : refusal->path, refusal->reason});
    } else if (refusal->holder > 0) {
        core::Console::error(core::format(
            "rizare: the data folder %s is in use by rizare in process %d; close that one first, or "
            "start this one with another --data-dir",
            shownDataRoot().c_str(), static_cast<int>(refusal->holder)));
    } else {
        core::Console::error(core::format(
            "rizare: the data folder %s is in use by another rizare; close that one first, or start "
            "this one with another --data-dir",
            shownDataRoot().c_str()));
    }
    return nullptr;
}

// The window's socket for URLs from other programs; removed when the window closes or a
// signal ends the run.
std::unique_ptr<device::URLHandOver> incomingURLs;

// A run that came to hand a URL over: either the URL reaches the rizare that runs on the data
// folder, or this run takes the folder's lock to open the window with it. Never a second window
// on a folder in use, which could only wait on its "in use" alert while the URL is lost.
struct URLRun {
    std::optional<int> status; // set: this run ends with it
    // The folder's lock, taken for the window that is to start with the URL; none when the
    // lock could not even be tried (the window then tells why).
    std::unique_ptr<core::DataFolderLock> lock;
};

// A window makes its socket right after taking the lock: one that is starting has it soon.
constexpr auto kSocketWait = std::chrono::seconds(5);
constexpr auto kSocketLookAgain = std::chrono::milliseconds(50);

URLRun handOverOrTakeFolder(const std::string& url) {
    const std::string& root = core::Folders::dataRoot();
    const auto giveUp = std::chrono::steady_clock::now() + kSocketWait;
    for (;;) {
        const device::URLHandOver::Sent sent = device::URLHandOver::send(root, url);
        if (sent.delivery == device::URLHandOver::Delivery::Delivered) return {0, nullptr};
        if (sent.delivery == device::URLHandOver::Delivery::Refused) {
            core::Console::error(
                core::format("rizare: the URL did not reach the rizare that runs on the data folder %s: %s",
                             shownDataRoot().c_str(), core::shown(sent.reason).c_str()));
            return {kCannotRun, nullptr};
        }
        // Nothing takes URLs there: whether a rizare runs there all the same.
        core::DataFolderLock::Refusal refusal;
        if (auto lock = core::DataFolderLock::acquire(root, &refusal)) return {std::nullopt, std::move(lock)};
        if (!refusal.inUse) return {};
        const std::string holder =
            refusal.holder > 0 ? "rizare in process " + std::to_string(static_cast<int>(refusal.holder))
                               : std::string("another rizare");
        if (!sent.reason.empty()) {
            // A file of another kind in the socket's place stays there: that rizare takes no URL.
            core::Console::error(
                core::format("rizare: the data folder %s is in use by %s, and the URL cannot reach it: %s",
                             shownDataRoot().c_str(), holder.c_str(), core::shown(sent.reason).c_str()));
            return {kCannotRun, nullptr};
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            core::Console::error(core::format(
                "rizare: the data folder %s is in use by %s, which takes no URLs: nothing listens on "
                "%s; the URL was not handed over",
                shownDataRoot().c_str(), holder.c_str(),
                core::shown(core::FileSystem::join(root, device::URLHandOver::kFileName)).c_str()));
            return {kCannotRun, nullptr};
        }
        std::this_thread::sleep_for(kSocketLookAgain);
    }
}

int noWindowForURL(const std::string& why) {
    core::Console::error(core::format(
        "rizare: no rizare window runs on the data folder %s to take the URL, and none can be opened: "
        "%s",
        shownDataRoot().c_str(), core::shown(why).c_str()));
    return kCannotRun;
}

// In the window the user reads why the application cannot run before anything else; the
// alert's "Quit" ends the run.
void tellInWindow(host::WindowHost& windowHost, const std::function<void(std::function<void()> quit)>& show) {
    auto window = ui::Window::create(ui::Screen::bounds());
    auto empty = ui::ViewController::create();
    empty->view()->setBackgroundColor(ui::Color(37.0 / 255, 37.0 / 255, 41.0 / 255, 1));
    window->setRootViewController(empty);
    window->makeKeyAndVisible();
    show([&windowHost] { windowHost.stop(); });
    windowHost.run();
}

// What the store refused since the launch, the end's own saves included (the workout in
// progress, above all), in one line once the end has tried: the window told it at the time, if
// at all, but whoever started the run reads only the console and the status. False when
// everything went in.
bool tellWhatWasNotStored() {
    auto delegate = RizareAppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->notStored()) return false;
    const RizareAppDelegate::NotStored& notStored = *delegate->notStored();
    const std::string what = notStored.workouts == 1 ? std::string("a workout could not be stored")
                             : notStored.workouts > 1
                                 ? std::to_string(notStored.workouts) + " workouts could not be stored"
                                 : std::string("not everything could be stored");
    core::Console::error(core::format("rizare: %s: %s", what.c_str(), core::shown(notStored.reason).c_str()));
    return true;
}

// What the run's end left unkept, on the console: a store that could not be made (the data
// folder cannot be used), or what a store refused. The status it gives the run, 0 when
// everything went in.
int tellWhatTheEndLeft() {
    auto delegate = RizareAppDelegate::sharedAppDelegate();
    if (delegate && delegate->storeProblem()) {
        printDataFolderProblem(*delegate->storeProblem());
        return kCannotRun;
    }
    return tellWhatWasNotStored() ? kCannotRun : 0;
}

// The window's run ends: the workout in progress is kept and the stores are closed; the status,
// unless a store could not be made (told in the window, whose "Quit" ends here) or refused to
// keep something. A signal that comes meanwhile ends the process by it, but only once the end
// has said what it left: whoever sent it reads the console too.
int endTheWindowRun() {
    host::TerminationSignals::endBegins();
    incomingURLs.reset();
    endTheApplication();
    const int status = tellWhatTheEndLeft();
    // The run loop is done with: nothing is left to keep, and the exit's wait for the console
    // must not be deaf to a stop.
    host::TerminationSignals::endAtOnce();
    return status;
}

// "SIGTERM" and the like.
std::string signalName(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

// The window's display went away under it, or stopped answering while a signal waited: what
// the display's library noticed, deep inside it, never returns there. A signal that waits is
// answered as it would have been (the workout kept, the run ended by that signal); otherwise
// the run ends as when the window closes, with the status of a display that cannot be used.
[[noreturn]] void displayLost(const std::string& what) {
    host::WindowHost::tellUntoldXErrors();
    if (const int signal = host::TerminationSignals::requested()) {
        core::Console::error(
            core::format("rizare: %s; the run ends by %s without it (a workout in progress is kept)",
                         core::shown(what).c_str(), signalName(signal).c_str()));
        host::TerminationSignals::answerWaitingSignal();
    }
    core::Console::error(
        core::format("rizare: %s; the run ends as when its window closes (a workout in progress is kept)",
                     core::shown(what).c_str()));
    endTheWindowRun();
    // Not std::exit: its destructors of static objects would run under the request threads that
    // the end cut and that still go on (a cut call's next try begins at once, and fails).
    host::TerminationSignals::exitNow(kCannotRun);
}

// `lock`: the data folder's, when a run with a URL has taken it already.
int runWindow(const host::LaunchOptions& options, host::WindowHost& windowHost,
              std::unique_ptr<core::DataFolderLock> lock) {
    if (auto problem = core::Folders::checkDataRoot()) {
        printDataFolderProblem(*problem);
        tellInWindow(windowHost, [&](std::function<void()> quit) {
            // A folder of its own that is a link to one elsewhere is for the user to remove.
            if (problem->reason == core::DataFile::kSymbolicLinkReason)
                DataFolderAlert::showFolder(problem->folder, problem->reason, std::move(quit));
            else
                DataFolderAlert::show(problem->folder, problem->reason, std::move(quit));
        });
        return kCannotRun;
    }
    if (!lock && !options.url.empty()) {
        // The folder exists now; a rizare that started on it meanwhile takes the URL.
        URLRun again = handOverOrTakeFolder(options.url);
        if (again.status) return *again.status;
        lock = std::move(again.lock);
    }
    core::DataFolderLock::Refusal refusal;
    if (!lock) lock = lockDataFolder(&refusal);
    if (!lock) {
        tellInWindow(windowHost, [&](std::function<void()> quit) {
            if (refusal.inUse)
                DataFolderAlert::showInUse(core::Folders::dataRoot(), refusal.holder, std::move(quit));
            else
                DataFolderAlert::showFile(refusal.path, refusal.reason, std::move(quit));
        });
        return kCannotRun;
    }
    if (auto problem = DataFolderFiles::check()) {
        printDataFolderProblem(*problem);
        tellInWindow(windowHost, [&](std::function<void()> quit) {
            if (problem->isFolder)
                DataFolderAlert::showFolder(problem->path, problem->reason, std::move(quit));
            else
                DataFolderAlert::showFile(problem->path, problem->reason, std::move(quit));
        });
        return kCannotRun;
    }
    // From here on the application has stores and a socket to close: a signal is handled by
    // the run loop, which the window turns right after the launch. A main thread that waits on
    // a display which stopped answering is let go of it to answer.
    host::TerminationSignals::handleOnRunLoop();
    host::TerminationSignals::setWhenUnanswered(host::WindowHost::letGoOfDisplay);
    // Right after the lock, so that a URL handed over meanwhile finds the socket; URLs wait in
    // the run loop, and then in the application until its launch has put up its first screen.
    std::string notTaken;
    incomingURLs = device::URLHandOver::listen(core::Folders::dataRoot(), &notTaken);
    if (!incomingURLs)
        core::Console::error(core::format("rizare: URLs that other programs open are not taken: %s",
                                          core::shown(notTaken).c_str()));
    // Voice feedback is heard in the window (RIZARE_AUDIO=recording keeps it silent).
    device::AudioOutput::setDefaultMode(device::AudioOutput::Mode::Device);
    if (!device::MotionSource::trace()) {
        // The phone lies still on the chest once the sensors start; F5 adds a sit-up.
        device::SitUpParameters still;
        still.count = 0;
        still.leadIn = 1.0;
        device::Trace lying = device::makeSitUpTrace(still);
        lying.header.orientation = device::kOrientationPortrait;
        device::TraceEvents events{
            device::TraceEvent::orientationAt(lying.header.interval, device::kOrientationLandscapeLeft)};
        for (const device::TraceEvent& e : lying.events)
            events.push_back(e);
        lying.events = std::move(events);
        device::MotionSource::useTrace(std::make_shared<const device::Trace>(std::move(lying)));
        core::Console::out(
            "rizare: the motion sensors lie still; start with --trace=FILE (sample traces are in "
            "resources/traces/) or press F5 during a workout for one sit-up");
    }
    keepLocalNotifications();
    auto delegate = RizareAppDelegate::create();
    device::Application& application = device::Application::shared();
    application.setDelegate(delegate);
    // Web and mail links open in the desktop's browser and mail program, as the partner's and
    // the social network's login pages must.
    application.setDesktopOpenerEnabled(true);
    device::LaunchOptions launch;
    if (!options.url.empty()) launch.url = options.url;
    // While the launch waits for stores that other programs hold, the window shows it, and a
    // signal or the window's end cuts the wait short: the run then ends by it once the launch
    // has stopped there.
    application.setLaunchWaitHandler([&windowHost] {
        return windowHost.showWhileLaunchWaits() && !host::TerminationSignals::requested();
    });
    application.finishLaunching(launch);
    application.setLaunchWaitHandler({});
    // The URL this run was started with, as the phone hands it over right after the launch; the
    // application keeps it until the launch has restored the account and put up its first
    // screen after the start-up screen, and handles it then.
    if (launch.url) application.receiveURL(*launch.url);
    application.becomeActive();
    windowHost.run();
    // Another program destroyed the window: the run ends as when it closes, but with the status of
    // a display that cannot be used, as when the display goes away, so that whoever started it
    // learns that the window did not close as asked.
    if (const std::optional<std::string> gone = windowHost.windowGone()) {
        core::Console::error(
            core::format("rizare: %s; the run ends as when its window closes (a workout in progress is kept)",
                         core::shown(*gone).c_str()));
        endTheWindowRun();
        return kCannotRun;
    }
    return endTheWindowRun();
}

void printOutputFolderProblem(const std::string& output, const std::string& path, const std::string& reason) {
    core::Console::error(core::format("rizare: the output folder %s cannot be used: %s: %s",
                                      core::shown(output).c_str(), core::shown(path).c_str(),
                                      core::shown(reason).c_str()));
}

// Whether the demonstration's data folder in its output folder is one that an earlier
// demonstration made (it holds the lock file every run makes first): true, to be begun anew;
// false when there is none or it is empty; none when it holds files of another kind, which are
// not the demonstration's to remove.
std::optional<bool> earlierDemonstrationsData(const std::string& data) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(data, ec))) return false;
    if (std::filesystem::is_empty(data, ec) || ec) return false;
    const auto lockFile =
        std::filesystem::symlink_status(core::FileSystem::join(data, core::DataFolderLock::kFileName), ec);
    if (std::filesystem::is_regular_file(lockFile)) return true;
    return std::nullopt;
}

// The demonstration's own data folder in the output folder (without --data-dir): whether an
// earlier demonstration made it, to be begun anew. None, with the reason printed, when it
// cannot be the demonstration's: a link, which would have it fill a folder elsewhere (a
// --data-dir that is a link is the user's choice), or a folder of files that no demonstration
// made.
std::optional<bool> ownDataFolder(const std::string& output) {
    const std::string data = core::FileSystem::join(output, "data");
    struct stat info {};
    if (::lstat(data.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        printDataFolderProblem(core::Folders::Problem{data, core::DataFile::kSymbolicLinkReason});
        return std::nullopt;
    }
    std::optional<bool> earlier = earlierDemonstrationsData(data);
    if (!earlier)
        printOutputFolderProblem(output, data,
                                 "it holds files of its own, not a data folder that a demonstration "
                                 "made (give the demonstration another --output)");
    return earlier;
}

// Everything in the data folder `root` but its lock, which this run holds: a first launch
// follows. Nothing below it is followed through a link.
std::optional<core::Folders::Problem> clearDataFolder(const std::string& root) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(root, ec);
    for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        const std::filesystem::path path = entries->path();
        if (path.filename() == core::DataFolderLock::kFileName) continue;
        std::error_code removing;
        std::filesystem::remove_all(path, removing);
        if (removing) return core::Folders::Problem{path.string(), removing.message()};
    }
    if (ec) return core::Folders::Problem{root, ec.message()};
    return std::nullopt;
}

// A lock file holds a process id and nothing else.
constexpr uint64_t kLockFileBytes = 64;

// Whether a demonstration wrote into the output folder before: the lock that every run takes
// there first and leaves is there, or (from runs that left only their data folder's lock) a
// data folder that a demonstration made. None, with the reason in *problem, when the folder is
// none of a demonstration's but holds a regular file by the name of a file of a run: the
// user's own, which a run would remove or replace; or when the lock's place holds anything
// but a demonstration's lock.
std::optional<bool> writtenByADemonstration(const std::string& output, core::Folders::Problem* problem) {
    const std::string lockPath = core::FileSystem::join(output, RizareDemo::kLockFileName);
    std::string reason;
    if (std::optional<std::string> text = core::DataFile::read(lockPath, kLockFileBytes, &reason)) {
        if (core::DataFolderLock::holderWritten(*text).has_value()) return true;
        *problem = {lockPath, "it holds something else than the process id of a demonstration (give the "
                              "demonstration another --output)"};
        return std::nullopt;
    }
    if (!reason.empty()) {
        *problem = {lockPath, reason};
        return std::nullopt;
    }
    if (earlierDemonstrationsData(core::FileSystem::join(output, "data")) == std::optional<bool>(true))
        return true;
    std::error_code ec;
    std::filesystem::directory_iterator entries(output, ec);
    for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        std::error_code kind;
        if (RizareDemo::isFileOfARun(entries->path().filename().string()) &&
            std::filesystem::is_regular_file(entries->symlink_status(kind))) {
            *problem = {entries->path().string(), "it is a file of its own, not one that a demonstration "
                                                  "wrote (give the demonstration another --output)"};
            return std::nullopt;
        }
    }
    if (ec) {
        *problem = {output, ec.message()};
        return std::nullopt;
    }
    return false;
}

// One demonstration at a time in an output folder: two would write their pictures side by side
// and each say it ran through. Null, with the reason printed, when another one holds it (or it
// cannot be locked).
std::unique_ptr<core::DataFolderLock> lockOutputFolder(const std::string& output) {
    core::DataFolderLock::Refusal refusal;
    auto lock = core::DataFolderLock::acquire(output, &refusal, RizareDemo::kLockFileName);
    if (lock) return lock;
    if (!refusal.inUse)
        printOutputFolderProblem(output, refusal.path.empty() ? output : refusal.path, refusal.reason);
    else if (refusal.holder > 0)
        core::Console::error(
            core::format("rizare: the output folder %s is in use by the demonstration in process "
                         "%d; wait until that one ends, or give this one another --output",
                         core::shown(output).c_str(), static_cast<int>(refusal.holder)));
    else
        core::Console::error(
            core::format("rizare: the output folder %s is in use by another demonstration; wait "
                         "until that one ends, or give this one another --output",
                         core::shown(output).c_str()));
    return nullptr;
}

// The files that an earlier run wrote into the output folder (its pictures, report.txt,
// day.trace), so that the folder holds those of this run alone. Only regular files by those
// names go: anything else in the place of one is left as it is and named when the run would
// write there.
std::optional<core::Folders::Problem> clearEarlierRun(const std::string& output, bool* removed) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(output, ec);
    for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        const std::filesystem::path path = entries->path();
        std::error_code kind;
        if (!RizareDemo::isFileOfARun(path.filename().string()) ||
            !std::filesystem::is_regular_file(entries->symlink_status(kind)))
            continue;
        std::error_code removing;
        std::filesystem::remove(path, removing);
        if (removing) return core::Folders::Problem{path.string(), removing.message()};
        *removed = true;
    }
    if (ec) return core::Folders::Problem{output, ec.message()};
    return std::nullopt;
}

int runDemo(const host::LaunchOptions& options, std::shared_ptr<const device::Trace> trace) {
    // Its sound on the device starts SDL, whose start of the buses comes first, within its bound.
    if (const char* audio = std::getenv("RIZARE_AUDIO"); audio && std::strcmp(audio, "device") == 0)
        host::WindowHost::startBuses();
    core::setClock(std::make_shared<core::ManualClock>());
    ui::View::setAnimationsEnabled(true);
    std::string output = options.output;
    if (output.empty()) {
        output = freshFolder("rizare-demo-");
        if (output.empty()) {
            core::Console::error(
                core::format("rizare: cannot make a folder for the demonstration in %s: %s",
                             core::shown(std::filesystem::temp_directory_path().string()).c_str(),
                             std::error_code(errno, std::generic_category()).message().c_str()));
            return kCannotRun;
        }
    } else {
        std::error_code ec;
        std::filesystem::create_directories(output, ec);
        if (ec || !std::filesystem::is_directory(output)) {
            core::Console::error(
                core::format("rizare: --output: cannot make the folder %s: %s", core::shown(output).c_str(),
                             (ec ? ec : std::make_error_code(std::errc::not_a_directory)).message().c_str()));
            return kCannotRun;
        }
    }
    // The demonstration starts as a first launch unless a data folder is given; it never
    // touches the user's own data root, but begins its own in the output folder anew, every
    // time.
    const std::string ownData =
        options.dataDir.empty() ? core::FileSystem::join(output, "data") : std::string();
    if (!ownData.empty()) core::Folders::setDataRoot(ownData);
    // What the folder holds is looked at before the lock makes its file there: a folder refused
    // for it is left as it was, and a later run into it finds no sign of a demonstration.
    if (!ownData.empty() && !ownDataFolder(output)) return kCannotRun;
    core::Folders::Problem outputProblem;
    const std::optional<bool> written = writtenByADemonstration(output, &outputProblem);
    if (!written) {
        printOutputFolderProblem(output, outputProblem.folder, outputProblem.reason);
        return kCannotRun;
    }
    // Held to the run's end, from before anything in the folder is removed or written.
    std::unique_ptr<core::DataFolderLock> outputLock = lockOutputFolder(output);
    if (!outputLock) return kCannotRun;
    // One that ran there between the look and the lock wrote into it too; and its data folder,
    // which no other demonstration can touch now, is looked at again.
    const bool earlierRun = *written || outputLock->earlierHolder() > 0;
    bool earlierData = false;
    if (!ownData.empty()) {
        const std::optional<bool> made = ownDataFolder(output);
        if (!made) return kCannotRun;
        earlierData = *made;
    }
    if (auto problem = core::Folders::checkDataRoot()) {
        printDataFolderProblem(*problem);
        return kCannotRun;
    }
    core::DataFolderLock::Refusal refusal;
    std::unique_ptr<core::DataFolderLock> lock = lockDataFolder(&refusal);
    if (!lock) return kCannotRun;
    // Now that no other run can be using them: the pictures of one run in a folder, never two.
    if (earlierData) {
        if (auto problem = clearDataFolder(core::Folders::dataRoot())) {
            printDataFolderProblem(*problem);
            return kCannotRun;
        }
        if (auto problem = core::Folders::checkDataRoot()) {
            printDataFolderProblem(*problem);
            return kCannotRun;
        }
    }
    bool removed = earlierData;
    if (auto problem = earlierRun ? clearEarlierRun(output, &removed) : std::nullopt) {
        printOutputFolderProblem(output, problem->folder, problem->reason);
        return kCannotRun;
    }
    if (auto problem = DataFolderFiles::check()) {
        printDataFolderProblem(*problem);
        return kCannotRun;
    }
    keepLocalNotifications();
    if (removed)
        RizareDemo::print(core::format("rizare: the files of an earlier demonstration in %s are removed",
                                       core::shown(output).c_str()));
    RizareDemo::print(core::format("rizare: demonstration on the manual clock; pictures and report go to %s",
                                   core::shown(output).c_str()));
    // The launch makes the stores, which a signal now closes on the run loop the demonstration
    // turns.
    host::TerminationSignals::handleOnRunLoop();
    // A signal cuts the launch's wait for stores that other programs hold short.
    device::Application::shared().setLaunchWaitHandler([] { return !host::TerminationSignals::requested(); });
    RizareDemo demo(output, options.scale.value_or(2.0), std::move(trace));
    bool ok = demo.run();
    // As the window's end: a signal from here on ends the run by it once what was not kept is
    // said. A store that cannot be made or written is a data folder that cannot be used.
    host::TerminationSignals::endBegins();
    endTheApplication();
    const int unkept = tellWhatTheEndLeft();
    host::TerminationSignals::endAtOnce();
    if (unkept != 0) return unkept;
    // Each file it could not write was named above.
    if (!demo.outputWritten()) {
        core::Console::error(
            core::format("rizare: %s, but not every file of it was written into %s",
                         ok ? "the demonstration ran through" : "the demonstration did not run through",
                         core::shown(output).c_str()));
        return kCannotRun;
    }
    RizareDemo::print(
        core::format("rizare: %s; the report is %s and the pictures are in %s",
                     ok ? "the demonstration ran through"
                        : "the demonstration did not run through (a step failed or the count is off)",
                     core::shown(demo.reportPath()).c_str(), core::shown(output).c_str()));
    return ok ? 0 : kDemonstrationFailed;
}

// No display can be used (`why`): the URL cannot be handed to a window, or the demonstration
// plays instead.
int withoutDisplay(const host::LaunchOptions& options, std::shared_ptr<const device::Trace> trace,
                   const std::string& why) {
    if (!options.url.empty()) return noWindowForURL(why);
    // A display that is named but cannot be opened is a mistake worth hearing of; no display at
    // all is the ordinary headless machine.
    if (host::WindowHost::displayNamed())
        core::Console::error(
            core::format("rizare: %s; playing the headless demonstration instead (--headless skips this)",
                         core::shown(why).c_str()));
    return runDemo(options, std::move(trace));
}

// The run, from its options to its end; the status it ends with.
int runRizare(int argc, char** argv) {
    // Ctrl-C, a stop from the system, a session that ends, the terminal that closes: until the
    // launch, the process ends at once; from then on the workout in progress and the stores
    // are kept as when the window closes, and the process then ends by that signal (without
    // them, when the main thread waits on something that does not come and cannot get to it
    // in time). A reader that goes away is one that does not read.
    host::TerminationSignals::install([](int signal) {
        host::WindowHost::tellUntoldXErrors();
        incomingURLs.reset();
        endTheApplication();
        // The signal keeps its status; what could not be stored is said all the same.
        tellWhatWasNotStored();
        host::TerminationSignals::endBySignal(signal);
    });
    // Our own lines never hold the main thread on an output nobody reads (its writers keep the
    // two signals blocked).
    core::Console::start("rizare");
    host::CommandLine commandLine = host::CommandLine::parse(argc, argv, versionText());
    switch (commandLine.outcome) {
    case host::CommandLine::Outcome::Help:
    case host::CommandLine::Outcome::Version: {
        // Through the console as every other line: an output nobody reads holds the exit only
        // as long as the console's wait, and one whose reader left takes nothing.
        std::string_view text = commandLine.text;
        if (text.ends_with('\n')) text.remove_suffix(1);
        core::Console::out(text);
        return 0;
    }
    case host::CommandLine::Outcome::Error:
        core::Console::error(
            core::format("rizare: %s\nrizare --help lists the options.", commandLine.text.c_str()));
        return kWrongInput;
    case host::CommandLine::Outcome::Run:
        break;
    }
    // A folder of the package named elsewhere is looked at before anything else: one that is
    // not there would otherwise be missed file by file, far into the run.
    if (const std::optional<core::Bundle::FolderProblem> problem = core::Bundle::checkNamedFolders()) {
        core::Console::error(core::format("rizare: %s: the folder %s cannot be used: %s",
                                          problem->variable.c_str(), core::shown(problem->folder).c_str(),
                                          problem->reason.c_str()));
        return kCannotRun;
    }
    // Read at the start: a bad value is named whether or not the run makes a request or opens
    // a display.
    (void)net::requestTimeoutCap();
    (void)host::displayAnswerSeconds();
    const host::LaunchOptions& options = commandLine.options;
    options.host.applyDeviceProfile();
    // Absolute, so that what the application tells about its files can be found again.
    if (!options.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::path root = std::filesystem::absolute(options.dataDir, ec);
        core::Folders::setDataRoot(ec ? options.dataDir : root.lexically_normal().string());
    }
    if (!options.language.empty()) {
        core::Locale::setPreferredLanguages(std::vector<std::string>{options.language});
        core::Locale::setCurrentIdentifier(options.language);
    }
    std::shared_ptr<const device::Trace> trace;
    if (!options.trace.empty()) {
        trace = readTrace(options.trace);
        if (!trace) return kWrongInput;
        // A recorded session plays from the moment a workout starts counting.
        device::MotionSource::useTrace(trace, device::MotionSource::Start::OnCue);
    }

    std::unique_ptr<core::DataFolderLock> urlLock;
    if (!options.url.empty()) {
        URLRun urlRun = handOverOrTakeFolder(options.url);
        if (urlRun.status) return *urlRun.status;
        urlLock = std::move(urlRun.lock);
    }

    // Read before the launch, while a signal still ends the run at once.
    (void)core::Config::shared();

    // What did not answer while SDL started (a bus of the desktop, an input method) is cut, and
    // SDL goes on without it.
    host::WindowHost::whenServiceCut([](const std::string& what) {
        core::Console::error(core::format("rizare: %s; going on without it", core::shown(what).c_str()));
    });
    if (!options.host.headless) {
        // A display that goes away while it opens (it stopped answering, and its opening passed
        // its bound) is one that cannot be opened, wherever its library noticed; one that
        // goes away under the window ends the window's run.
        host::WindowHost::whenDisplayLost(
            // Deep inside the display's library: the run ends from there, without the exit's
            // destructors (requests the demonstration cut may still be on their threads).
            [&options, trace](const std::string& why) {
                host::TerminationSignals::exitNow(withoutDisplay(options, trace, why));
            },
            displayLost);
        std::string why;
        if (host::WindowHost::displayAvailable(&why)) {
            // The window writes no pictures: a folder for them says that the demonstration was
            // meant, which plays only where no display can be used.
            if (!options.output.empty()) {
                core::Console::error(core::format(
                    "rizare: %s, and a display is there: the window would open (--headless plays the "
                    "demonstration)\nrizare --help lists the options.",
                    host::CommandLine::kOutputOnlyForTheDemonstration));
                return kWrongInput;
            }
            host::WindowHost windowHost(options.host);
            if (windowHost.open()) return runWindow(options, windowHost, std::move(urlLock));
            // A display that refused a request while the window opened is one that cannot be
            // opened too.
            if (!host::WindowHost::openingTimedOut() && !windowHost.displayRefused()) {
                core::Console::error(core::format("rizare: %s", core::shown(windowHost.error()).c_str()));
                return kCannotRun;
            }
            why = windowHost.error();
        }
        return withoutDisplay(options, std::move(trace), why);
    }
    if (!options.url.empty()) return noWindowForURL("--headless plays the demonstration");
    return runDemo(options, std::move(trace));
}

} // namespace

int main(int argc, char** argv) {
    // However the run ended, the process ends without the exit's destructors of static objects:
    // the requests that the end cut go on on their threads (a cut call's next try begins at
    // once, formatting its date with a formatter of its own that the exit would destroy). What
    // the run had to keep is kept already, its stores closed; the console writes its last lines
    // as at the exit.
    host::TerminationSignals::exitNow(runRizare(argc, argv));
}
