// A store that cannot be made, opened or written at launch is a data folder that cannot be
// used: the window names the folder and the reason, offers only "Quit", and nothing of the
// application starts behind it (no plan of 0 days, no workout that is never kept).
#include "AppDelegateFixture.h"

#include "app/shell/StartUpViewController.h"
#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Locale.h"
#include "core/Log.h"
#include "host/WindowInput.h"
#include "store/PersistentStore.h"
#include "support/AnotherProgram.h"
#include "support/PictureFolder.h"
#include "support/Wait.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/WindowClicks.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Another program that holds files as SQLite's locking does while it reads or writes them (a
// process of its own, forked): a reader (the file's shared range locked for reading), a writer
// in a rollback journal (the reserved byte locked too) or an exclusive writer (the shared range
// locked for writing). It lets go of a file when asked, and of every one when it ends.
class LockingProgram {
public:
    enum class Hold { Reader, Writer, Exclusive };

    explicit LockingProgram(const std::vector<std::pair<std::string, Hold>>& files) {
        int ready[2], orders[2];
        if (::pipe(ready) != 0 || ::pipe(orders) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(orders[1]);
            std::vector<int> held;
            char said = 'y';
            for (const auto& [file, hold] : files) {
                const int fd = ::open(file.c_str(), O_RDWR);
                const bool locked =
                    fd >= 0 && lock(fd, hold == Hold::Exclusive ? F_WRLCK : F_RDLCK, kSharedFirst, 510) &&
                    (hold != Hold::Writer || lock(fd, F_WRLCK, kReservedByte, 1));
                if (!locked) said = 'n';
                held.push_back(fd);
            }
            if (::write(ready[1], &said, 1) != 1) ::_exit(1);
            // Each byte that comes is the index of a file to let go of.
            unsigned char index = 0;
            while (::read(orders[0], &index, 1) == 1)
                if (index < held.size() && held[index] >= 0) ::close(std::exchange(held[index], -1));
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(orders[0]);
        _orders = orders[1];
        char said = 'n';
        _holding = _pid > 0 && ::read(ready[0], &said, 1) == 1 && said == 'y';
        ::close(ready[0]);
    }
    ~LockingProgram() { letGoOfAll(); }
    LockingProgram(const LockingProgram&) = delete;
    LockingProgram& operator=(const LockingProgram&) = delete;

    bool holding() const { return _holding; }
    pid_t pid() const { return _pid; }
    // Its program's name, as the system tells it.
    std::string program() const { return testsupport::programOf(_pid); }
    // Lets go of the index-th file.
    void letGo(size_t index) {
        const unsigned char byte = static_cast<unsigned char>(index);
        if (_orders >= 0) {
            EXPECT_EQ(::write(_orders, &byte, 1), 1);
        }
    }
    void letGoOfAll() {
        if (_orders >= 0) ::close(std::exchange(_orders, -1));
        if (_pid > 0) ::waitpid(std::exchange(_pid, -1), nullptr, 0);
    }

private:
    // Where SQLite's locking places its locks on a database file.
    static constexpr off_t kReservedByte = 0x40000001;
    static constexpr off_t kSharedFirst = 0x40000002;
    static bool lock(int fd, short type, off_t start, off_t length) {
        struct flock range {};
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = start;
        range.l_len = length;
        return ::fcntl(fd, F_SETLK, &range) == 0;
    }

    pid_t _pid = -1;
    int _orders = -1;
    bool _holding = false;
};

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
        expectOnlyTheAlertAndQuit("Your data cannot be kept", [&](const std::string& message) {
            EXPECT_EQ(message, "The folder " + documents() + " cannot be used (" +
                                   delegate->storeProblem()->reason +
                                   "). Start the application with a folder it can write to.");
        });
    }

    // The launch stopped at the stores: no start-up screen, no tabs, only the alert with `title`
    // (its message as `expectMessage` expects it) and "Quit" alone, which ends the main loop.
    void expectOnlyTheAlertAndQuit(const std::string& title,
                                   const std::function<void(const std::string&)>& expectMessage) {
        runFor(2);
        EXPECT_FALSE(
            std::dynamic_pointer_cast<StartUpViewController>(delegate->window()->rootViewController()));
        EXPECT_FALSE(delegate->didSetupTabBar());
        EXPECT_FALSE(delegate->mainController());
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), title);
        expectMessage(alert->message());
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Quit");
        ASSERT_NO_FATAL_FAILURE(quitEndsTheMainLoop(*alert));
    }

    // "Quit" clicked as the window delivers a click: the main loop that the window turns ends at
    // once (a bound in case it does not).
    void quitEndsTheMainLoop(ui::AlertView& alert) {
        ui::AutomationDriver driver(delegate->window());
        ASSERT_TRUE(alert.buttonAtIndex(0));
        testsupport::clickAt(driver.centerOf(*alert.buttonAtIndex(0)));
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
    LockingProgram other({{store, LockingProgram::Hold::Reader}});
    ASSERT_TRUE(other.holding());
    const pid_t otherPid = other.pid();
    delegate->setStoresHeldWait(0.5);
    const bool launched = device::Application::shared().finishLaunching();
    other.letGoOfAll();
    ASSERT_TRUE(launched);

    ASSERT_TRUE(delegate->storeProblem());
    EXPECT_EQ(delegate->storeProblem()->folder, store);
    const std::string holder = "process " + std::to_string(otherPid) + ")";
    EXPECT_NE(delegate->storeProblem()->reason.find(holder), std::string::npos)
        << delegate->storeProblem()->reason;
    ASSERT_NO_FATAL_FAILURE(expectOnlyTheAlertAndQuit("Your data is in use", [&](const std::string& message) {
        EXPECT_EQ(message.rfind("The file " + store + " is in use by another program (", 0), 0u) << message;
        EXPECT_NE(message.find(holder + ". Close that program, then start the application again."),
                  std::string::npos)
            << message;
    }));
    EXPECT_EQ(core::FileSystem::readFile(store), before);
}

