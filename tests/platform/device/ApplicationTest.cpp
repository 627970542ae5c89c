/*
 * Tests the list of scheduled local notifications and the life cycle of the shared Application,
 * both on a manual clock. The notification tests create a LocalNotificationCenter on a file,
 * destroy it and create another, which plays the part of a restart. The application tests install
 * an Events delegate that writes a word for each callback into a vector, often with a
 * NotificationCenter observer beside it, and compare the complete sequence with the expected one.
 * Since Application::shared() outlives a test, its state is reset after each.
 */
#include "ClockFixture.h"

#include "device/Application.h"
#include "device/LocalNotifications.h"

#include "core/NotificationCenter.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Gives each test an unused file path, and clears the folder away before and after.
class LocalNotificationsTest : public ManualClockTest {
protected:
    void SetUp() override {
        // Goes first, so that the manual clock is in place before a test takes a date from it.
        // TearDown undoes the steps in reverse.
        ManualClockTest::SetUp();
        // The process id keeps test runs that happen at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("rizare-notifications-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // Neither folder on this path is created here, so a first save into it has to create them.
        file = (dir / "Library" / "LocalNotifications.json").string();
    }
    void TearDown() override {
        fs::remove_all(dir);
        ManualClockTest::TearDown();
    }

    // Counts from the clock at the time of the call, so two calls with the same argument give
    // equal reminders only if the clock has not moved between them.
    device::LocalNotification reminder(double inSeconds) {
        device::LocalNotification n;
        n.fireDate = core::Date(core::now() + inSeconds);
        n.timeZone = "Europe/Berlin";
        n.alertBody = "Your next training is due!";
        n.alertAction = "Open";
        n.soundName = device::kDefaultNotificationSoundName;
        // Mixes text, an integer, a date with a fraction and a nested list, so that comparing a
        // reloaded reminder also shows whether each type came through the file.
        n.userInfo = {{"NextTrainingReminder", "Sit-ups"},
                      {"level", 3},
                      {"when", core::Date(1000.5)},
                      {"list", core::Array{1.5, true, "x"}}};
        return n;
    }

    fs::path dir;
    std::string file;
};

TEST_F(LocalNotificationsTest, SurvivesARestartAndIsDeliveredWhenDue) {
    // Kept in a variable, as the same reminder is compared before the restart, after it and on
    // delivery.
    auto scheduled = reminder(3600);
    {
        auto first = device::LocalNotificationCenter::create(file);
        // The later reminder is scheduled first, so the order of the list cannot be mere insertion
        // order.
        first->scheduleLocalNotification(reminder(7200));
        first->scheduleLocalNotification(scheduled);
        ASSERT_EQ(first->scheduledLocalNotifications().size(), 2u);
        EXPECT_EQ(first->scheduledLocalNotifications()[0], scheduled); // soonest first
    }
    // The next run of the application.
    auto second = device::LocalNotificationCenter::create(file);
    auto listed = second->scheduledLocalNotifications();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], scheduled);

    std::vector<std::pair<double, device::LocalNotification>> delivered;
    second->setDeliveryHandler([&](const device::LocalNotification& n) {
        EXPECT_TRUE(core::RunLoop::isMainThread());
        delivered.emplace_back(core::now(), n);
    });
    double start = core::now();
    // Stops one second short of the due time to show that nothing is delivered early; the next
    // second reaches exactly 3600.
    core::RunLoop::main().runFor(3599);
    EXPECT_TRUE(delivered.empty());
    core::RunLoop::main().runFor(1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_NEAR(delivered[0].first - start, 3600, 1e-3);
    EXPECT_EQ(delivered[0].second, scheduled);
    // The reminder due at 7200 is still waiting.
    EXPECT_EQ(second->scheduledLocalNotifications().size(), 1u);
    // Delivered ones are gone for the next run too.
    EXPECT_EQ(device::LocalNotificationCenter::create(file)->scheduledLocalNotifications().size(), 1u);
}

