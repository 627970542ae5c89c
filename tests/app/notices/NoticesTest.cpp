// The web service's notices: how often they are asked for and where, and the notice screen
// (its window above the alerts, sliding in and out, links that leave the application).
#include "app/notices/ZVPullNotificationViewController.h"
#include "app/notices/ZVPullNotificationsRequester.h"
#include "fakes/webservice/FakeWebService.h"
#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "platform/core/TempDataRoot.h"
#include "support/Wait.h"
#include "support/net/FakeHttpServer.h"
#include "support/net/GzipBomb.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "device/Application.h"
#include "device/Device.h"
#include "support/PictureFolder.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The service's account and the engine's user must carry the same id, so both take it from here.
constexpr uint64_t kUserId = 4711;

// A notice with nothing but its address; std::nullopt stands for one sent without any, which is
// not the same as an empty string.
ZVNetworkNotification notice(std::optional<std::string> url) {
    ZVNetworkNotification n;
    n.setNotificationUrl(std::move(url));
    return n;
}

// Waits for the answers of worker threads without moving the clock.
void waitFor(const std::function<bool()>& condition) {
    core::RunLoop::main().runUntil(condition);
}

class NoticesTest : public ::testing::Test {
protected:
    // The clock and the log sink are replaced first, so that all that is set up after them already
    // uses the test's own. The application, the engine and the notice screen are shared by the
    // whole process, which is why their state is set or cleared here and again in TearDown.
    void SetUp() override {
        previousClock = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        core::setClock(clock);
        // The sink holds a pointer to this fixture, so TearDown has to put the old one back before
        // the fixture goes.
        previousSink =
            core::Log::setSink([this](core::LogLevel, const std::string& line) { log.push_back(line); });
        device::Application::shared().resetForTesting();
        // The slide tests read positions in the middle of a movement, which needs animations to
        // run.
        ui::View::setAnimationsEnabled(true);
        fakews::addBuiltInCalls(service);
        // The handle stays with the fixture, so publish() can change what the running service
        // answers.
        records = fakews::addRecordCalls(service);
        fakews::Account account;
        account.globalId = kUserId;
        account.email = "anna@example.com";
        account.password = "correct horse";
        service.addAccount(account);
        service.start();
        // There is one engine for all tests, so it is pointed at this test's service each time.
        // With no user set, every test begins logged out.
        auto engine = ZVNetworkEngine::defaultEngine();
        engine->setServerDomain(service.serverDomain());
        engine->setAppKey(service.options().appKey);
        engine->setAppSecret(service.options().appSecret);
        engine->setAppVersion("1.0");
        engine->setUser(nullptr);
        requester = ZVPullNotificationsRequester::create();
        // Starting only registers: the first request comes with the first trigger, as the request
        // counts in the tests rely on. Each call of the block adds one entry to `received`, so its
        // size is the number of deliveries and not of notices.
        requester->startRequesterWithNotificationsResultBlock(
            [this](const std::vector<ZVNetworkNotification>& list) { received.push_back(list); });
    }
    // The order matters. The requester goes first because its block points into this fixture, then
    // open requests and the notice screen. The main loop runs on for a second while the clock, the
    // window and the service still exist, so that work already queued does not meet a destroyed
    // object. The old sink and clock come back last.
    void TearDown() override {
        requester.reset();
        ZVNetworkEngine::defaultEngine()->cancelAllRequests();
        ZVNetworkEngine::defaultEngine()->setUser(nullptr);
        ZVPullNotificationViewController::resetForTesting();
        core::RunLoop::main().runFor(1);
        window.reset();
        service.stop();
        device::Application::shared().resetForTesting();
        core::Log::setSink(previousSink);
        core::setClock(previousClock);
    }