// Every store a launch opens: the application's in Documents, the account's in Application
// Support, after a first launch made them all; the application's first.
std::vector<std::string> storesOf(const std::string& data) {
    std::vector<std::string> stores;
    for (const std::string& folder : {data + "/Documents", data + "/Library/Application Support/Rizare"}) {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& item : std::filesystem::directory_iterator(folder, ec))
            if (item.path().extension() == ".sqlite") found.push_back(item.path().string());
        std::sort(found.begin(), found.end());
        stores.insert(stores.end(), found.begin(), found.end());
    }
    return stores;
}

class StoresHeldAtLaunchTest : public StoreAtLaunchTest {
protected:
    // A first launch makes every store; then a new application over the same folder, not
    // launched, with nothing of the first one's stores open.
    void SetUp() override {
        StoreAtLaunchTest::SetUp();
        launch();
        newApplication();
        ZVDatabase::tearDownAllStacks();
        store::PersistentStore::closeAll();
        stores = storesOf(dataRoot.path());
    }

    // The launch, how long it took, and how many stores had been logged as held (each store's
    // first try) when the launch's wait for held stores first paused: -1 when none paused.
    // `goesOn` answers at each pause whether the run still wants the launch (always, without).
    struct Launch {
        double took = 0;
        int heldAtTheFirstPause = -1;
    };
    Launch launchTimed(std::function<bool()> goesOn = {}) {
        using Clock = std::chrono::steady_clock;
        const auto began = Clock::now();
        auto held = std::make_shared<std::atomic<int>>(0);
        auto atTheFirstPause = std::make_shared<std::atomic<int>>(-1);
        std::shared_ptr<core::Log::Sink> previous = std::make_shared<core::Log::Sink>();
        *previous = core::Log::setSink([held, previous](core::LogLevel level, const std::string& line) {
            if (line.find(" is in use by ") != std::string::npos) ++*held;
            if (*previous)
                (*previous)(level, line);
            else
                std::fprintf(stderr, "%s\n", line.c_str());
        });
        device::Application::shared().setLaunchWaitHandler([held, atTheFirstPause, goesOn] {
            int none = -1;
            atTheFirstPause->compare_exchange_strong(none, held->load());
            return !goesOn || goesOn();
        });
        EXPECT_TRUE(device::Application::shared().finishLaunching());
        const auto ended = Clock::now();
        device::Application::shared().setLaunchWaitHandler({});
        core::Log::setSink(*previous);
        return {std::chrono::duration<double>(ended - began).count(), atTheFirstPause->load()};
    }

