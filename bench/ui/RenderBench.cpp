// Frame time of a screen of 200 views (100 labels, 100 images, some with corners and
// borders) rendered at scale 2. The goal is a 60 Hz frame: under 16 ms.
#include "../support/ViewCells.h"

#include "core/RunLoop.h"
#include "ui/Label.h"
#include "ui/Renderer.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct Screen {
    std::shared_ptr<ui::Window> window;
    std::vector<std::shared_ptr<ui::Label>> labels;
};

Screen makeScreen() {
    core::RunLoop::main();
    Screen s;
    s.window = ui::Window::create({0, 0, 320, 480});
    s.window->makeKeyAndVisible();
    s.labels = benchscreen::addCells(*s.window, 2.0, /*shrinkingLabels=*/true);
    s.window->layoutIfNeeded();
    return s;
}

// Nothing changed since the last frame: compositing only.
void BM_Frame200ViewsScale2(benchmark::State& state) {
    Screen s = makeScreen();
    ui::Renderer::renderView(*s.window, 2.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::Renderer::renderView(*s.window, 2.0));
}
BENCHMARK(BM_Frame200ViewsScale2)->Unit(benchmark::kMillisecond);

// Every label's text changes each frame: text laid out and drawn again.
void BM_Frame200ViewsScale2AllTextChanged(benchmark::State& state) {
    Screen s = makeScreen();
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (auto& l : s.labels)
            l->setText(std::to_string(n));
        benchmark::DoNotOptimize(ui::Renderer::renderView(*s.window, 2.0));
    }
}
BENCHMARK(BM_Frame200ViewsScale2AllTextChanged)->Unit(benchmark::kMillisecond);

// The first frame of a new screen: every view draws for the first time.
void BM_FirstFrame200ViewsScale2(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Screen s = makeScreen();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ui::Renderer::renderView(*s.window, 2.0));
    }
}
BENCHMARK(BM_FirstFrame200ViewsScale2)->Unit(benchmark::kMillisecond);

} // namespace
