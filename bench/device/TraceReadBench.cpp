// Reading a sensor trace of 16 MiB, the largest one that is read, made of the shortest lines:
// "peak_bytes_per_file_byte" is what the reading holds allocated at its peak (the file's text
// included) for each byte of the file, and "kept_bytes_per_file_byte" what the trace it answers
// keeps. Every allocation of the program goes through the counting operator new below.
#include "device/Trace.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>

namespace {

std::atomic<size_t> allocated{0};
std::atomic<size_t> peak{0};

void* counted(void* p) {
    if (!p) throw std::bad_alloc();
    const size_t now = allocated += ::malloc_usable_size(p);
    size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void uncounted(void* p) {
    if (!p) return;
    allocated -= ::malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(size_t size) {
    return counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new[](size_t size) {
    return counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new(size_t size, std::align_val_t align) {
    const auto a = static_cast<size_t>(align);
    return counted(std::aligned_alloc(a, (size + a - 1) / a * a));
}
void* operator new[](size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, size_t) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    uncounted(p);
}

namespace {

// A trace file of exactly the largest size: `head`, then `line` over and over, then `tail`,
// blank lines making up the rest.
std::string writeTrace(const std::string& name, const std::string& head, const std::string& line,
                       const std::string& tail) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    const size_t size = device::Trace::kMaxFileBytes;
    std::string text = head;
    text.reserve(size);
    while (text.size() + line.size() + tail.size() <= size)
        text += line;
    text += tail;
    text.append(size - text.size(), '\n');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

void BM_ReadTrace(benchmark::State& state, const std::string& name, const std::string& head,
                  const std::string& line, const std::string& tail) {
    const std::string path = writeTrace("rizare-bench-" + name + ".trace", head, line, tail);
    const auto size = static_cast<double>(device::Trace::kMaxFileBytes);
    size_t held = 0;
    size_t highest = 0;
    for (auto _ : state) {
        const size_t before = allocated.load();
        peak = before;
        device::TraceReadResult read = device::Trace::readFile(path);
        held = allocated.load() - before;
        highest = peak.load() - before;
        if (!read.trace) state.SkipWithError("the trace does not read");
        benchmark::DoNotOptimize(read);
    }
    std::filesystem::remove(path);
    state.counters["peak_bytes_per_file_byte"] = static_cast<double>(highest) / size;
    state.counters["kept_bytes_per_file_byte"] = static_cast<double>(held) / size;
}

} // namespace

// The shortest event line of each size: accelerometer samples, device-motion samples with every
// group, callbacks without a record; and comment lines before the version line, which are kept.
BENCHMARK_CAPTURE(BM_ReadTrace, accelerometer_lines, "a", "version 1\n", "A 0 0 0 0\n", "")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTrace, device_motion_lines, "m", "version 1\n", "M 0 0 0 0 0 0 0 0 0 0 0 0 0\n", "")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTrace, no_record_lines, "n", "version 1\n", "N 0 A\n", "")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTrace, comment_lines, "c", "", "#\n", "version 1\n")->Unit(benchmark::kMillisecond);
