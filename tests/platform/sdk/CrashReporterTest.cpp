// The crash reporter: a child process that dies of a fatal signal leaves a report that the
// next start finds and offers; a stack overflow on a worker thread is reported too, and a
// handler the process had before still gets the signal.
#include "sdk/CrashReporter.h"
#include "platform/core/TempDataRoot.h"

#include "core/Log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ChildEnd {
    bool signalled = false;
    int signal = 0;
    int status = -1;
};

// Runs the child program over the data root; it dies as `how` says.
ChildEnd runChild(const std::string& dataRoot, const std::string& how) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
    // Under AddressSanitizer the child's own handler must be allowed to take the signal, and
    // the sanitizer's own handler must not stand before it (the reporter would hand it on).
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                  "allow_user_segv_handler=1:handle_abort=0:handle_segv=0:handle_sigbus=0:"
                  "handle_sigfpe=0:handle_sigill=0");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = RIZARE_CRASH_CHILD;
    std::string root = dataRoot;
    std::string mode = how;
    char* argv[] = {program.data(), root.data(), mode.data(), nullptr};
    pid_t pid = 0;
    ChildEnd end;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return end;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return end;
    end.signalled = WIFSIGNALED(status);
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

std::vector<fs::path> reportsIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == sdk::CrashReporter::kReportExtension) found.push_back(it->path());
    return found;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        reporter().resetForTesting();
        _previousSink =
            core::Log::setSink([this](core::LogLevel, const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        core::Log::setSink(_previousSink);
        reporter().resetForTesting();
    }
    static sdk::CrashReporter& reporter() { return sdk::CrashReporter::shared(); }

    TempDataRoot dataRoot;
    std::vector<std::string> log;

private:
    core::Log::Sink _previousSink;
};

TEST_F(CrashReporterTest, aChildKilledBySegvLeavesAReportThatTheNextStartOffersOnce) {
    ChildEnd end = runChild(dataRoot.path(), "segv");
    // The reporter lets the signal end the process as before.
    ASSERT_TRUE(end.signalled) << "exit status " << end.status;
    EXPECT_EQ(end.signal, SIGSEGV);

    const fs::path folder = sdk::CrashReporter::reportsFolder();
    std::vector<fs::path> reports = reportsIn(folder);
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = readAll(reports[0]);
    EXPECT_NE(report.find("Identifier: 0123456789abcdef0123456789abcdef"), std::string::npos) << report;
    EXPECT_NE(report.find("Signal: 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("Backtrace:\n"), std::string::npos) << report;
    EXPECT_EQ(fs::status(reports[0]).permissions() & fs::perms::others_read, fs::perms::none);

    // The next start offers it in the log; with automatic submission it is offered only once.
    reporter().setAutomaticSubmissionEnabled(true);
    reporter().startWithIdentifier("0123456789abcdef0123456789abcdef");
    ASSERT_EQ(reporter().offeredReports(), std::vector<std::string>{reports[0].string()});
    bool logged = false;
    for (const auto& line : log)
        logged |=
            line.find(reports[0].string()) != std::string::npos && line.find("SIGSEGV") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(reportsIn(folder).empty());
    EXPECT_EQ(reportsIn(folder / sdk::CrashReporter::kSubmittedFolderName).size(), 1u);

    reporter().resetForTesting();
    reporter().startWithIdentifier("0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(reporter().offeredReports().empty());
}

TEST_F(CrashReporterTest, withoutSubmissionReportsStayAndARunThatEndsWellLeavesNone) {
    ChildEnd ended = runChild(dataRoot.path(), "exit");
    EXPECT_FALSE(ended.signalled);
    EXPECT_EQ(ended.status, 0);
    EXPECT_TRUE(reportsIn(sdk::CrashReporter::reportsFolder()).empty());

    ChildEnd aborted = runChild(dataRoot.path(), "abort");
    ASSERT_TRUE(aborted.signalled);
    EXPECT_EQ(aborted.signal, SIGABRT);
    reporter().startWithIdentifier("");
    EXPECT_FALSE(reporter().isArmed());
    ASSERT_EQ(reporter().offeredReports().size(), 1u);
    reporter().startWithIdentifier("");
    EXPECT_EQ(reporter().offeredReports().size(), 1u);
    EXPECT_NE(readAll(reporter().offeredReports()[0]).find("(SIGABRT)"), std::string::npos);
}

TEST_F(CrashReporterTest, overflowsOnWorkerThreadsAreReportedAndEarlierHandlersStillCalled) {
    struct Case {
        const char* how;
        bool previousHandlerRan; // it ends the child with status 42
    };
    for (Case c : {Case{"overflow", false}, Case{"chained-segv", true}, Case{"chained-overflow", true}}) {
        SCOPED_TRACE(c.how);
        TempDataRoot root;
        ChildEnd end = runChild(root.path(), c.how);
        if (c.previousHandlerRan) {
            EXPECT_FALSE(end.signalled) << "signal " << end.signal;
            EXPECT_EQ(end.status, 42);
            EXPECT_EQ(readAll(fs::path(root.path()) / "chained"), "previous handler\n");
        } else {
            ASSERT_TRUE(end.signalled) << "exit status " << end.status;
            EXPECT_EQ(end.signal, SIGSEGV);
        }
        std::vector<fs::path> reports = reportsIn(sdk::CrashReporter::reportsFolder());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(readAll(reports[0]).find("Signal: 11 (SIGSEGV)"), std::string::npos);
    }
}

} // namespace
