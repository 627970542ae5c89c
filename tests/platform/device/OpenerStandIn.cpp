// Stands in for the desktop's opener (xdg-open) in the tests: writes what the system says of
// its own process (/proc/self/status: blocked and ignored signals among it) to the file that
// RIZARE_TEST_OPENER_STATUS names, whole or not at all. A program rather than a script, since
// a shell sets its own signal mask before it runs anything.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main() {
    const char* target = std::getenv("RIZARE_TEST_OPENER_STATUS");
    if (!target) return 2;
    std::ifstream status("/proc/self/status");
    std::ostringstream text;
    text << status.rdbuf();
    const std::string part = std::string(target) + ".part";
    std::ofstream(part) << text.str();
    return std::rename(part.c_str(), target) == 0 ? 0 : 1;
}
