// Frame time of a screen of 200 views (100 labels, 100 images, some with corners and
// borders) rendered at scale 2. The goal is a 60 Hz frame: under 16 ms.
#include "core/RunLoop.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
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

std::shared_ptr<ui::Image> icon(int i) {
    ui::ImageContext ic({24, 24}, false, 2.0);
    auto& g = ic.context();
    g.setFillColor(ui::Color::rgb255(40 + i % 200, 120, 200 - i % 150));
    g.fillEllipse({2, 2, 20, 20});
    g.setFillColor(ui::Color::whiteColor());
    g.fillRect({10, 6, 4, 12});
    return ic.image();
}

Screen makeScreen() {
    core::RunLoop::main();
    Screen s;
    s.window = ui::Window::create({0, 0, 320, 480});
    s.window->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
    s.window->makeKeyAndVisible();
    // 20 rows of 5 cells; each cell holds an image and a label.
    for (int row = 0; row < 20; ++row) {
        for (int col = 0; col < 5; ++col) {
            int i = row * 5 + col;
            double x = col * 64, y = row * 24;
            auto image = ui::ImageView::create(ui::Rect{x + 2, y, 22, 22});
            image->setImage(icon(i));
            image->setContentMode(ui::ContentMode::ScaleAspectFit);
            if (i % 4 == 0) {
                image->layer()->setCornerRadius(6);
                image->layer()->setBorderWidth(1);
                image->layer()->setBorderColor(ui::Color::whiteColor());
                image->setClipsToBounds(true);
            }
            auto label = ui::Label::create(ui::Rect{x + 26, y + 2, 36, 20});
            label->setText("Set " + std::to_string(i));
            label->setFont(i % 2 ? ui::Font::named("ChaletComprime-CologneSixty", 16)
                                 : ui::Font::systemFont(11));
            label->setTextColor(ui::Color::rgb255(255, 212, 0));
            label->setAdjustsFontSizeToFitWidth(i % 3 == 0);
            label->setMinimumScaleFactor(0.5);
            s.window->addSubview(image);
            s.window->addSubview(label);
            s.labels.push_back(label);
        }
    }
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
