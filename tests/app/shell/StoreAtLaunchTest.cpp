// A store that cannot be made, opened or written at launch is a data folder that cannot be
// used: the window names the folder and the reason, offers only "Quit", and nothing of the
// application starts behind it (no plan of 0 days, no workout that is never kept).
#include "AppDelegateFixture.h"

#include "app/shell/StartUpViewController.h"
#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace {

class StoreAtLaunchTest : public AppDelegateTest {
protected:
    std::string documents() const { return dataRoot.path() + "/Documents"; }

    // Launches and expects the problem told for the store's folder, with `reason`, and nothing
    // else; "Quit" then ends the main loop.
    void expectToldAndOnlyQuit(const std::string& reason) {
        ASSERT_TRUE(delegate->storeProblem());
        EXPECT_EQ(delegate->storeProblem()->folder, documents());
        EXPECT_NE(delegate->storeProblem()->reason.find(reason), std::string::npos)
            << delegate->storeProblem()->reason;
        runFor(2);
        EXPECT_FALSE(
            std::dynamic_pointer_cast<StartUpViewController>(delegate->window()->rootViewController()));
        EXPECT_FALSE(delegate->didSetupTabBar());
        EXPECT_FALSE(delegate->mainController());

        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Your data cannot be kept");
        EXPECT_EQ(alert->message(), "The folder " + documents() + " cannot be used (" +
                                        delegate->storeProblem()->reason +
                                        "). Start the application with a folder it can write to.");
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Quit");
        ASSERT_NO_FATAL_FAILURE(quitEndsTheMainLoop(*alert));
    }

    // "Quit" tapped: the main loop that the window turns ends at once (a bound in case it does
    // not).
    void quitEndsTheMainLoop(ui::AlertView& alert) {
        ui::AutomationDriver driver(delegate->window());
        ASSERT_TRUE(driver.tap(alert.buttonAtIndex(0)));
        bool bounded = false;
        auto bound = core::RunLoop::main().after(60, [&bounded] {
            bounded = true;
            core::RunLoop::main().stop();
        });
        core::RunLoop::main().run();
        bound->invalidate();
        EXPECT_FALSE(bounded);
    }
};

TEST_F(StoreAtLaunchTest, AStoreTheDiskCannotTakeIsToldAndLeavesNoHalfFile) {
    // A disk that takes no file over 16 KiB: the packaged store does not fit.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit tiny = before;
    tiny.rlim_cur = 16 * 1024;
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool launched = device::Application::shared().finishLaunching();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(launched);

    ASSERT_NO_FATAL_FAILURE(expectToldAndOnlyQuit("File too large"));
    // Nothing is left that the next start would take for a damaged store.
    for (const auto& item : std::filesystem::directory_iterator(documents()))
        ADD_FAILURE() << "left behind: " << item.path();
}

TEST_F(StoreAtLaunchTest, AStoreThatCannotBeOpenedIsTold) {
    ASSERT_TRUE(core::FileSystem::createDirectories(documents() + "/rizare.sqlite"));
    ASSERT_TRUE(device::Application::shared().finishLaunching());
    ASSERT_NO_FATAL_FAILURE(expectToldAndOnlyQuit("it is a directory"));
}

TEST_F(StoreAtLaunchTest, AStoreThatCannotBeWrittenAtLaunchIsTold) {
    // The packaged store, read-only, without the user that the launch has to add.
    auto packaged = core::Bundle::main()->pathForResource("rizare", "sqlite");
    ASSERT_TRUE(packaged);
    ASSERT_TRUE(core::FileSystem::createDirectories(documents()));
    ASSERT_TRUE(core::FileSystem::copyItem(*packaged, documents() + "/rizare.sqlite"));
    ASSERT_EQ(::chmod((documents() + "/rizare.sqlite").c_str(), 0444), 0);
    ASSERT_TRUE(device::Application::shared().finishLaunching());
    ASSERT_NO_FATAL_FAILURE(expectToldAndOnlyQuit("is read-only"));
}

// Another program reads the store (it holds SQLite's shared lock on it) and keeps it: the launch
// waits for it a while, then names the file and that program, offers only "Quit", and nothing
// of the application starts behind it, nor is the file touched.
TEST_F(StoreAtLaunchTest, AStoreAnotherProgramHoldsIsToldWithThatProgram) {
    auto packaged = core::Bundle::main()->pathForResource("rizare", "sqlite");
    ASSERT_TRUE(packaged);
    ASSERT_TRUE(core::FileSystem::createDirectories(documents()));
    const std::string store = documents() + "/rizare.sqlite";
    ASSERT_TRUE(core::FileSystem::copyItem(*packaged, store));
    const std::optional<std::string> before = core::FileSystem::readFile(store);
    // The other program: the lock a SQLite reader keeps on the file while it has it open.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(release[1]);
        const int fd = ::open(store.c_str(), O_RDONLY);
        struct flock shared {};
        shared.l_type = F_RDLCK;
        shared.l_whence = SEEK_SET;
        shared.l_start = 0x40000002;
        shared.l_len = 510;
        const char said = fd >= 0 && ::fcntl(fd, F_SETLK, &shared) == 0 ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1) ::_exit(1);
        char nothing;
        while (::read(release[0], &nothing, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char said = 'n';
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(said, 'y');

    const bool launched = device::Application::shared().finishLaunching();
    ::close(release[1]);
    ::waitpid(other, nullptr, 0);
    ASSERT_TRUE(launched);

    ASSERT_TRUE(delegate->storeProblem());
    EXPECT_EQ(delegate->storeProblem()->folder, store);
    const std::string holder = "process " + std::to_string(other) + ")";
    EXPECT_NE(delegate->storeProblem()->reason.find(holder), std::string::npos)
        << delegate->storeProblem()->reason;
    runFor(2);
    EXPECT_FALSE(std::dynamic_pointer_cast<StartUpViewController>(delegate->window()->rootViewController()));
    EXPECT_FALSE(delegate->didSetupTabBar());
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Your data is in use");
    EXPECT_EQ(alert->message().rfind("The file " + store + " is in use by another program (", 0), 0u)
        << alert->message();
    EXPECT_NE(alert->message().find(holder + ". Close that program, then start the application again."),
              std::string::npos)
        << alert->message();
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Quit");
    ASSERT_NO_FATAL_FAILURE(quitEndsTheMainLoop(*alert));
    EXPECT_EQ(core::FileSystem::readFile(store), before);
}

} // namespace
