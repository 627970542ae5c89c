// The window's frames: what the window host does for each frame it shows, that is what the frame
// shows taken down for the clicks made while it is on the screen (ui::FrameOnScreen: where each
// view is drawn), then every shown window laid out and drawn into the screen's pixels kept from
// one frame to the next (ui::ScreenCanvas), on a phone and a tablet drawn at scale 2:
// - Unchanged: the render benchmark's screen of 200 views (100 images, some with corners and
//   borders, and 100 labels, bench/ui/RenderBench.cpp) in a window over the whole screen,
//   unchanged since the last frame: compositing only;
// - OneLabel: the same screen with one label's text changed each frame;
// - WorkoutSet: the application's training screen during a set, on the manual clock, a
//   sixtieth of a second later each frame (the count-down done, sit-ups counted as they come);
// - NewPicture: for comparison, the unchanged screen drawn the way the pictures are made
//   (Renderer::renderScreen: a new full-screen picture each time), as the window did before.
//
// Each benchmark runs 10 repetitions of 60 frames. The goal is a 60 Hz window: on the tablet
// at scale 2 every repetition's mean frame under 16 ms, and their spread (the cv row, the
// coefficient of variation of the 10 repetitions) under 10 %. The max row is the worst
// repetition; the counter worst_frame_ms is the slowest single frame of a repetition.
#include "../support/ViewCells.h"

#include "app/framework/FrameworkManager.h"
#include "app/shell/RizareAppDelegate.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"
#include "platform/core/TempDataRoot.h"

#include "core/Clock.h"
#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "device/Application.h"
#include "device/Device.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "host/WindowHost.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/FrameOnScreen.h"
#include "ui/Label.h"
#include "ui/Renderer.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kScale = 2.0;
constexpr double kFrame = 1.0 / 60;
constexpr int kFramesPerRepetition = 60;

// The device the window pretends to be, as `rizare --device NAME` makes it.
class Device {
public:
    explicit Device(const std::string& name)
        : _saved(device::Device::current().profile()) {
        host::HostOptions options;
        options.device = name;
        options.scale = kScale;
        options.applyDeviceProfile();
        device::Device::current().setInterfaceOrientation(device::kOrientationPortrait);
        ui::Screen::setInterfaceOrientation(device::kOrientationPortrait);
    }
    ~Device() {
        device::Device::current().setProfile(_saved);
        device::Device::current().setInterfaceOrientation(device::kOrientationPortrait);
        ui::Screen::setInterfaceOrientation(device::kOrientationPortrait);
    }

private:
    device::DeviceProfile _saved;
};

// One frame of the window, as the host draws it.
void drawFrame(ui::ScreenCanvas& canvas) {
    benchmark::DoNotOptimize(ui::FrameOnScreen::capture());
    canvas.render(kScale);
}

// Times each frame; the slowest one goes into the counters.
class FrameTimer {
public:
    template <class F> void frame(F&& draw) {
        const auto start = std::chrono::steady_clock::now();
        draw();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        _worst = std::max(_worst, took.count());
    }
    void report(benchmark::State& state) const { state.counters["worst_frame_ms"] = _worst; }

private:
    double _worst = 0;
};

// A window over the whole screen with the render benchmark's 200 views at its top left.
struct ViewScreen {
    std::shared_ptr<ui::Window> window;
    std::vector<std::shared_ptr<ui::Label>> labels;

    ViewScreen() {
        core::RunLoop::main();
        window = ui::Window::create(ui::Screen::bounds());
        window->makeKeyAndVisible();
        labels = benchscreen::addCells(*window, kScale, /*shrinkingLabels=*/false);
    }
    ~ViewScreen() { window->setHidden(true); }
};

void BM_Unchanged(benchmark::State& state, const std::string& deviceName) {
    Device device(deviceName);
    ViewScreen screen;
    ui::ScreenCanvas canvas;
    canvas.render(kScale);
    FrameTimer timer;
    for (auto _ : state)
        timer.frame([&] { drawFrame(canvas); });
    timer.report(state);
    state.counters["views"] = static_cast<double>(screen.labels.size() * 2);
}

void BM_OneLabel(benchmark::State& state, const std::string& deviceName) {
    Device device(deviceName);
    ViewScreen screen;
    ui::ScreenCanvas canvas;
    canvas.render(kScale);
    FrameTimer timer;
    int n = 0;
    for (auto _ : state) {
        ++n;
        screen.labels[static_cast<size_t>(n) % screen.labels.size()]->setText(std::to_string(n));
        timer.frame([&] { drawFrame(canvas); });
    }
    timer.report(state);
}

void BM_NewPicture(benchmark::State& state, const std::string& deviceName) {
    Device device(deviceName);
    ViewScreen screen;
    ui::Renderer::renderScreen(kScale);
    FrameTimer timer;
    for (auto _ : state)
        timer.frame([&] { benchmark::DoNotOptimize(ui::Renderer::renderScreen(kScale)); });
    timer.report(state);
}