TEST_F(LocalNotificationsTest, CancelOneOrAllAndDropWhatFiredWhileNotRunning) {
    auto center = device::LocalNotificationCenter::create(file);
    auto a = reminder(60), b = reminder(120);
    // Makes the two differ in more than their date.
    b.alertBody = "other";
    center->scheduleLocalNotification(a);
    center->scheduleLocalNotification(b);
    device::LocalNotification undated;
    center->scheduleLocalNotification(undated); // nothing without a date
    // Cancelling takes a notification by value and removes the equal one from the list; there is
    // no handle to keep.
    center->cancelLocalNotification(a);
    ASSERT_EQ(center->scheduledLocalNotifications(), (std::vector<device::LocalNotification>{b}));
    // Destroys the center before the clock moves, so that nobody is there to deliver b at 120.
    center.reset();

    clock->advance(600); // not running when b fell due
    auto later = device::LocalNotificationCenter::create(file);
    // b was due 480 seconds ago, and the new center drops it from its list instead of keeping it.
    EXPECT_TRUE(later->scheduledLocalNotifications().empty());
    later->scheduleLocalNotification(reminder(10));
    later->cancelAllLocalNotifications();
    // Asks a new center on the same file, since the cancellation has to be saved and not only made
    // in memory.
    EXPECT_TRUE(device::LocalNotificationCenter::create(file)->scheduledLocalNotifications().empty());
}

TEST_F(LocalNotificationsTest, AnUnreadableListIsIgnored) {
    fs::create_directories(fs::path(file).parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the center reads it.
    std::ofstream(file) << "{ not json";
    auto center = device::LocalNotificationCenter::create(file);
    EXPECT_TRUE(center->scheduledLocalNotifications().empty());
    // A list that could not be read does not block later saves: the new entry is written and found
    // again.
    center->scheduleLocalNotification(reminder(5));
    EXPECT_EQ(device::LocalNotificationCenter::create(file)->scheduledLocalNotifications().size(), 1u);
}

// Writes one entry per callback, so a test can compare the whole sequence at once. It does not own
// the vector, which therefore has to be declared before the delegate and outlive it.
struct Events : device::ApplicationDelegate {
    std::vector<std::string>* log;
    explicit Events(std::vector<std::string>* l)
        : log(l) {}
    bool applicationDidFinishLaunchingWithOptions(device::Application&,
                                                  const device::LaunchOptions& o) override {
        // A launch without a URL is logged with a dash, so that it can be told from one with a
        // URL.
        log->push_back("launch " + o.url.value_or("-"));
        return true;
    }
    void applicationWillResignActive(device::Application&) override { log->push_back("resign"); }
    void applicationDidBecomeActive(device::Application&) override { log->push_back("active"); }
    void applicationDidEnterBackground(device::Application&) override { log->push_back("background"); }
    void applicationWillEnterForeground(device::Application&) override { log->push_back("foreground"); }
    void applicationWillTerminate(device::Application&) override { log->push_back("terminate"); }
    void applicationDidReceiveMemoryWarning(device::Application&) override { log->push_back("memory"); }
    bool applicationOpenURLSourceApplication(device::Application&, const std::string& url,
                                             const std::string&) override {
        log->push_back("url " + url);
        return true;
    }
    void applicationDidReceiveLocalNotification(device::Application&,
                                                const device::LocalNotification& n) override {
        log->push_back("notification " + n.alertBody);
    }
};

class ApplicationTest : public ManualClockTest {
protected:
    void TearDown() override {
        // The application is shared by all tests in the process; without this, state left by one
        // would be the starting point of the next.
        device::Application::shared().resetForTesting();
        ManualClockTest::TearDown();
    }
};

TEST_F(ApplicationTest, LifeCycleReachesTheDelegateBeforeTheNotification) {
    auto& app = device::Application::shared();
    std::vector<std::string> log;
    auto delegate = std::make_shared<Events>(&log);
    app.setDelegate(delegate);
    // With an empty name the observer hears each notification that the application posts, whatever
    // it is called. It writes into the delegate's vector, so the order between the two can be read
    // off.
    core::Observation any = core::NotificationCenter::defaultCenter().addObserver(
        "", &app, [&](const core::Notification& n) { log.push_back(n.name); });

    app.finishLaunching({.url = "rizare://open", .sourceApplication = {}});
    app.becomeActive();
    EXPECT_EQ(app.applicationState(), device::ApplicationState::Active);
    app.resignActive();
    app.enterBackground();
    EXPECT_EQ(app.applicationState(), device::ApplicationState::Background);
    app.enterForeground();
    app.receiveMemoryWarning();
    EXPECT_TRUE(app.receiveURL("rizare://callback?x=1", "other"));
    app.terminate();

    // Each step appears as a pair, delegate first and notification second. The URL received while
    // running is the exception: it reaches only the delegate.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "launch rizare://open", device::kApplicationDidFinishLaunchingNotification, "active",
                       device::kApplicationDidBecomeActiveNotification, "resign",
                       device::kApplicationWillResignActiveNotification, "background",
                       device::kApplicationDidEnterBackgroundNotification, "foreground",
                       device::kApplicationWillEnterForegroundNotification, "memory",
                       device::kApplicationDidReceiveMemoryWarningNotification, "url rizare://callback?x=1",
                       "terminate", device::kApplicationWillTerminateNotification}));
}

