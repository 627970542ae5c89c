// A program that arms the crash reporter over the data root it is given and then dies of the
// signal it is given, for the crash reporter's test (a test cannot crash its own process).
#include "core/Folders.h"
#include "sdk/CrashReporter.h"

#include <csignal>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    core::Folders::setDataRoot(argv[1]);
    sdk::CrashReporter::shared().startWithIdentifier("0123456789abcdef0123456789abcdef");
    const std::string how = argv[2];
    if (how == "segv") raise(SIGSEGV);
    if (how == "abort") std::abort();
    if (how == "exit") return 0;
    return 3;
}
