#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sdk {

// Stand-in for the crash reporter. Started with the application's crash-report identifier,
// it catches the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP) of the
// process: the handler writes a report (signal, identifier, process, time, the stack's
// addresses) into kFolderName in the application-support folder of the data root, then hands
// the signal to the handler the process had before (or lets it end the process as it would
// have without the reporter). Stack overflows are caught too, on the arming thread and on
// every thread the platform starts: the handler runs on a signal stack of the thread's own.
//
// At the next start the reports found there are offered in the log, each with its path. With
// automatic submission on, an offered report is submitted: for the stand-in that means it is
// moved to kSubmittedFolderName, so it is offered once; with it off, it stays and is offered
// again at every start. Nothing leaves the machine. The reports folder and every folder on its
// way below the data root are opened without following a link, the handler writes into the
// folder it opened when arming, and a report larger than kMaxReportBytes is not read.
//
// start() belongs to the main thread, once per process (later calls only offer reports).
class CrashReporter {
public:
    static constexpr char kFolderName[] = "CrashReports";
    static constexpr char kSubmittedFolderName[] = "Submitted";
    static constexpr char kReportExtension[] = ".crash";
    // A larger file among the reports is not read (a report is a few KiB).
    static constexpr uint64_t kMaxReportBytes = 1024 * 1024;

    static CrashReporter& shared();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    void setAutomaticSubmissionEnabled(bool enabled);
    bool isAutomaticSubmissionEnabled() const { return _automaticSubmission; }

    // Offers the reports of earlier runs, then arms the handlers. An empty identifier leaves
    // the reporter off (with a log line); earlier reports are still offered.
    void startWithIdentifier(const std::string& identifier);
    bool isArmed() const { return _armed; }

    // The reports offered by the last start (their paths when they were found).
    const std::vector<std::string>& offeredReports() const { return _offered; }
    // Where reports are written for the current data root.
    static std::string reportsFolder();

    // Tests: the handlers the process had before, nothing offered.
    void resetForTesting();

private:
    CrashReporter() = default;
    void offerEarlierReports();

    bool _automaticSubmission = false;
    bool _armed = false;
    std::vector<std::string> _offered;
};

} // namespace sdk