TEST_F(ApplicationTest, EachStepOfTheLifeCycleIsTakenOnceAndInOrder) {
    using State = device::ApplicationState;
    using Steps = std::function<void(device::Application&)>;
    const std::string url = "mfpzelvorrizare://open";
    // A series of calls, what the delegate and the bring-forward handler should hear, and the
    // state at the end. Calls that change nothing must leave no trace in heard.
    struct Case {
        const char* name;
        Steps steps;
        std::vector<std::string> heard;
        State state;
    };
    const std::vector<Case> cases = {
        {"a focus reported twice, a resign while inactive",
         [](auto& app) {
             // The application is already inactive after a reset, so this first call is not
             // reported.
             app.resignActive();
             app.becomeActive();
             app.becomeActive();
             app.resignActive();
             app.resignActive();
         },
         {"active", "resign"},
         State::Inactive},
        {"minimised while active: resigns first; minimised and hidden are one background",
         [](auto& app) {
             app.becomeActive();
             // The application is still active here, so a resign is reported before the
             // background. The second call and the resign after it change nothing.
             app.enterBackground();
             app.enterBackground();
             app.resignActive();
         },
         {"active", "resign", "background"},
         State::Background},
        {"the foreground only after the background, once",
         [](auto& app) {
             // Ignored, because the application is not in the background yet. The same call takes
             // effect only after enterBackground(), and leads to Inactive, not to Active.
             app.enterForeground();
             app.becomeActive();
             app.enterForeground();
             app.enterBackground();
             app.enterForeground();
             app.enterForeground();
         },
         {"active", "resign", "background", "foreground"},
         State::Inactive},
        {"active again from the background: the foreground first",
         [](auto& app) {
             app.enterBackground();
             // Goes through the foreground step by itself, so the delegate never sees an
             // activation straight from the background.
             app.becomeActive();
         },
         {"background", "foreground", "active"},
         State::Active},
        {"a URL of another program while active: it had the user, so a resign first",
         [&](auto& app) {
             app.becomeActive();
             // The window is brought forward first, then the resign is reported, the URL delivered
             // and the activation reported. The application thus ends Active, as it began, but the
             // delegate hears both changes.
             app.bringForwardWithURL(url);
         },
         {"active", "front", "resign", "url " + url, "active"},
         State::Active},
        {"a URL of another program while inactive",
         [&](auto& app) { app.bringForwardWithURL(url); },
         {"front", "url " + url, "active"},
         State::Active},
        {"a URL of another program in the background",
         [&](auto& app) {
             app.enterBackground();
             // The foreground step replaces the resign here, since an application in the
             // background has already resigned.
             app.bringForwardWithURL(url);
         },
         {"background", "front", "foreground", "url " + url, "active"},
         State::Active},
    };
    // Translates notification names into the words used by Events, so that both lists can be
    // compared directly.
    const std::map<std::string, std::string> stepOf = {
        {device::kApplicationWillResignActiveNotification, "resign"},
        {device::kApplicationDidBecomeActiveNotification, "active"},
        {device::kApplicationDidEnterBackgroundNotification, "background"},
        {device::kApplicationWillEnterForegroundNotification, "foreground"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& app = device::Application::shared();
        // Puts each case back to the inactive starting state, whatever the case before it ended
        // in.
        app.resetForTesting();
        std::vector<std::string> heard, posted;
        auto delegate = std::make_shared<Events>(&heard);
        app.setDelegate(delegate);
        app.setBringForwardHandler([&] { heard.push_back("front"); });
        core::Observation any =
            core::NotificationCenter::defaultCenter().addObserver("", &app, [&](const core::Notification& n) {
                auto step = stepOf.find(n.name);
                // A notification without a translation keeps its full name, which then shows up as
                // a mismatch.
                posted.push_back(step == stepOf.end() ? n.name : step->second);
            });
        c.steps(app);
        EXPECT_EQ(heard, c.heard);
        // The observers hear the same steps as the delegate.
        std::vector<std::string> steps;
        // Bringing forward and URLs have no notification of their own, so they are left out of
        // what the observers should hear. Searching backwards from position 0 tests for the prefix
        // "url ".
        for (const std::string& h : c.heard)
            if (h != "front" && h.rfind("url ", 0) != 0) steps.push_back(h);
        EXPECT_EQ(posted, steps);
        EXPECT_EQ(app.applicationState(), c.state);
    }
}

TEST_F(ApplicationTest, SystemServicesAreRecorded) {
    auto& app = device::Application::shared();
    EXPECT_TRUE(app.openURL("https://example.invalid/rate"));
    EXPECT_FALSE(app.openURL("rizare.pro://"));
    // A URL that could not be opened is recorded too, in the order of the calls.
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"https://example.invalid/rate", "rizare.pro://"}));

    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(app.isIdleTimerDisabled());

    std::set<device::BackgroundTaskIdentifier> ids;
    std::vector<std::thread> threads;
    std::mutex mutex;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            app.setNetworkActivityIndicatorVisible(true);
            // The expiry callback fails the test if it is ever called.
            auto id = app.beginBackgroundTask([] { ADD_FAILURE() << "never expires"; });
            // Guards the set, which four threads fill; the calls on the application before it are
            // made without this lock.
            std::lock_guard lock(mutex);
            ids.insert(id);
        });
    }
    for (auto& t : threads)
        t.join();
    // A set drops duplicates, so four entries mean that no two threads were given the same
    // identifier.
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.count(device::kInvalidBackgroundTask), 0u);
    EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
    // Lets an hour of manual time pass while the four tasks are still open, giving an expiry the
    // chance to show.
    core::RunLoop::main().runFor(3600);
    for (auto id : ids)
        app.endBackgroundTask(id);
    EXPECT_EQ(app.backgroundTaskCount(), 0u);
}

TEST_F(ApplicationTest, DueLocalNotificationGoesToTheDelegate) {
    auto& app = device::Application::shared();
    std::vector<std::string> log;
    auto delegate = std::make_shared<Events>(&log);
    app.setDelegate(delegate);
    app.setLocalNotificationsFile({});
    device::LocalNotification n;
    n.fireDate = core::Date(core::now() + 30);
    n.alertBody = "due";
    app.scheduleLocalNotification(n);
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 1u);
    // Runs one second past the due time. No delivery handler is set by the test: the application
    // itself passes the notification on to its delegate and takes it off the list.
    core::RunLoop::main().runFor(31);
    EXPECT_EQ(log, (std::vector<std::string>{"notification due"}));
    EXPECT_TRUE(app.scheduledLocalNotifications().empty());
}

} // namespace
