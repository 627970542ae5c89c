#pragma once

// The operating-system generation test.
class SystemTools {
public:
    // The system version is 7.0 or later.
    static bool isiOS7OrHigher();
};
