// Loading and applying the application's style sheet. The goal: the load line's time stays
// under 10 ms; the bare libyaml parse of the same files is the floor to compare with.
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "frameworks/stylesheet/ZVDefaultStyleSheet.h"
#include "frameworks/stylesheet/ZVStyleSheetImportReader.h"
#include "frameworks/stylesheet/ZVStyleSheetTools.h"
#include "ui/Button.h"

#include <benchmark/benchmark.h>
#include <yaml.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kLoadGoalMs = 10.0;

std::string sheetPath() {
    auto path = ZVStyleSheetTools::getFullFilePath("VorarStylesheet");
    if (!path) {
        std::fprintf(stderr, "VorarStylesheet.yaml not found in the package\n");
        std::exit(1);
    }
    return *path;
}

// The load line's milliseconds, read from the line itself.
struct LoadLineReader {
    double lastMs = -1;
    LoadLineReader() {
        core::Log::setSink([this](core::LogLevel, const std::string& line) {
            auto open = line.rfind('(');
            if (line.rfind("Style > parsed ", 0) == 0 && open != std::string::npos)
                lastMs = std::atof(line.c_str() + open + 1);
        });
    }
    ~LoadLineReader() { core::Log::setSink({}); }
};

void BM_LoadApplicationStyleSheet(benchmark::State& state) {
    core::RunLoop::main();
    std::string path = sheetPath();
    LoadLineReader reader;
    double worst = 0, total = 0;
    int64_t loads = 0;
    for (auto _ : state) {
        ZVDefaultStyleSheet sheet(path);
        benchmark::DoNotOptimize(sheet.stylesDict().size());
        worst = std::max(worst, reader.lastMs);
        total += reader.lastMs;
        ++loads;
    }
    state.counters["logged_ms"] = loads ? total / static_cast<double>(loads) : 0;
    state.counters["logged_ms_worst"] = worst;
    if (total / static_cast<double>(std::max<int64_t>(loads, 1)) >= kLoadGoalMs)
        state.SkipWithError("the load line reports 10 ms or more");
}
BENCHMARK(BM_LoadApplicationStyleSheet)->Unit(benchmark::kMillisecond);

void BM_BareLibyamlParse(benchmark::State& state) {
    // The files of one load, read and parsed by libyaml alone (events only, nothing built).
    ZVStyleSheetImportReader imports;
    std::vector<std::string> files;
    for (auto& name : imports.parseImports(sheetPath()).value_or(std::vector<std::string>{}))
        if (auto p = ZVStyleSheetTools::getFullFilePath(name)) files.push_back(*p);
    for (auto _ : state) {
        for (auto& file : files) {
            auto text = core::FileSystem::readFile(file);
            yaml_parser_t parser;
            yaml_parser_initialize(&parser);
            yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text->data()),
                                         text->size());
            yaml_event_t event;
            bool done = false;
            while (!done && yaml_parser_parse(&parser, &event)) {
                done = event.type == YAML_STREAM_END_EVENT;
                yaml_event_delete(&event);
            }
            yaml_parser_delete(&parser);
        }
    }
}
BENCHMARK(BM_BareLibyamlParse)->Unit(benchmark::kMillisecond);

void BM_ApplyEveryStyle(benchmark::State& state) {
    core::RunLoop::main();
    core::Log::setSink([](core::LogLevel, const std::string&) {});
    ZVDefaultStyleSheet sheet(sheetPath());
    std::vector<std::string> names;
    for (auto& [name, style] : sheet.stylesDict())
        names.push_back(name);
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 100, 40});
    for (auto _ : state)
        for (auto& name : names)
            sheet.styleElementWithSingleStyle(*button, name);
    state.counters["styles"] = static_cast<double>(names.size());
    core::Log::setSink({});
}
BENCHMARK(BM_ApplyEveryStyle)->Unit(benchmark::kMicrosecond);

} // namespace
