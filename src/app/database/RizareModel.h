#pragma once
#include <memory>

namespace store {
class Model;
}

// The model "rizare" of the application's object store: users, training plans with their
// days and sets, completed levels, stored workouts with their sets, and voices.
class RizareModel {
public:
    static constexpr char kName[] = "rizare";

    // Built once; the same object for the whole run.
    static std::shared_ptr<const store::Model> model();
};