    std::vector<std::string> stores;
};

// Another program holds three of the stores, each in its own way: the launch waits once for all
// of them, not once for each, then names every one with the program, on the console's line and
// in the window's alert, and "Quit" ends the run.
TEST_F(StoresHeldAtLaunchTest, StoresAnotherProgramHoldsAreWaitedForOnceAndEveryOneIsNamed) {
    ASSERT_GE(stores.size(), 3u);
    ASSERT_EQ(stores.front(), documents() + "/rizare.sqlite");
    const std::vector<std::string> held(stores.begin(), stores.begin() + 3);
    LockingProgram other({{held[0], LockingProgram::Hold::Writer},
                          {held[1], LockingProgram::Hold::Exclusive},
                          {held[2], LockingProgram::Hold::Reader}});
    ASSERT_TRUE(other.holding());
    const std::string program = other.program() + ", process " + std::to_string(other.pid());
    constexpr double kWait = 5.0;
    delegate->setStoresHeldWait(kWait);
    const Launch launch = launchTimed();
    EXPECT_GE(launch.took, kWait);
    // With a wait a store, the first store's wait would pause before the others were tried. No
    // pause at all: the first tries took the whole wait (a slow machine), and the stores were
    // tried once more together (a store's own wait always pauses).
    EXPECT_TRUE(launch.heldAtTheFirstPause == -1 || launch.heldAtTheFirstPause == static_cast<int>(held.size()))
        << launch.heldAtTheFirstPause << " stores logged as held at the first pause: one wait a store";

    ASSERT_TRUE(delegate->storeProblem());
    EXPECT_EQ(delegate->storeProblem()->folder, held[0]);
    EXPECT_EQ(delegate->storeProblem()->reason, "it is in use by another program (" + program + "); " +
                                                    held[1] + ": it is in use by another program (" +
                                                    program + "); " + held[2] +
                                                    ": it is in use by another program (" + program +
                                                    "); close that program, then start again");
    ASSERT_NO_FATAL_FAILURE(expectOnlyTheAlertAndQuit("Your data is in use", [&](const std::string& message) {
        EXPECT_EQ(message, "These files are in use by another program (" + program + "):\n\n\u2022 " +
                               held[0] + "\n\u2022 " + held[1] + "\n\u2022 " + held[2] +
                               "\n\nClose that program, then start the application again.");
    }));
}

