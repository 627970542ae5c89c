// The workout sync end to end: 1,000 stored workouts uploaded one at a time (with the download
// that follows and finds them stored), and 1,000 sessions downloaded into an empty store in
// pages of 20. Items are workouts; compare the time per workout with the time per call of
// bench_network's BM_EngineCalls.
#include "app/database/RizareDatabase.h"
#include "app/database/RizareModel.h"
#include "app/server/RizareServer.h"
#include "common/BasicCoreDataApplication.h"
#include "fakes/webservice/FakeWebService.h"
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"

#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "core/UserDefaults.h"
#include "store/Context.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr int kWorkouts = 1000;
constexpr uint64_t kGlobalUserId = 4242;

// A set-up write that fails leaves nothing worth measuring.
void require(bool written, const char* what) {
    if (written) return;
    core::logError("SyncBench", "%@ could not be written", what);
    std::abort();
}

class BenchStoreOwner : public BasicCoreDataApplication {
public:
    std::optional<std::string> dataModelName() const override { return std::string(RizareModel::kName); }

protected:
    std::shared_ptr<const store::Model> compiledModelNamed(const std::string& name) const override {
        return name == RizareModel::kName ? RizareModel::model() : nullptr;
    }
};

struct Set : LoggableSet {
    int done = 0;
    int repetitions() const override { return 0; }
    int actualRepetitions() const override { return done; }
    int pauseSeconds() const override { return 60; }
    int actualPauseSeconds() const override { return 60; }
    double duration() const override { return 30; }
    bool failed() const override { return false; }
};

struct Workout : LoggableWorkout {
    core::Date start;
    std::vector<std::shared_ptr<const LoggableSet>> sets;
    int type() const override { return kRizareDefaultWorkoutType; }
    std::optional<core::Date> startDate() const override { return start; }
    int totalRepetitions() const override { return 36; }
    double totalDuration() const override { return 90; }
    double totalPause() const override { return 120; }
    bool failed() const override { return false; }
    int totalWorkoutAndPauseCaloriesForWeight(float) const override { return 20; }
    std::vector<std::shared_ptr<const LoggableSet>> loggableSets() const override { return sets; }
};

// A data root, a store with one logged-in user, the fake service and the server.
struct World {
    std::string root;
    std::shared_ptr<BenchStoreOwner> owner;
    std::shared_ptr<RizareDatabase> db;
    UserEntity user;
    fakews::FakeWebService fake;
    std::shared_ptr<ZVNetworkEngine> engine;
    std::shared_ptr<RizareServer> server;
    int finished = 0;
    core::Observation observation;

    World() {
        char pattern[] = "/tmp/sync-bench-XXXXXX";
        root = ::mkdtemp(pattern) ? pattern : "";
        core::Folders::setDataRoot(root);
        core::FileSystem::createDirectories(root + "/package");
        core::Bundle::setMainBundlePath(root + "/package");
        owner = std::make_shared<BenchStoreOwner>();
        owner->setupInitialDatabaseIfNotExists();
        db = RizareDatabase::create(owner);
        user = db->createNewUserWithId(2);
        user.setGlobalId(static_cast<int64_t>(kGlobalUserId));
        require(db->save(), "the user");

        fakews::Account account;
        account.globalId = kGlobalUserId;
        account.email = "anna@example.com";
        account.password = "secret";
        fake.addAccount(account);
        fake.setSyncNow(1767225600000);
        fake.start();
        fake.logIn(kGlobalUserId);
        engine = ZVNetworkEngine::create();
        engine->setServerDomain(fake.serverDomain());
        engine->setAppKey(fake.options().appKey);
        engine->setAppSecret(fake.options().appSecret);
        engine->setAppVersion("1.0");
        auto networkUser = std::make_shared<ZVNetworkUser>();
        networkUser->setEmail(account.email);
        networkUser->setPassword(account.password);
        networkUser->setGlobalId(kGlobalUserId);
        engine->setUser(networkUser);
        server = RizareServer::create();
        server->setDatabase(db);
        server->setNetworkEngine(engine);
        server->setGamificationModule(ZVMGamificationModule::create());
        observation = core::NotificationCenter::defaultCenter().addObserver(
            WorkoutSyncDidFinishNotification, nullptr, [this](const core::Notification&) { ++finished; });
    }

    ~World() {
        observation.reset();
        engine->cancelAllRequests();
        fake.stop();
        core::RunLoop::main().runPending();
        server.reset();
        db.reset();
        owner.reset();
        core::Bundle::setMainBundlePath("");
        core::Folders::setDataRoot({});
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void logWorkouts(int count) {
        for (int i = 0; i < count; ++i) {
            auto w = std::make_shared<Workout>();
            w->start = core::Date(1760000000.0 + i * 3600.0);
            for (int done : {10, 12, 14}) {
                auto s = std::make_shared<Set>();
                s->done = done;
                w->sets.push_back(s);
            }
            require(db->logWorkoutForUserAndTrainingsDay(w, user, {}), "a workout");
        }
    }

    // Runs one sync to the end of its download; false when it did not end in time.
    bool sync() {
        const int before = finished;
        server->syncWorkoutsForUser(user);
        return core::RunLoop::main().runUntil([&] { return finished > before; }, 600.0);
    }

    // The stored workouts gone (not on the service) and the sync time forgotten: the next
    // sync downloads everything into an empty store.
    void forgetLocally() {
        for (const auto& w : db->workoutsForUser(user))
            require(owner->managedObjectContext()->deleteObject(w.object()), "a deletion");
        require(db->save(), "the deletions");
        core::UserDefaults::standard().removeObjectForKey("LastSyncTimestampDefaultsKey_4242");
    }
};

void BM_SyncUp(benchmark::State& state) {
    core::RunLoop::main();
    core::Log::setMinimumLevel(core::LogLevel::Warning);
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->logWorkouts(kWorkouts);
        state.ResumeTiming();
        if (!world->sync() || world->fake.syncSessions(kGlobalUserId).size() != kWorkouts ||
            !world->db->localWorkoutsForUser(world->user).empty())
            state.SkipWithError("the upload did not complete");
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kWorkouts);
}

void BM_SyncDown(benchmark::State& state) {
    core::RunLoop::main();
    core::Log::setMinimumLevel(core::LogLevel::Warning);
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->logWorkouts(kWorkouts);
        bool ok = world->sync();
        world->forgetLocally();
        state.ResumeTiming();
        ok = ok && world->sync() && world->db->workoutsForUser(world->user).size() == kWorkouts;
        if (!ok) state.SkipWithError("the download did not complete");
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kWorkouts);
}

} // namespace

BENCHMARK(BM_SyncUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SyncDown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
