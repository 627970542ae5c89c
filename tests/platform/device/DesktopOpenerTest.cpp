// Links opened on the desktop: the opener (a stand-in program found first on PATH) runs
// with SIGINT and SIGTERM unblocked and at their default action, although the application's
// threads keep them blocked; one the application was started to ignore stays ignored.
#include "ClockFixture.h"

#include "device/Application.h"

#include "core/FileSystem.h"
#include "support/Wait.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The signals of a mask line of /proc/<pid>/status ("SigBlk:\t0000000000004002").
bool hasSignal(const std::string& status, const std::string& field, int signal) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(field + ":", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(field.size() + 1), nullptr, 16);
        return (mask >> (signal - 1)) & 1;
    }
    ADD_FAILURE() << "no " << field << " in " << status;
    return false;
}

class DesktopOpenerTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "rizare-opener-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder = pattern;
        fs::create_symlink(OPENER_STAND_IN, folder + "/xdg-open");
        ::setenv("RIZARE_TEST_OPENER_STATUS", (folder + "/status").c_str(), 1);
        const char* path = std::getenv("PATH");
        previousPath = path ? path : "";
        ::setenv("PATH", (folder + ":" + previousPath).c_str(), 1);
        device::Application::shared().resetForTesting();
        device::Application::shared().setDesktopOpenerEnabled(true);
    }
    void TearDown() override {
        device::Application::shared().resetForTesting();
        ::setenv("PATH", previousPath.c_str(), 1);
        ::unsetenv("RIZARE_TEST_OPENER_STATUS");
        std::error_code ec;
        fs::remove_all(folder, ec);
        ManualClockTest::TearDown();
    }

    // The opener's /proc status once it opened `url`. Its end is waited for as the application
    // hears it, on the main queue: the thread that started it is then done with the environment,
    // which the test changes next.
    std::string openAndReadStatus(const std::string& url) {
        fs::remove(folder + "/status");
        bool ended = false;
        EXPECT_TRUE(device::Application::shared().openURL(url, [&ended](bool) { ended = true; }));
        EXPECT_TRUE(testsupport::waitUntil([&] { return ended; }, "the opener to end"));
        return core::FileSystem::readFile(folder + "/status").value_or("");
    }

    std::string folder;
    std::string previousPath;
};

TEST_F(DesktopOpenerTest, TheOpenerGetsSIGINTAndSIGTERMUnblockedAndAtTheirDefault) {
    // As the application's threads have them.
    sigset_t termination, previous;
    sigemptyset(&termination);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &termination, &previous), 0);

    std::string status = openAndReadStatus("https://example.invalid/page");
    for (int signal : {SIGINT, SIGTERM}) {
        EXPECT_FALSE(hasSignal(status, "SigBlk", signal)) << signal << "\n" << status;
        EXPECT_FALSE(hasSignal(status, "SigIgn", signal)) << signal << "\n" << status;
    }

    // Started with SIGINT ignored (a job in the background of a script, say).
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGINT, &ignore, &before), 0);
    status = openAndReadStatus("mailto:anna@example.com");
    sigaction(SIGINT, &before, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_TRUE(hasSignal(status, "SigIgn", SIGINT)) << status;
    EXPECT_FALSE(hasSignal(status, "SigIgn", SIGTERM)) << status;
    EXPECT_FALSE(hasSignal(status, "SigBlk", SIGINT)) << status;
    EXPECT_FALSE(hasSignal(status, "SigBlk", SIGTERM)) << status;
}

} // namespace
