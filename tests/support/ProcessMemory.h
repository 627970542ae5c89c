#pragma once
// The memory the test process holds, as the kernel counts it, and whether that count means
// anything in this build: a sanitizer's shadow memory and quarantine make the resident size no
// measure of what the code under test sets aside.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#else
inline constexpr bool kThreadSanitizer = false;
#endif

inline constexpr bool kSanitizedBuild = kAddressSanitizer || kThreadSanitizer;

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