    // Both sides have to know: the service gets the session, the engine gets the user. E-mail
    // address and password repeat those of the account made in SetUp.
    void logIn() {
        service.logIn(kUserId);
        auto user = std::make_shared<ZVNetworkUser>();
        user->setEmail("anna@example.com");
        user->setPassword("correct horse");
        user->setGlobalId(kUserId);
        ZVNetworkEngine::defaultEngine()->setUser(user);
    }
    // Replaces the whole list, it does not add to it; an empty vector leaves a service without
    // notices. The logged-out call and the logged-in one both answer from this list.
    void publish(std::vector<std::string> urls) {
        records->update([&](fakews::RecordCallsState& s) {
            s.notifications.clear();
            for (const auto& url : urls)
                s.notifications.push_back({{"notificationType", "text/html"}, {"notificationUrl", url}});
        });
    }
    // Counts one path only, where service.requestCount() counts every request.
    size_t requestsTo(const std::string& call) const { return service.requestsTo(call).size(); }
    // One trigger, and its answer.
    void fetchAndWait() {
        // Read before the trigger, since the request may reach the service before the next
        // statement runs.
        const size_t before = service.requestCount();
        requester->fetchPullNotifications();
        // A trigger that asks sets the date to now, and the manual clock stands still, so equality
        // tells that a request is under way. A trigger held back by the 12 hours leaves an older
        // date, and waiting would then end in a timeout. For the same reason the clock must move
        // between a successful fetch and the next call of this helper.
        if (requester->lastFetchPullNoficationsDate() &&
            *requester->lastFetchPullNoficationsDate() == core::Date::now())
            waitForAnswer(before);
        core::RunLoop::main().runPending();
    }
    // The fetch reaching the service is not yet its answer on the main queue: that is there once
    // the worker that asked has ended.
    void waitForAnswer(size_t requestsBefore) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return service.requestCount() > requestsBefore; },
                                           "the fetch to reach the service"));
        ASSERT_TRUE(testsupport::waitForWorkers("the fetch's answer"));
    }

    // A window showing the application, as the notice finds it.
    void openApplicationWindow(const device::DeviceProfile& device = device::DeviceProfile::phone()) {
        device::Device::current().setProfile(device);
        ui::Image::clearCache();
        window = ui::Window::create();
        auto root = ui::ViewController::create();
        root->view()->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Shows the page of the notice list; true once its window is up.
    bool show(const std::vector<ZVNetworkNotification>& list) {
        ZVPullNotificationViewController::handleNotifications(list);
        auto screen = ZVPullNotificationViewController::sharedController();
        // No controller exists when the list has nothing to show, and waiting for its page would
        // have no end. The wait ends only when a page has loaded, so a test whose page must fail
        // cannot use this function.
        if (!screen) return false;
        waitFor([&] { return screen->pullNotificationIsLoaded(); });
        return screen->pullNotificationWindow() != nullptr;
    }

    std::shared_ptr<core::ManualClock> clock;
    std::shared_ptr<core::Clock> previousClock;
    core::Log::Sink previousSink;
    std::vector<std::string> log;
    TempDataRoot dataRoot;
    fakews::FakeWebService service;
    std::shared_ptr<fakews::RecordCalls> records;
    std::shared_ptr<ZVPullNotificationsRequester> requester;
    std::vector<std::vector<ZVNetworkNotification>> received;
    // The notices' pages come from a server of their own, so page loads and calls to the web
    // service are counted apart.
    fakehttp::FakeHttpServer pages;
    std::shared_ptr<ui::Window> window;
};

TEST_F(NoticesTest, atMostOneFetchInTwelveWholeHoursAndTheCallFitsTheUser) {
    publish({"https://www.example.invalid/notice/1"});
    fetchAndWait();
    EXPECT_EQ(requestsTo("/apps/me"), 1u);
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].size(), 1u);
    EXPECT_EQ(received[0][0].notificationUrl(), "https://www.example.invalid/notice/1");

    // Within 12 whole hours, a trigger (also the return to the foreground) asks nothing.
    clock->advance(11 * 3600 + 3599);
    fetchAndWait();
    device::Application::shared().enterBackground();
    device::Application::shared().enterForeground();
    core::RunLoop::main().runPending();
    EXPECT_EQ(service.requestCount(), 1u);

    // Twelve hours on, the return to the foreground asks again; a logged-in user through
    // users/me (as a GET without a body).
    logIn();
    clock->advance(1);
    // The return to the foreground does not go through fetchAndWait(), so the count for the wait
    // is taken by hand.
    const size_t before = service.requestCount();
    device::Application::shared().enterBackground();
    device::Application::shared().enterForeground();
    waitForAnswer(before);
    core::RunLoop::main().runPending();
    auto usersMe = service.requestsTo("/users/me");
    ASSERT_EQ(usersMe.size(), 1u);
    EXPECT_EQ(usersMe[0].method, "GET");
    EXPECT_TRUE(usersMe[0].body.empty());
    // The same notice as before is delivered again: the requester does not compare it with the
    // earlier list.
    EXPECT_EQ(received.size(), 2u);

    // An empty list reaches nobody; after stopping, the foreground asks nothing.
    publish({});
    clock->advance(12 * 3600);
    fetchAndWait();
    EXPECT_EQ(requestsTo("/users/me"), 2u);
    EXPECT_EQ(received.size(), 2u);
    requester->stopRequester();
    // The 12 hours are over, so only the stop can be the reason that nothing is asked.
    clock->advance(12 * 3600);
    device::Application::shared().enterBackground();
    device::Application::shared().enterForeground();
    core::RunLoop::main().runPending();
    EXPECT_EQ(requestsTo("/users/me"), 2u);
}