// ---- the application's training screen ----

std::shared_ptr<ui::View> withIdentifier(ui::AutomationDriver& driver, const std::string& identifier) {
    auto all =
        driver.findAll([&](const ui::View& view) { return view.accessibilityIdentifier() == identifier; });
    return all.empty() ? nullptr : all.front();
}

bool shows(ui::AutomationDriver& driver, const std::string& className) {
    return !driver
                .findAll([&](const ui::View& view) {
                    auto controller = std::dynamic_pointer_cast<ui::Object>(view.viewController());
                    return controller && controller->className() == className;
                })
                .empty();
}

// The application launched on the manual clock in a fresh data folder, past the login flow,
// level 1 chosen and its first day started: the training screen in its first set.
class TrainingInASet {
public:
    TrainingInASet() {
        core::Log::setMinimumLevel(core::LogLevel::Warning);
        core::setClock(_clock);
        ui::View::setAnimationsEnabled(true);
        core::Config::shared().setValues({});
        ZVNetworkEngine::defaultEngine()->setCallback_queue(
            core::DispatchQueue::createSerial("bench.window"));
        // Sit-ups from the moment the sensors start: after the count-down, one every 2.5 s.
        device::SitUpParameters sitUps;
        sitUps.count = 1000;
        sitUps.leadIn = 6;
        device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(sitUps)));
        device::Application::shared().resetForTesting();
        _delegate = RizareAppDelegate::create();
        device::Application::shared().setDelegate(_delegate);
        device::Application::shared().finishLaunching();
        core::RunLoop::main().runFor(1.5);
        if (std::dynamic_pointer_cast<ZVLoginModuleViewController>(
                _delegate->window()->rootViewController())) {
            _delegate->showMainView();
            core::RunLoop::main().runFor(0.5);
        }
        _driver = std::make_unique<ui::AutomationDriver>(_delegate->window());
        // The first START TRAINING asks for a level (the chooser may have come by itself).
        if (!shows(*_driver, "LevelViewController")) tap("home.startTraining");
        _driver->waitUntil([&] { return shows(*_driver, "LevelViewController"); }, 3);
        _driver->wait(0.5);
        tap("level.button");
        _driver->waitUntil([&] { return !shows(*_driver, "LevelViewController"); }, 5);
        _driver->wait(0.5);
        tap("home.startTraining");
        _driver->wait(1);
        if (shows(*_driver, "TutorialViewController")) {
            tap("tutorial.ok");
            _driver->wait(1);
        }
        _ready = shows(*_driver, "TrainingViewController");
        // Past the count-down, a few sit-ups into the set.
        _driver->wait(12);
    }
    ~TrainingInASet() {
        _driver.reset();
        for (int i = 0; i < 10; ++i)
            if (auto alert = ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
        if (auto window = _delegate->window()) window->setHidden(true);
        core::RunLoop::main().runFor(30);
        device::MotionSource::useNone();
        device::Application::shared().resetForTesting();
        _delegate.reset();
        core::setClock(_previousClock);
    }
    bool ready() const { return _ready; }

private:
    void tap(const std::string& identifier) {
        if (auto view = withIdentifier(*_driver, identifier)) _driver->tap(view);
    }

    TempDataRoot _dataRoot;
    std::shared_ptr<core::Clock> _previousClock = core::sharedClock();
    std::shared_ptr<core::ManualClock> _clock = std::make_shared<core::ManualClock>();
    std::shared_ptr<RizareAppDelegate> _delegate;
    std::unique_ptr<ui::AutomationDriver> _driver;
    bool _ready = false;
};

void BM_WorkoutSet(benchmark::State& state, const std::string& deviceName) {
    Device device(deviceName);
    TrainingInASet training;
    if (!training.ready()) {
        state.SkipWithError("the training screen did not come");
        return;
    }
    ui::ScreenCanvas canvas;
    canvas.render(kScale);
    FrameTimer timer;
    for (auto _ : state) {
        state.PauseTiming();
        core::RunLoop::main().runFor(kFrame);
        state.ResumeTiming();
        timer.frame([&] { drawFrame(canvas); });
    }
    timer.report(state);
}

double worst(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->Iterations(kFramesPerRepetition)
        ->Repetitions(10)
        ->ComputeStatistics("max", worst)
        ->ReportAggregatesOnly(true);
}

[[maybe_unused]] const int registered = [] {
    for (const std::string device : {"phone", "tablet"}) {
        configure(benchmark::RegisterBenchmark(("Unchanged/" + device).c_str(), BM_Unchanged, device));
        configure(benchmark::RegisterBenchmark(("OneLabel/" + device).c_str(), BM_OneLabel, device));
        configure(benchmark::RegisterBenchmark(("WorkoutSet/" + device).c_str(), BM_WorkoutSet, device));
        configure(benchmark::RegisterBenchmark(("NewPicture/" + device).c_str(), BM_NewPicture, device));
    }
    return 0;
}();

} // namespace
