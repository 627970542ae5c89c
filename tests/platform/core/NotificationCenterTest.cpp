/*
 * Checks which observers a notification center calls, in what order and on which thread, and how
 * observers are removed. A registration ends when its Observation token is reset or destroyed, or
 * when its owner is removed, so the tests keep tokens in named locals for as long as they want
 * delivery. Handlers record what they saw in the fixture or in locals, and the tests compare that
 * after posting. The threaded tests use promises, joins and the main run loop to fix the order of
 * events.
 */
#include "support/ManualClockFixture.h"

#include "core/NotificationCenter.h"

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

using core::Notification;
using core::NotificationCenter;
using core::Observation;

class NotificationCenterTest : public ManualClockTest {
protected:
    std::shared_ptr<NotificationCenter> center = NotificationCenter::create();
    std::vector<std::string> calls;
    // The handler keeps its own copy of the name but reaches calls through the fixture without a
    // lock, so it suits only posts delivered on the test's thread.
    NotificationCenter::Handler note(std::string who) {
        return [this, who](const Notification&) { calls.push_back(who); };
    }
};

TEST_F(NotificationCenterTest, DeliversToMatchingObserversInRegistrationOrder) {
    int senderA = 0, senderB = 0;
    // Dropping the returned token would remove the observer at once. The names do not follow the
    // order: o0 is registered last and is expected last.
    auto o1 = center->addObserver("Ping", nullptr, note("any-sender"));
    auto o2 = center->addObserver("Ping", &senderA, note("only-a"));
    auto o3 = center->addObserver("", nullptr, note("every-name"));
    auto o4 = center->addObserver("Pong", nullptr, note("pong"));
    auto o5 = center->addObserver("Ping", &senderB, note("only-b"));
    auto o0 = center->addObserver("Ping", nullptr, note("last"));

    // An empty observer name matches every name and a null observer object every sender. A post
    // with a null sender reaches only observers without a sender filter, so "Ping" from nobody
    // skips only-a and only-b.
    struct Case {
        std::string name;
        const void* object;
        std::vector<std::string> expected;
    } cases[] = {
        {"Ping", &senderA, {"any-sender", "only-a", "every-name", "last"}},
        {"Ping", &senderB, {"any-sender", "every-name", "only-b", "last"}},
        {"Ping", nullptr, {"any-sender", "every-name", "last"}},
        {"Pong", &senderA, {"every-name", "pong"}},
        {"Other", nullptr, {"every-name"}},
    };
    for (auto& c : cases) {
        calls.clear();
        center->post(c.name, c.object);
        EXPECT_EQ(calls, c.expected) << c.name;
    }
}

TEST_F(NotificationCenterTest, RemovalDuringDeliveryIsHonouredAdditionsWaitForTheNextPost) {
    // The tokens are declared before the handlers that capture them by reference, since the
    // handlers reset or assign them during delivery.
    Observation second, self, added;
    auto first = center->addObserver("N", nullptr, [&](const Notification&) {
        calls.push_back("first");
        second.reset(); // a later observer, removed before its turn
        // The check keeps the second post from registering another observer and replacing this
        // token.
        if (!added) added = center->addObserver("N", nullptr, note("added"));
    });
    second = center->addObserver("N", nullptr, note("second"));
    self = center->addObserver("N", nullptr, [&](const Notification&) {
        calls.push_back("self");
        self.reset(); // removes itself while its handler runs
    });
    auto last = center->addObserver("N", nullptr, note("last"));

    // In this post "first" removes "second" before its turn, and "added" is registered too late to
    // take part. The next post no longer has "self", and "added" comes after "last" because it was
    // registered later.
    center->post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self", "last"}));
    calls.clear();
    center->post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "last", "added"}));
}

TEST_F(NotificationCenterTest, TokensAndOwnersRemoveObservers) {
    int owner = 0, sender = 0;
    {
        auto scoped = center->addObserver("N", nullptr, note("scoped"));
        // The move hands over the registration. The moved-to token ends it at the closing brace,
        // so "scoped" appears in no later result.
        Observation moved = std::move(scoped);
        EXPECT_FALSE(scoped);
        EXPECT_TRUE(moved);
    }
    // No token is kept here: these registrations last until they are removed by owner.
    center->addObserverForOwner(&owner, "N", nullptr, note("owner-n"));
    center->addObserverForOwner(&owner, "M", nullptr, note("owner-m"));
    center->addObserverForOwner(&owner, "N", &sender, note("owner-n-sender"));
    auto withOwner = center->addObserver("N", nullptr, note("token-with-owner"), &owner);

    center->post("N", &sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"owner-n", "owner-n-sender", "token-with-owner"}));

    calls.clear();
    // Name and sender narrow the removal. "owner-n" has the same owner and name but was registered
    // without a sender, so it stays.
    center->removeObserver(&owner, "N", &sender);
    center->post("N", &sender);
    center->post("M");
    EXPECT_EQ(calls, (std::vector<std::string>{"owner-n", "token-with-owner", "owner-m"}));

    calls.clear();
    // The owner alone removes its registrations under any name, including the one that also has a
    // token.
    center->removeObserver(&owner);
    center->post("N");
    center->post("M");
    EXPECT_TRUE(calls.empty());
    withOwner.reset(); // already gone: harmless
}