TEST_F(NoticesTest, aFailedFetchIsLoggedAndTheNextTriggerAsksAtOnce) {
    publish({"https://www.example.invalid/notice/1"});
    // The fault hits one request only: the second fetch below gets its answer without the fault
    // being removed.
    service.addFault(fakews::Fault::withStatus(500, "/apps/me"));
    fetchAndWait();
    // No date is kept after a failure. That is what lets the next trigger ask at once, without the
    // clock moving.
    EXPECT_FALSE(requester->lastFetchPullNoficationsDate());
    EXPECT_TRUE(received.empty());
    bool logged = false;
    // rfind with position 0 looks at the start of the line only, so this tests for a prefix; the
    // error text that follows it is left open.
    for (const auto& line : log)
        logged |= line.rfind("PullNotificationsRequester > PullRequests can not be fetched from the server: ",
                             0) == 0;
    EXPECT_TRUE(logged);

    fetchAndWait();
    EXPECT_EQ(requestsTo("/apps/me"), 2u);
    EXPECT_EQ(received.size(), 1u);
}

// Answers of a few megabytes that would unpack to gigabytes: the notices call and a notice's
// page each fail at their limit, and the application goes on.
TEST_F(NoticesTest, anAnswerThatUnpacksToGigabytesFailsAndShowsNothing) {
    // 3 GiB once unpacked. The suffix is needed because 3 << 30 does not fit into a 32-bit int.
    const std::string bomb = fakehttp::gzipBomb(3ull << 30);
    // Takes the place of the built-in answer for logged-out users. The lambda keeps its own copy
    // of the body, as it runs later, when the service is asked.
    service.addCall("GET", "/apps/me", false,
                    [bomb](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
                        fakews::Answer answer;
                        answer.body = bomb;
                        // Without this header the client would take the packed bytes as they are
                        // and never unpack them.
                        answer.headers.emplace_back("Content-Encoding", "gzip");
                        return answer;
                    });
    fetchAndWait();
    EXPECT_FALSE(requester->lastFetchPullNoficationsDate());
    EXPECT_TRUE(received.empty());
    bool logged = false;
    // Both texts must stand in the same line: the requester's message has to carry the reason,
    // which names the limit of 4 MiB (4 * 1024 * 1024 = 4194304).
    for (const auto& line : log)
        logged |=
            line.find("can not be fetched") != std::string::npos &&
            line.find("The answer is larger than the 4194304 bytes this request takes.") != std::string::npos;
    EXPECT_TRUE(logged);

    fakehttp::Reply page = fakehttp::Reply::text(200, bomb, "text/html");
    page.headers.emplace_back("Content-Encoding", "gzip");
    pages.route("GET", "/notice", page);
    openApplicationWindow();
    // Called directly and not through show(), which would wait for a page that never counts as
    // loaded.
    ZVPullNotificationViewController::handleNotifications({notice(pages.url("/notice"))});
    auto screen = ZVPullNotificationViewController::sharedController();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return pages.requestCount() == 1 && !screen->webView()->isLoading(); },
                               "the page's load to end"));
    EXPECT_FALSE(screen->pullNotificationIsLoaded());
    EXPECT_FALSE(screen->pullNotificationWindow());
    // The application's window has kept the keyboard: a failed page takes nothing away from the
    // screen beneath.
    EXPECT_EQ(ui::Window::keyWindow(), window);
}

