// Timers fired per second by the main run loop on the manual clock: the cost of every
// timer, delayed call and animation step in the application's simulated time.
#include "core/Clock.h"
#include "core/RunLoop.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class ManualClockScope {
public:
    ManualClockScope()
        : _previous(core::sharedClock()) {
        core::setClock(std::make_shared<core::ManualClock>());
    }
    ~ManualClockScope() { core::setClock(_previous); }

private:
    std::shared_ptr<core::Clock> _previous;
};

// Many one-shot timers spread over 100 distinct moments, all due within one runFor().
void BM_OneShotTimers(benchmark::State& state) {
    ManualClockScope scope;
    auto& loop = core::RunLoop::main();
    const auto count = state.range(0);
    int64_t fired = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i)
            loop.after(0.001 * double(i % 100 + 1), [&fired] { ++fired; });
        loop.runFor(0.1);
    }
    if (fired != count * int64_t(state.iterations())) state.SkipWithError("not every timer fired");
    state.SetItemsProcessed(fired);
}
BENCHMARK(BM_OneShotTimers)->Arg(10)->Arg(1000)->Arg(10000);

// One repeating timer ticking (an animation step or a workout's second counter).
void BM_RepeatingTimerTicks(benchmark::State& state) {
    ManualClockScope scope;
    auto& loop = core::RunLoop::main();
    int64_t ticks = 0;
    auto timer = loop.scheduleTimer(1.0 / 64, true, [&ticks](core::Timer&) { ++ticks; });
    for (auto _ : state)
        loop.runFor(1.0); // 64 ticks
    timer->invalidate();
    state.SetItemsProcessed(ticks);
}
BENCHMARK(BM_RepeatingTimerTicks);

// Repeating timers among many idle ones (screens that keep their timers scheduled).
void BM_TicksAmongPendingTimers(benchmark::State& state) {
    ManualClockScope scope;
    auto& loop = core::RunLoop::main();
    std::vector<std::shared_ptr<core::Timer>> idle;
    for (int64_t i = 0; i < state.range(0); ++i)
        idle.push_back(loop.after(1e6, [] {}));
    int64_t ticks = 0;
    auto timer = loop.scheduleTimer(1.0 / 64, true, [&ticks](core::Timer&) { ++ticks; });
    for (auto _ : state)
        loop.runFor(1.0);
    timer->invalidate();
    for (auto& t : idle)
        t->invalidate();
    state.SetItemsProcessed(ticks);
}
BENCHMARK(BM_TicksAmongPendingTimers)->Arg(100)->Arg(10000);

} // namespace
