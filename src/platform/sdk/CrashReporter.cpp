#include "sdk/CrashReporter.h"

#include "core/Bundle.h"
#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/ThreadPreparation.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace sdk {

namespace {

constexpr char kCrashLog[] = "crash reporter";
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr int kMaxFrames = 64;

// Everything the handler needs is prepared when arming: it may only use async-signal-safe
// calls, so no allocation, no locks, no formatting library.
// The reports folder, opened when arming without following a link on its way: the handler
// makes its report in it, wherever a link planted meanwhile would lead.
int gCrashFolder = -1;
char gHeader[1024];
std::atomic<bool> gHandling{false};
struct sigaction gPrevious[kSignalCount];
bool gInstalled = false;
constexpr size_t kAlternateStackSize = 64 * 1024;
alignas(16) char gAlternateStack[kAlternateStackSize];

// The signal stack of a thread the platform started (the arming thread uses the one above),
// given up when the thread ends.
struct ThreadSignalStack {
    std::unique_ptr<char[]> memory;
    ~ThreadSignalStack() {
        if (!memory) return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || current.ss_sp != memory.get()) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
};
thread_local ThreadSignalStack tThreadSignalStack;

// A stack overflow leaves a thread no stack for the handler: each thread gets one of its own,
// unless it has one already (a sanitizer's, say).
void giveThreadSignalStack() {
    if (tThreadSignalStack.memory) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    const size_t size = std::max(kAlternateStackSize, static_cast<size_t>(SIGSTKSZ));
    auto memory = std::make_unique<char[]>(size);
    stack_t alternate{};
    alternate.ss_sp = memory.get();
    alternate.ss_size = size;
    if (sigaltstack(&alternate, nullptr) == 0) tThreadSignalStack.memory = std::move(memory);
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    default:
        return "signal";
    }
}

// Appends text to a fixed buffer, never past its end.
struct Buffer {
    char* data;
    size_t capacity;
    size_t length = 0;

    void add(const char* text) {
        while (*text && length + 1 < capacity)
            data[length++] = *text++;
        data[length] = '\0';
    }
    void addNumber(unsigned long long value) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && n < 24);
        char out[25];
        for (int i = 0; i < n; ++i)
            out[i] = digits[n - 1 - i];
        out[n] = '\0';
        add(out);
    }
    void addSigned(long long value) {
        if (value < 0) add("-");
        addNumber(value < 0 ? 0ull - static_cast<unsigned long long>(value)
                            : static_cast<unsigned long long>(value));
    }
};

void writeAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// Hands the signal on to the handler the process had before the reporter, or ends the process
// the way it would have ended without one.
void chainToPreviousHandler(int signal, siginfo_t* info, void* context) {
    const struct sigaction* previous = nullptr;
    for (size_t i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal) previous = &gPrevious[i];
    if (previous) {
        if (previous->sa_flags & SA_SIGINFO) {
            if (previous->sa_sigaction) {
                previous->sa_sigaction(signal, info, context);
                return;
            }
        } else if (previous->sa_handler == SIG_IGN) {
            // Ignored before: a raised signal passes; a fault comes again and ends the process.
            sigaction(signal, previous, nullptr);
            return;
        } else if (previous->sa_handler != SIG_DFL) {
            previous->sa_handler(signal);
            return;
        }
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void handleFatalSignal(int signal, siginfo_t* info, void* context) {
    if (!gHandling.exchange(true)) {
        // The wall clock of the machine, not the application's clock: a crash report tells
        // when the process really died, and the application's clock is not safe to read here.
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        char fileName[128];
        Buffer name{fileName, sizeof(fileName)};
        name.add("crash-");
        name.addNumber(static_cast<unsigned long long>(now.tv_sec));
        name.add("-");
        name.addNumber(static_cast<unsigned long long>(getpid()));
        name.add(CrashReporter::kReportExtension);
        // A new file, never one that is there (nor a link in its place).
        int fd = ::openat(gCrashFolder, fileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char text[2048];
            Buffer report{text, sizeof(text)};
            report.add(gHeader);
            report.add("Signal: ");
            report.addNumber(static_cast<unsigned long long>(signal));
            report.add(" (");
            report.add(signalName(signal));
            report.add(")\nCode: ");
            report.addSigned(info ? info->si_code : 0);
            report.add("\nProcess: ");
            report.addNumber(static_cast<unsigned long long>(getpid()));
            report.add("\nTime: ");
            report.addNumber(static_cast<unsigned long long>(now.tv_sec));
            report.add("\nBacktrace:\n");
            writeAll(fd, text, report.length);
            void* frames[kMaxFrames];
            int count = backtrace(frames, kMaxFrames);
            backtrace_symbols_fd(frames, count, fd);
            ::fsync(fd);
            ::close(fd);
        }
    }
    chainToPreviousHandler(signal, info, context);
}

} // namespace

CrashReporter& CrashReporter::shared() {
    static CrashReporter reporter;
    return reporter;
}

void CrashReporter::setAutomaticSubmissionEnabled(bool enabled) {
    _automaticSubmission = enabled;
}

std::string CrashReporter::reportsFolder() {
    return core::Folders::applicationSupportDirectory() + "/" + kFolderName;
}

void CrashReporter::offerEarlierReports() {
    _offered.clear();
    const std::string folder = reportsFolder();
    core::DataFile::Refusal refusal;
    core::Descriptor reports = core::DataFile::openFolder(folder, false, &refusal);
    if (!reports) {
        if (refusal.error != ENOENT)
            core::logWarning(kCrashLog, "the reports in %s are not looked at: %s: %s", folder, refusal.folder,
                             refusal.reason);
        return;
    }
    std::vector<std::string> found;
    // Reports are regular files of their own: a link among them is passed over.
    for (const std::string& name :
         core::DataFile::namesIn(reports.get()).value_or(std::vector<std::string>{})) {
        struct stat info {};
        if (name.size() > std::strlen(kReportExtension) && name.ends_with(kReportExtension) &&
            ::fstatat(reports.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) {
        const std::string path = folder + "/" + name;
        std::string signal = "unknown signal";
        std::string reason;
        const std::optional<std::string> text = core::DataFile::read(path, kMaxReportBytes, &reason);
        if (!text && !reason.empty())
            core::logWarning(kCrashLog, "the report %s is not read: %s", path, reason);
        std::istringstream in(text.value_or(""));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Signal: ", 0) == 0) {
                signal = line.substr(8);
                break;
            }
        core::logWarning(kCrashLog, "an earlier run ended with a crash (%s): %s", signal, path);
        _offered.push_back(path);
        if (!_automaticSubmission) continue;
        const std::string submitted = folder + "/" + kSubmittedFolderName;
        if (!core::FileSystem::createDirectories(submitted) ||
            !core::DataFile::rename(path, submitted + "/" + name, &reason))
            core::logWarning(kCrashLog, "the report could not be moved aside: %s",
                             reason.empty() ? std::string("the folder ") + submitted + " cannot be used"
                                            : reason);
    }
}

void CrashReporter::startWithIdentifier(const std::string& identifier) {
    offerEarlierReports();
    if (identifier.empty()) {
        core::logInfo(kCrashLog, "no crash-report identifier configured: crashes are not reported");
        return;
    }
    if (_armed) return;
    const std::string folder = reportsFolder();
    core::DataFile::Refusal refusal;
    core::Descriptor reports = core::DataFile::openFolder(folder, true, &refusal);
    if (!reports) {
        core::logWarning(kCrashLog, "the reports folder cannot be used: %s: %s", refusal.folder,
                         refusal.reason);
        return;
    }
    if (gCrashFolder >= 0) ::close(gCrashFolder);
    gCrashFolder = reports.release();
    std::string application;
    if (auto bundle = core::Bundle::main())
        application = bundle->bundleIdentifier() + " " +
                      bundle->infoString("CFBundleShortVersionString").value_or("") + " (" +
                      bundle->infoString("CFBundleVersion").value_or("") + ")";
    std::snprintf(gHeader, sizeof(gHeader), "Crash report\nIdentifier: %s\nApplication: %s\n",
                  identifier.c_str(), application.c_str());

    // The first call of backtrace() loads its unwinder, which allocates: done here, not in
    // the handler.
    void* frames[4];
    (void)backtrace(frames, 4);

    // A stack overflow leaves no stack for the handler: it runs on one of its own, on this
    // thread and on every thread the platform starts.
    stack_t alternate{};
    alternate.ss_sp = gAlternateStack;
    alternate.ss_size = sizeof(gAlternateStack);
    sigaltstack(&alternate, nullptr);
    core::setThreadPreparation(&giveThreadSignalStack);

    struct sigaction action {};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &gPrevious[i]);
    gInstalled = true;
    _armed = true;
    core::logInfo(kCrashLog, "armed; reports go to %s", folder);
}

void CrashReporter::resetForTesting() {
    core::setThreadPreparation(nullptr);
    if (gInstalled)
        for (size_t i = 0; i < kSignalCount; ++i)
            sigaction(kSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
    if (gCrashFolder >= 0) ::close(gCrashFolder);
    gCrashFolder = -1;
    _armed = false;
    _automaticSubmission = false;
    _offered.clear();
}

} // namespace sdk