TEST_F(NoticesTest, theLastNoticesPageSlidesInAboveTheAlertsAndTheCloseButtonSlidesItOut) {
    pages.route("GET", "/notice",
                fakehttp::Reply::text(200,
                                      "<html><body><h1>Spring challenge</h1>"
                                      "<p><a href='https://www.example.invalid/join'>Join</a></p>"
                                      "</body></html>",
                                      "text/html"));
    openApplicationWindow();
    // The list's last notice counts: one without an address shows nothing, even after one
    // with an address; an address that is not a web page is never loaded.
    ZVPullNotificationViewController::handleNotifications({notice(pages.url("/notice")), notice("")});
    ZVPullNotificationViewController::handleNotifications(
        {notice(pages.url("/notice")), notice(std::nullopt)});
    ZVPullNotificationViewController::handleNotifications({notice("file:///etc/passwd")});
    EXPECT_FALSE(ZVPullNotificationViewController::sharedController());

    // The first address is under .invalid, a domain reserved so that it never resolves; only the
    // last one can load.
    ASSERT_TRUE(show({notice("https://www.example.invalid/old"), notice(pages.url("/notice"))}));
    auto screen = ZVPullNotificationViewController::sharedController();
    auto noticeWindow = screen->pullNotificationWindow();
    EXPECT_EQ(noticeWindow->windowLevel(), ui::WindowLevel::Alert + 1);
    EXPECT_EQ(ui::Window::keyWindow(), noticeWindow);
    // It starts below the screen and is in place after 0.3 s.
    const double height = ui::Screen::bounds().size.height;
    // The presentation frame is the position as drawn at this moment of the slide, not the one it
    // is heading for.
    EXPECT_NEAR(screen->view()->presentationFrame().origin.y, height, 1.0);
    // Half of the 0.3 s, so the page is half way up. The 0.2 s that follow bring the total to 0.35
    // s, just past the end. The tolerance of 2 points allows for the steps of the run loop.
    core::RunLoop::main().runFor(0.15);
    EXPECT_NEAR(screen->view()->presentationFrame().origin.y, height / 2, 2.0);
    core::RunLoop::main().runFor(0.2);
    EXPECT_DOUBLE_EQ(screen->view()->presentationFrame().origin.y, 0);
    EXPECT_EQ(screen->webView()->frame(), screen->view()->bounds());
    EXPECT_EQ(screen->closeButton()->frame(), (ui::Rect{ui::Screen::bounds().size.width - 50, 0, 50, 50}));
    const std::filesystem::path dir = testsupport::pictureFolder("ui/notices");
    // The driver is made for the application's window, yet its pictures and taps take in the
    // notice window above it.
    ui::AutomationDriver driver(window);
    EXPECT_TRUE(driver.screenshot((dir / "notice-phone.png").string(), 1.0));
    // A page without a background of its own stands on white, not over the dark screen below
    // (the top left, where that screen's navigation bar would be, and the empty lower half).
    auto shot = driver.screenshot(1.0);
    ASSERT_TRUE(shot);
    for (const ui::Point at : {ui::Point{10, 30}, ui::Point{40, height - 40}}) {
        const ui::Color pixel = shot->pixelAt(static_cast<int>(at.x), static_cast<int>(at.y));
        EXPECT_EQ(pixel, ui::Color::whiteColor()) << at.x << "," << at.y;
    }

    ASSERT_TRUE(driver.tap(screen->closeButton()));
    // After 0.2 s the page is still sliding and its window must exist; after 0.4 s the slide is
    // over, the window is gone and the application's window is key again.
    core::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(screen->pullNotificationWindow());
    core::RunLoop::main().runFor(0.2);
    EXPECT_FALSE(screen->pullNotificationWindow());
    EXPECT_EQ(ui::Window::keyWindow(), window);

    // A later notice of the run reloads the first page in the hidden screen, nothing shows.
    ZVPullNotificationViewController::handleNotifications({notice("https://www.example.invalid/later")});
    waitFor([&] { return !screen->webView()->isLoading(); });
    // Longer than the 0.3 s of a slide, so a window that wrongly came up would be there by now.
    core::RunLoop::main().runFor(1);
    EXPECT_EQ(ZVPullNotificationViewController::sharedController(), screen);
    EXPECT_EQ(screen->urlString(), pages.url("/notice"));
    EXPECT_FALSE(screen->pullNotificationWindow());
    EXPECT_EQ(pages.requestCount(), 2u);
}

