#include "core/RunLoop.h"

#include <cstdio>

int main() {
    auto& loop = core::RunLoop::main();
    loop.runFor(0.1);
    std::puts("rizare: started and stopped");
    return 0;
}
