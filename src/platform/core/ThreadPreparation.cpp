/*
 * Holds the process-wide hook and a change count; each thread compares that count with its own
 * before working.
 */
#include "core/ThreadPreparation.h"

#include <atomic>

namespace core {

namespace {

std::atomic<ThreadPreparation> gThreadPreparation{nullptr};
// Counts the hooks set; a thread remembers the count it prepared for.
std::atomic<unsigned> gThreadPreparationGeneration{0};
thread_local unsigned tThreadPreparedGeneration = 0;

} // namespace

void setThreadPreparation(ThreadPreparation prepare) {
    // Stored before the count rises: a thread that sees the new count also sees this hook or a
    // later one.
    gThreadPreparation.store(prepare, std::memory_order_release);
    gThreadPreparationGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void prepareCurrentThread() {
    const unsigned generation = gThreadPreparationGeneration.load(std::memory_order_acquire);
    if (generation == tThreadPreparedGeneration) return;
    tThreadPreparedGeneration = generation;
    if (ThreadPreparation prepare = gThreadPreparation.load(std::memory_order_acquire)) prepare();
}

} // namespace core