TEST_F(NoticesTest, aTappedLinkClosesTheNoticeAtOnceAndOpensOutsideOnlyForWebPages) {
    pages.route("GET", "/notice",
                fakehttp::Reply::text(200, "<html><body><p>News</p></body></html>", "text/html"));
    openApplicationWindow();
    ASSERT_TRUE(show({notice(pages.url("/notice"))}));
    auto screen = ZVPullNotificationViewController::sharedController();
    core::RunLoop::main().runFor(0.5);

    // Stands in for a tap on a link in the page. Neither address is a web page, so the notice
    // stays open and nothing is handed to the system.
    screen->webView()->linkActivated("file:///etc/passwd");
    core::RunLoop::main().runPending();
    screen->webView()->linkActivated("javascript:alert(1)");
    core::RunLoop::main().runPending();
    EXPECT_TRUE(screen->pullNotificationWindow());
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());

    screen->webView()->linkActivated("https://www.example.invalid/join?ref=notice");
    // Only pending work runs here and the clock does not move: unlike the close button, a link
    // takes the window away without a slide.
    core::RunLoop::main().runPending();
    EXPECT_FALSE(screen->pullNotificationWindow());
    EXPECT_EQ(ui::Window::keyWindow(), window);
    // Comparing the whole list shows that the link was opened once, with its query intact, and
    // that the two refused ones left no trace.
    EXPECT_EQ(device::Application::shared().openedURLs(),
              std::vector<std::string>{"https://www.example.invalid/join?ref=notice"});
    EXPECT_EQ(pages.requestCount(), 1u);
}

// Escape, as the window's keyboard sends it, is the close button: the page slides out, on the
// phone and on the tablet, and the screen beneath is left as it was.
TEST_F(NoticesTest, escapeIsTheCloseButton) {
    pages.route("GET", "/notice",
                fakehttp::Reply::text(200, "<html><body><p>News</p></body></html>", "text/html"));
    for (const auto& device : {device::DeviceProfile::phone(), device::DeviceProfile::tablet()}) {
        SCOPED_TRACE(device.screen.width);
        // The controller is shared and would only reload its hidden page for a second notice, so
        // without this the tablet's notice would not show.
        ZVPullNotificationViewController::resetForTesting();
        openApplicationWindow(device);
        ASSERT_TRUE(show({notice(pages.url("/notice"))}));
        auto screen = ZVPullNotificationViewController::sharedController();
        ui::AutomationDriver driver(window);
        // Lets the slide in finish before the key is pressed; the same time afterwards covers the
        // slide out.
        core::RunLoop::main().runFor(0.5);
        EXPECT_TRUE(driver.pressEscape());
        core::RunLoop::main().runFor(0.5);
        EXPECT_FALSE(screen->pullNotificationWindow());
        EXPECT_EQ(ui::Window::keyWindow(), window);
        // Nothing beneath had a way out to take it.
        EXPECT_FALSE(driver.pressEscape());
        EXPECT_TRUE(window->rootViewController()->view()->window());
    }
    // The profile belongs to the process, so the phone is put back for the tests that follow.
    device::Device::current().setProfile(device::DeviceProfile::phone());
}

TEST_F(NoticesTest, aNoticeOnATablet) {
    pages.route("GET", "/notice",
                fakehttp::Reply::text(
                    200, "<html><body style='background:#ffd400'><h1>Spring challenge</h1></body></html>",
                    "text/html"));
    openApplicationWindow(device::DeviceProfile::tablet());
    ASSERT_TRUE(show({notice(pages.url("/notice"))}));
    core::RunLoop::main().runFor(0.5);
    auto screen = ZVPullNotificationViewController::sharedController();
    EXPECT_EQ(screen->view()->frame(), (ui::Rect{0, 0, 768, 1024}));
    // The same 50 by 50 button in the top right corner as on the phone: 768 - 50 = 718.
    EXPECT_EQ(screen->closeButton()->frame(), (ui::Rect{718, 0, 50, 50}));
    const std::filesystem::path dir = testsupport::pictureFolder("ui/notices");
    ui::AutomationDriver driver(window);
    EXPECT_TRUE(driver.screenshot((dir / "notice-tablet.png").string(), 1.0));
    device::Device::current().setProfile(device::DeviceProfile::phone());
}

} // namespace
