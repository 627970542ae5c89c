#pragma once
// The memory the test process holds, as the kernel counts it, and whether that count means
// anything in this build: a sanitizer's shadow memory and quarantine make the resident size no
// measure of what the code under test sets aside.
#include "Sanitizers.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace testsupport {

// A value of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when missing.
inline long statusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return -1;
}

// The process's peak resident memory set to what it holds now; false where the kernel does
// not allow it.
inline bool resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good() && statusKiB("VmHWM:") <= statusKiB("VmRSS:") + 1024;
}

} // namespace testsupport
