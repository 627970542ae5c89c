#pragma once
// The application against the fake web service's executable started with --social, as a
// person starts it to try the social network's paths by hand: its printed configuration is the
// application's, its account is logged in to the web service, and each request the fake social
// network answers shows in its output. One test per process: the fake, the account and the
// social network's session outlive the test.
#include "AppDelegateFixture.h"

#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoginSuccessResponse.h"
#include "support/Wait.h"

#include "core/FileSystem.h"
#include "core/Json.h"
#include "net/URLConnection.h"
#include "sdk/internal/SocialNetworkLogin.h"
#include "support/PictureFolder.h"
#include "ui/AutomationDriver.h"
#include "ui/NavigationController.h"
#include "ui/WebView.h"
#include "ui/Window.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The fake web service's executable in a child process, as a person starts it, its standard
// output into a file; ended with SIGTERM and waited for by stop() or when this goes.
class FakeWebServiceProcess {
public:
    FakeWebServiceProcess() = default;
    FakeWebServiceProcess(const FakeWebServiceProcess&) = delete;
    FakeWebServiceProcess& operator=(const FakeWebServiceProcess&) = delete;
    ~FakeWebServiceProcess() { stop(); }

    // Starts it with the options given; false when it did not start.
    bool start(std::vector<std::string> options, const std::string& output) {
        options.insert(options.begin(), FAKE_WEBSERVICE_EXECUTABLE);
        std::vector<char*> argv;
        for (auto& o : options)
            argv.push_back(o.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool started =
            posix_spawn(&_pid, FAKE_WEBSERVICE_EXECUTABLE, &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        return started;
    }

    void stop() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
};

class SocialFakeTest : public AppDelegateTest {
protected:
    static constexpr char kEmail[] = "anna@example.com";
    static constexpr char kPassword[] = "correct horse";

    bool runsOncePerProcess() const override { return true; }
    // More options for the fake, as a person adds them to its command.
    virtual std::vector<std::string> fakeOptions() const { return {}; }

    void SetUp() override {
        AppDelegateTest::SetUp();
        if (repeatSkipped()) return;
        _out = dataRoot.file("fake.out");
        std::vector<std::string> options = fakeOptions();
        options.insert(options.begin(), {"--port", "0", "--social", "--social-port", "0", "--account",
                                         std::string(kEmail) + ":" + kPassword});
        ASSERT_TRUE(_fake.start(std::move(options), _out));
        // The configuration it prints, once it has said all it says at start.
        ASSERT_TRUE(testsupport::waitUntil([&] { return said("its friends:"); }, "the fake to start"));
        const std::string text = output();
        const std::string prefix = "configuration: ";
        const size_t at = text.find(prefix);
        ASSERT_NE(at, std::string::npos) << text;
        const auto configuration =
            core::Json::parse(text.substr(at + prefix.size(), text.find('\n', at) - at - prefix.size()));
        ASSERT_TRUE(configuration && configuration->asDictionary()) << text;
        core::Config::shared().setValues(*configuration->asDictionary());
        // Real answers arrive on the main loop, as in the application.
        ZVNetworkEngine::defaultEngine()->setCallback_queue(core::DispatchQueue::main());
    }

    void TearDown() override {
        if (repeatSkipped()) return;
        driver.reset();
        ZVNetworkEngine::defaultEngine()->cancelAllRequests();
        AppDelegateTest::TearDown();
        _fake.stop();
    }

    // Launches past the login flow to the tabs, and logs the fake's account in to the web
    // service (which writes the posts' texts).
    void launchLoggedIn() {
        launch();
        driver = std::make_unique<ui::AutomationDriver>(delegate->window());
        auto anna = std::make_shared<ZVNetworkUser>();
        anna->setEmail(std::string(kEmail));
        anna->setPassword(std::string(kPassword));
        bool loggedIn = false;
        ZVNetworkEngine::defaultEngine()->loginUserSuccessError(
            anna, [&](std::shared_ptr<ZVNLoginSuccessResponse>) { loggedIn = true; },
            [](std::shared_ptr<ZVNErrorResponse> e) {
                ADD_FAILURE() << (e ? e->description() : "no answer");
            });
        ASSERT_TRUE(testsupport::waitUntil([&] { return loggedIn; }, "the login to the web service"));
    }

    // Turns the main loop on the application's clock (animations run, the fake answers from
    // its own process) until the condition holds; false after a minute of that clock.
    static bool until(const std::function<bool()>& condition) {
        return core::RunLoop::main().runUntil(condition, 60.0);
    }

    std::string output() const { return core::FileSystem::readFile(_out).value_or(""); }
    bool said(const std::string& text) const { return output().find(text) != std::string::npos; }
    // How often the fake said it.
    size_t countSaid(const std::string& text) const {
        const std::string all = output();
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

    // The social network's login page on top of the window, once it has come in and loaded (not
    // one that is closing).
    std::shared_ptr<sdk::internal::SocialNetworkLoginViewController> loginPage() {
        std::shared_ptr<sdk::internal::SocialNetworkLoginViewController> page;
        const bool shown = until([&] {
            auto navigation =
                std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->topViewController());
            page = navigation ? std::dynamic_pointer_cast<sdk::internal::SocialNetworkLoginViewController>(
                                    navigation->topViewController())
                              : nullptr;
            return page && !navigation->isBeingPresented() && !navigation->isBeingDismissed() &&
                   !page->webView()->isLoading() && !page->webView()->currentURL().empty();
        });
        return shown ? page : nullptr;
    }

    // "Allow" (or "Cancel") on the login page: the link the page shows, activated as a tap on it
    // activates it. The page's text is fetched again for its links (the fake makes a new code
    // for the same login, as a reload of the page would).
    ::testing::AssertionResult
    tapOnPage(const std::shared_ptr<sdk::internal::SocialNetworkLoginViewController>& page,
              const std::string& label) {
        const net::Result fetched = net::sendSynchronousRequest(net::Request(page->webView()->currentURL()));
        if (!fetched.response) return ::testing::AssertionFailure() << "the page did not load again";
        const std::string& html = fetched.response->body;
        const size_t at = html.find(">" + label + "</a>");
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "no link " << label << " in " << html;
        const size_t start = html.rfind("href=\"", at) + 6;
        std::string href = html.substr(start, html.find('"', start) - start);
        for (size_t amp = href.find("&amp;"); amp != std::string::npos; amp = href.find("&amp;", amp + 1))
            href.replace(amp, 5, "&");
        page->webView()->linkActivated(href);
        return ::testing::AssertionSuccess();
    }

    static std::filesystem::path picturesDir() { return testsupport::pictureFolder("ui/social"); }
    void picture(const std::string& name) {
        EXPECT_TRUE(driver->screenshot((picturesDir() / (name + ".png")).string(), 2.0));
    }

    std::unique_ptr<ui::AutomationDriver> driver;

private:
    std::string _out;
    FakeWebServiceProcess _fake;
};
