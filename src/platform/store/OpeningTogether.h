#pragma once
#include "store/PersistentStore.h"

#include <chrono>
#include <memory>
#include <vector>

namespace store {

// One wait for the stores that are opened together (those a launch needs): a store that another
// program holds is waited for at the same time as the others, not one after the other, and the
// stores that are free are had (and kept from other programs) at once.
//
// While an OpeningTogether lives, the opening of a store that another program holds fails at
// once with ErrorCode::InUse instead of waiting, and the store is noted. wait() then tries the
// noted stores again, all of them, each as soon as no other program holds its file, until
// `seconds` after the OpeningTogether began, and answers those still held: their lastError()
// names the file and the programs that hold it at the end of the wait. The openings of every
// thread of the process count while it lives; one lives at a time.
class OpeningTogether {
public:
    explicit OpeningTogether(double seconds);
    ~OpeningTogether();
    OpeningTogether(const OpeningTogether&) = delete;
    OpeningTogether& operator=(const OpeningTogether&) = delete;

    // The noted stores that are still held once the wait is over, in the order they were
    // noted; none when every one could be opened in time. Before each pause between its looks
    // the wait asks PersistentStore::waitGoesOn(): once that answers false the wait is over at
    // once, and the stores still held then are answered, each with a program that held it at its
    // last try (the first the file told).
    std::vector<std::shared_ptr<PersistentStore>> wait();

private:
    friend struct PersistentStore::Impl;
    // Whether one lives.
    static bool active();
    // A store whose opening found its file held meanwhile.
    static void noteHeld(const std::shared_ptr<PersistentStore>& store);

    std::chrono::steady_clock::time_point _deadline;
};

} // namespace store
