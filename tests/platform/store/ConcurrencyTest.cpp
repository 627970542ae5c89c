#include "StoreFixture.h"

#include "core/RunLoop.h"
#include "store/detail/ContextInternals.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace store;

namespace {

class StoreConcurrency : public storetest::StoreTest {};

// The per-thread pattern: every background thread works in its own private child of the main
// context, saves into it and, now and then, pushes the main and root contexts to the file.
TEST_F(StoreConcurrency, BackgroundContextsWorkSideBySide) {
    auto root = Context::createRoot(newStore(), Context::Concurrency::PrivateQueue);
    auto main = Context::createChild(root, Context::Concurrency::MainQueue);
    auto plan = main->insert("Plan");
    ASSERT_TRUE(main->save() && root->save());
    const std::string planId = plan->objectIdText();

    constexpr int kThreads = 4, kRounds = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto context = Context::createChild(main);
            auto myPlan = context->objectWithIdText(planId);
            if (!myPlan) {
                ++failures;
                return;
            }
            for (int r = 0; r < kRounds; ++r) {
                auto day = context->insert("Day");
                day->setInt("day", t * 1000 + r);
                myPlan->addToMany("days", day);
                auto w = context->insert("Workout");
                w->setInt("userId", t);
                for (int s = 0; s < 2; ++s)
                    w->addToMany("sets", context->insert("WorkoutSet"));
                if (!context->save()) ++failures;
                if (r % 5 == 4 && !(main->save() && root->save())) ++failures;
                auto mine = context->count(FetchRequest("Workout", Predicate::equal("userId", t)));
                if (mine != size_t(r + 1)) ++failures;
                if (context->fetch(FetchRequest("Day")).size() < size_t(r + 1)) ++failures;
            }
        });
    }
    // Meanwhile the main thread reads and writes its own context.
    for (int i = 0; i < 50; ++i) {
        plan->setString("name", "plan " + std::to_string(i));
        main->count(FetchRequest("Workout"));
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_TRUE(main->save() && root->save());

    auto check = openRoot();
    EXPECT_EQ(countIn(check, "Workout"), size_t(kThreads * kRounds));
    EXPECT_EQ(countIn(check, "WorkoutSet", Predicate::isNotNull("workout")), size_t(2 * kThreads * kRounds));
    auto stored = check->objectWithIdText(planId);
    EXPECT_EQ(stored->stringValue("name"), "plan 49");
    auto days = stored->toMany("days");
    ASSERT_EQ(days.size(), size_t(kThreads * kRounds));
    std::vector<int64_t> last(kThreads, -1);
    for (const auto& day : days) {
        int64_t n = day->intValue("day").value_or(-1);
        EXPECT_GT(n % 1000, last[n / 1000]) << "each thread's days stay in its order";
        last[n / 1000] = n % 1000;
    }
}

TEST_F(StoreConcurrency, PerformBlockAndWaitRunsOnTheContextsQueue) {
    auto root = Context::createRoot(newStore(), Context::Concurrency::PrivateQueue);
    auto main = Context::createChild(root, Context::Concurrency::MainQueue);

    std::thread::id ranOn;
    root->performBlockAndWait([&] {
        ranOn = std::this_thread::get_id();
        root->performBlockAndWait([] {}); // nested on its own queue: runs at once
        root->insert("Workout");
    });
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(root->hasChanges());

    std::atomic<bool> done{false};
    std::thread worker([&] {
        main->performBlockAndWait([&] { ranOn = std::this_thread::get_id(); });
        done = true;
        core::RunLoop::main().async([] {}); // wakes the loop to look at `done`
    });
    core::RunLoop::main().runUntil([&] { return done.load(); }, 30);
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A main-queue context holds locks, but its objects are the main thread's screens' data: a
// worker that reads or changes them directly would see or make changes halfway through the
// main thread's work, so development builds stop at once. A worker goes through a private
// child of its own (BackgroundContextsWorkSideBySide), whose saves push the chain on.
TEST(StoreMainQueueDeathTest, AMainQueueContextUsedFromAWorkerEndsTheProcess) {
    if (!detail::mainQueueChecksEnabled()) GTEST_SKIP() << "the main-thread checks are off in this build";
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer runs this suite for its races; a child process that aborts on
    // purpose adds nothing there (the other builds check the assertion).
    GTEST_SKIP() << "not under the thread sanitizer";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    core::RunLoop::main();
    storetest::TempDir dir;
    auto store = PersistentStore::create(dir.path() + "/test.sqlite", storetest::testModel());
    ASSERT_TRUE(store->open());
    auto root = Context::createRoot(store, Context::Concurrency::PrivateQueue);
    auto main = Context::createChild(root, Context::Concurrency::MainQueue);
    auto plan = main->insert("Plan"); // the main thread may
    ASSERT_TRUE(plan);
    const struct {
        const char* name;
        std::function<void()> use;
        const char* message;
    } cases[] = {
        {"fetch", [&] { main->fetch(FetchRequest("Plan")); }, "a fetch of a main-queue context used off"},
        {"insert", [&] { main->insert("Day"); }, "an insert of a main-queue context used off"},
        {"read", [&] { plan->stringValue("name"); }, "an object's value of a main-queue context used off"},
        {"change", [&] { plan->setString("name", "x"); },
         "a change of an object of a main-queue context used off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(std::thread(c.use).join(), c.message);
    }
}

} // namespace