TEST_F(NotificationCenterTest, UserInfoAndUserObject) {
    core::Dictionary seen;
    auto o = center->addObserver("N", nullptr, [&](const Notification& n) {
        seen = n.userInfo;
        calls.push_back(n.userObject().stringOr("none"));
    });
    center->post("N", nullptr, {{core::kUserObjectKey, "word"}, {"count", 3}});
    // Without user info the user object is null and reads as "none", and seen is overwritten with
    // an empty dictionary.
    center->post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"word", "none"}));
    EXPECT_TRUE(seen.empty());
}

TEST_F(NotificationCenterTest, ObserverTokenOutlivingItsCenterIsHarmless) {
    auto token = center->addObserver("N", nullptr, note("x"));
    // This drops the fixture's reference, so the token is reset after its center may already be
    // gone.
    center.reset();
    token.reset();
}

TEST_F(NotificationCenterTest, PostFromAWorkerDeliversOnTheWorker) {
    // Starting from true makes the check fail also when the handler never runs.
    std::atomic<bool> onMain{true};
    auto o = center->addObserver("N", nullptr,
                                 [&](const Notification&) { onMain = core::RunLoop::isMainThread(); });
    std::thread([&] { center->post("N"); }).join();
    EXPECT_FALSE(onMain);
}

TEST_F(NotificationCenterTest, PostOnMainFromAWorker) {
    int sender = 0;
    // Plain bools are enough because the handler runs on the main thread, inside runUntil, and not
    // on the worker.
    bool delivered = false, onMain = false;
    auto o = center->addObserver("N", &sender, [&](const Notification& n) {
        delivered = true;
        onMain = core::RunLoop::isMainThread();
        EXPECT_EQ(n.objectAs<int>(), &sender);
        EXPECT_EQ(n.userObject().intOr(0), 7);
    });
    std::thread([&] { center->postOnMain({"N", &sender, {{core::kUserObjectKey, 7}}}); }).join();
    EXPECT_FALSE(delivered); // not before the main loop turns
    EXPECT_TRUE(loop().runUntil([&] { return delivered; }));
    EXPECT_TRUE(onMain);
}

// An observer that captured an object may be removed by the object's owner while a worker is
// inside its handler: the removal returns only after that call has ended, and no call starts
// after it. A handler that removes itself on a worker does not wait for itself.
TEST_F(NotificationCenterTest, RemovalWaitsForAHandlerRunningOnAnotherThread) {
    // entered says that the handler is running, release lets it go on, and removing says that the
    // remover is about to reset the token.
    std::promise<void> entered, release, removing;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    std::atomic<bool> handlerEnded{false};
    auto observation = center->addObserver("N", nullptr, [&](const Notification&) {
        // Only the first call signals and waits. A second set_value on the same promise would
        // throw.
        if (++calls == 1) {
            entered.set_value();
            released.wait();
        }
        handlerEnded = true;
    });
    std::thread poster([&] { center->post("N"); });
    entered.get_future().wait();

    bool endedWhenRemoved = false;
    std::thread remover([&] {
        removing.set_value();
        observation.reset();
        // Read straight after the reset returns: if the removal did not wait for the handler, this
        // could still be false.
        endedWhenRemoved = handlerEnded;
        center->post("N"); // after the removal: not delivered
    });
    removing.get_future().wait();
    release.set_value();
    remover.join();
    poster.join();
    EXPECT_TRUE(endedWhenRemoved);
    EXPECT_EQ(calls, 1);

    std::atomic<int> selfCalls{0};
    Observation self;
    self = center->addObserver("N", nullptr, [&](const Notification&) {
        ++selfCalls;
        self.reset();
    });
    // The first post removes the observer from inside its own call, where waiting for that call to
    // end would never return. The second post finds no one.
    std::thread([&] {
        center->post("N");
        center->post("N");
    }).join();
    EXPECT_EQ(selfCalls, 1);
}

TEST_F(NotificationCenterTest, ConcurrentRegistrationPostingAndRemoval) {
    std::atomic<int> received{0};
    auto steady = center->addObserver("N", nullptr, [&](const Notification&) { ++received; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // The temporary token registers and removes an observer on each pass, so the list
                // changes while other threads deliver from it.
                auto temp = center->addObserver("N", nullptr, [](const Notification&) {});
                center->post("N");
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // 4 threads post 200 times each, and the steady observer must miss none and get none twice.
    EXPECT_EQ(received, 800);
}

TEST_F(NotificationCenterTest, DefaultCenterIsOneInstance) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    // The default center outlives the test, while the handler points into the fixture. The token
    // removes the observer before the fixture is destroyed.
    auto o = NotificationCenter::defaultCenter().addObserver("core.test.N", nullptr, note("default"));
    NotificationCenter::defaultCenter().post("core.test.N");
    EXPECT_EQ(calls, std::vector<std::string>{"default"});
}
