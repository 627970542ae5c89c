// Reads the training plans of the source tree, checks them and writes the packaged initial
// store of the application.
//
//   rizare_plans <plans folder> <output store file>
#include "app/database/RizareDatabase.h"
#include "core/RunLoop.h"
#include "tools/plans/PlanFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rizare_plans <plans folder> <output store file>\n");
        return 2;
    }
    core::RunLoop::main(); // this thread owns the store's main context
    std::string error;
    auto levels = planfiles::readPlan(argv[1], RizareDatabase::kDefaultTrainingsPlanName, &error);
    if (!levels) {
        std::fprintf(stderr, "rizare_plans: %s\n", error.c_str());
        return 1;
    }
    if (!planfiles::writeStore(*levels, RizareDatabase::kDefaultTrainingsPlanName, argv[2], &error)) {
        std::fprintf(stderr, "rizare_plans: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