// The program lets go of stores while the launch waits: those are had, and only the ones still
// held at the end are named; once it has let go of every one, the launch goes on.
TEST_F(StoresHeldAtLaunchTest, StoresLetGoWithinTheWaitAreHadAndOnlyThoseStillHeldAreNamed) {
    ASSERT_GE(stores.size(), 3u);
    struct Case {
        const char* what;
        bool keepsTheLast;
    } cases[] = {{"one of them kept", true}, {"every one let go", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newApplication();
        ZVDatabase::tearDownAllStacks();
        store::PersistentStore::closeAll();
        LockingProgram other({{stores[0], LockingProgram::Hold::Writer},
                              {stores[1], LockingProgram::Hold::Reader},
                              {stores[2], LockingProgram::Hold::Exclusive}});
        ASSERT_TRUE(other.holding());
        const std::string program = other.program() + ", process " + std::to_string(other.pid());
        // Every one let go: a wait far longer than the launch takes, which it must not wait out.
        delegate->setStoresHeldWait(c.keepsTheLast ? 1.0 : testsupport::kWaitBound);
        std::thread lettingGo([&other, &c] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            other.letGo(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            other.letGo(1);
            if (!c.keepsTheLast) other.letGo(2);
        });
        const double took = launchTimed().took;
        lettingGo.join();
        EXPECT_GE(took, 0.3);
        if (c.keepsTheLast) {
            ASSERT_TRUE(delegate->storeProblem());
            EXPECT_EQ(delegate->storeProblem()->folder, stores[2]);
            ASSERT_NO_FATAL_FAILURE(
                expectOnlyTheAlertAndQuit("Your data is in use", [&](const std::string& message) {
                    EXPECT_EQ(message, "The file " + stores[2] + " is in use by another program (" + program +
                                           "). Close that program, then start the application again.");
                }));
        } else {
            EXPECT_LT(took, testsupport::kWaitBound);
            EXPECT_FALSE(delegate->storeProblem()) << delegate->storeProblem()->reason;
            runFor(2);
            EXPECT_FALSE(ui::AlertView::visibleAlert());
            EXPECT_TRUE(delegate->database());
        }
    }
}

// While the launch waits for a store that another program holds, the window says that the
// application waits for its data, in the user's language, and nothing else of it shows yet. The
// host is asked between the wait's looks whether the run still wants the launch: once it answers
// that the run ends (a signal came, the window closed), the wait is over at once, although there
// was much of it left, and the launch stops at the store still held. A picture of each.
TEST_F(StoresHeldAtLaunchTest, TheWaitIsToldInTheWindowAndEndsAtOnceWhenTheRunIsToEnd) {
    ASSERT_GE(stores.size(), 1u);
    struct Case {
        const char* language;
        const char* title;
        const char* text;
    } cases[] = {
        {"en", "Waiting for your data...",
         "Another program is using it. The application starts as soon as it is free."},
        {"de", "Warte auf deine Daten...",
         "Ein anderes Programm verwendet sie. Die App startet, sobald sie frei sind."},
        {"es", "Esperando tus datos...",
         "Otro programa los está usando. La app se inicia en cuanto estén libres."},
        {"it", "In attesa dei tuoi dati...",
         "Un altro programma li sta usando. L'app si avvia appena sono liberi."},
        {"fr", "En attente de tes données...",
         "Un autre programme les utilise. L'app démarre dès qu'elles sont libres."},
    };
    const std::filesystem::path pictures = testsupport::pictureFolder("ui");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        newApplication();
        ZVDatabase::tearDownAllStacks();
        store::PersistentStore::closeAll();
        core::Locale::setPreferredLanguages(std::vector<std::string>{c.language});
        LockingProgram other({{stores[0], LockingProgram::Hold::Reader}});
        ASSERT_TRUE(other.holding());
        // A wait far beyond what the launch takes.
        delegate->setStoresHeldWait(testsupport::kWaitBound);
        // The run is to end at the third look.
        constexpr int kEndsAt = 3;
        int asked = 0;
        bool told = false, alone = false;
        const auto goesOn = [&] {
            if (++asked > 1) return asked < kEndsAt;
            const std::shared_ptr<ui::Window> window = delegate->window();
            if (!window || window->isHidden()) return true;
            ui::AutomationDriver driver(window);
            told = driver.findByText(c.title) && driver.findByText(c.text);
            alone = !std::dynamic_pointer_cast<StartUpViewController>(window->rootViewController()) &&
                    !ui::AlertView::visibleAlert() && !delegate->didSetupTabBar();
            EXPECT_TRUE(driver.screenshot(
                (pictures / ("waiting-for-data-" + std::string(c.language) + ".png")).string(), 2.0));
            return true;
        };
        const double took = launchTimed(goesOn).took;
        core::Locale::setPreferredLanguages(std::nullopt);
        EXPECT_TRUE(told);
        EXPECT_TRUE(alone);
        // Not one look more once the run is to end, nor the rest of the wait.
        EXPECT_EQ(asked, kEndsAt);
        EXPECT_LT(took, testsupport::kWaitBound);
        ASSERT_TRUE(delegate->storeProblem());
        EXPECT_EQ(delegate->storeProblem()->folder, stores[0]);
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
    }
}

} // namespace
