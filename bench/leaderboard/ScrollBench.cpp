// The whole board of 5,000 entries scrolled from the top to the bottom one row per frame
// (38 points at 60 frames a second, a brisk flick held all the way), on a phone drawn at
// scale 2. A frame is what the main thread does for it: the scroll, the page decisions, the
// pages that came back meanwhile merged into the list, the layout, and the drawing of every
// shown window into the screen's pixels (kept between frames, as the window's). The pages come over real
// HTTP from the loopback fake of the web service, between the frames, as they would while the
// user scrolls.
//
// Every frame's time is recorded twice: the main thread's processor time (its work, kernel
// time for page faults included) and the wall time. The goal is a 60 Hz frame: the worst
// frame's processor time must stay under 16 ms, else the run is marked as failed. The wall
// time is reported beside it; on a machine shared with other work it also holds the moments
// the thread waited for a processor.
#include "fakes/webservice/FakeWebService.h"
#include "fakes/webservice/LeaderboardCalls.h"
#include "frameworks/me-area/leaderboard/LeaderboardBaseViewController.h"
#include "frameworks/me-area/leaderboard/LeaderboardViewController.h"
#include "frameworks/me-area/leaderboard/ZVLeaderboardModule.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"

#include "core/Calendar.h"
#include "core/Clock.h"
#include "core/DispatchQueue.h"
#include "core/Folders.h"
#include "core/Locale.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "ui/NavigationController.h"
#include "ui/Renderer.h"
#include "ui/Screen.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr uint64_t kUserId = 4242;
constexpr int kEntries = 5000;
constexpr double kFrame = 1.0 / 60;
constexpr double kFrameBudgetMs = 16;

// Everything the board needs around it: a manual clock, a logged-in engine talking to the
// fake service, the shared module on that engine.
struct Setting {
    std::string dataRoot;
    std::shared_ptr<core::Clock> previousClock;
    std::shared_ptr<core::ManualClock> clock = std::make_shared<core::ManualClock>(1609675200.0);
    fakews::FakeWebService fake;
    std::shared_ptr<ZVNetworkEngine> engine;

    Setting() {
        core::Log::setMinimumLevel(core::LogLevel::Warning);
        char pattern[] = "/tmp/leaderboard-bench-XXXXXX";
        if (mkdtemp(pattern)) dataRoot = pattern;
        core::Folders::setDataRoot(dataRoot);
        core::RunLoop::main();
        previousClock = core::sharedClock();
        core::setClock(clock);
        core::Calendar::setDefaultTimeZoneId(std::string("UTC"));
        core::Locale::setCurrentIdentifier(std::string("en_US"));
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        device::DeviceProfile profile = device::DeviceProfile::phone(2.0);
        profile.machine = "Phone5,2";
        profile.systemName = "Phone OS";
        profile.systemVersion = "6.1.4";
        device::Device::current().setProfile(profile);
        ui::View::setAnimationsEnabled(true);

        fakews::Account account;
        account.globalId = kUserId;
        account.email = "anna@example.com";
        account.password = "correct horse";
        account.userData = {{"firstName", "Anna"}};
        fake.addAccount(account);
        fakews::addLeaderboardCalls(fake)->update([](fakews::LeaderboardCallsState& s) {
            s.friends = {kEntries, 150};
            s.varied = true;
        });
        fake.start();
        fake.logIn(kUserId);

        engine = ZVNetworkEngine::create();
        engine->setServerDomain(fake.serverDomain());
        engine->setAppKey(fake.options().appKey);
        engine->setAppSecret(fake.options().appSecret);
        engine->setAppVersion("1.0");
        auto user = std::make_shared<ZVNetworkUser>();
        user->setEmail(account.email);
        user->setPassword(account.password);
        user->setGlobalId(kUserId);
        engine->setUser(user);
        ZVLeaderboardModule::sharedZVLeaderboardModule()->setNetworkEngine(engine);
        LeaderboardScreenHooks hooks;
        hooks.currentUserIsAnonymous = [] { return false; };
        hooks.logPageView = [](const std::string&) {};
        LeaderboardBaseViewController::setHooks(hooks);
    }

    ~Setting() {
        auto module = ZVLeaderboardModule::sharedZVLeaderboardModule();
        module->cancelAllRequests();
        module->queue()->sync([] {});
        module->setNetworkEngine(nullptr);
        LeaderboardBaseViewController::setHooks({});
        engine->cancelAllRequests();
        fake.stop();
        core::RunLoop::main().runPending();
        core::setClock(previousClock);
        std::error_code ignored;
        if (!dataRoot.empty()) std::filesystem::remove_all(dataRoot, ignored);
    }
};

double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Spread {
    double mean = 0, p99 = 0, worst = 0;
};

Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    double total = 0;
    for (double v : values)
        total += v;
    s.mean = total / static_cast<double>(values.size());
    s.p99 = values[values.size() * 99 / 100];
    s.worst = values.back();
    return s;
}

void BM_ScrollWholeBoardScale2(benchmark::State& state) {
    Setting setting;
    auto& loop = core::RunLoop::main();
    // Every shown window drawn into the screen's pixels, as the window draws a frame.
    ui::ScreenCanvas screen;
    for (auto _ : state) {
        state.PauseTiming();
        auto board = LeaderboardViewController::loadFromNib();
        auto navigation = ui::NavigationController::create(ui::ViewController::create());
        auto tabs = ui::TabBarController::create();
        tabs->setViewControllers({navigation});
        auto window = ui::Window::create(ui::Screen::bounds());
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        navigation->pushViewController(board, false);
        loop.runFor(1);
        // From the top: the status-bar tap brings the first page.
        auto& list = *board->tableView();
        list.scrollToTop();
        loop.runFor(1);
        screen.render(2.0);
        state.ResumeTiming();

        std::vector<double> work, wall;
        const double end = list.maximumContentOffset().y;
        for (double y = 0; y <= end; y += board->rowHeight()) {
            const auto start = std::chrono::steady_clock::now();
            const double startWork = threadMilliseconds();
            setting.clock->advance(kFrame);
            list.setContentOffset({0, y}, false);
            loop.runPending();
            screen.render(2.0);
            work.push_back(threadMilliseconds() - startWork);
            wall.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }

        state.PauseTiming();
        const Spread workSpread = spreadOf(work), wallSpread = spreadOf(wall);
        state.counters["frames"] = static_cast<double>(work.size());
        state.counters["frame_ms_mean"] = workSpread.mean;
        state.counters["frame_ms_p99"] = workSpread.p99;
        state.counters["frame_ms_worst"] = workSpread.worst;
        state.counters["wall_ms_p99"] = wallSpread.p99;
        state.counters["wall_ms_worst"] = wallSpread.worst;
        const bool reachedTheEnd = board->cache().maxEntryNumber() == kEntries;
        window.reset();
        loop.runFor(5);
        if (!reachedTheEnd) {
            state.SkipWithError("the last page never came");
            break;
        }
        if (workSpread.worst >= kFrameBudgetMs) {
            state.SkipWithError("a frame took 16 ms or more");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScrollWholeBoardScale2)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
