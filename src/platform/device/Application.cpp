/*
 * Drives an application through the states Inactive, Active and Background and reports each step,
 * first to the delegate and then as a notification. moveState() changes the state under _mutex,
 * while delegates, handlers and notifications run after it is released, so they may call back into
 * the application. Opening a URL is recorded and, when the desktop opener is enabled, handed to a
 * separate program on a thread of its own. Background tasks, local notifications and a few
 * switches are kept here too.
 */
#include "device/Application.h"

#include "core/DispatchQueue.h"
#include "core/NotificationCenter.h"
#include "core/ThreadPreparation.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>
#include <utility>

extern char** environ;

namespace device {

namespace {

std::string schemeOf(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// The application's threads keep SIGINT, SIGTERM and SIGHUP blocked (they are taken by a
// thread of their own), and it ignores SIGPIPE; a program it starts gets them unblocked and
// at their default action, so that Ctrl-C, a stop from the system, a terminal that closes and
// a reader that goes away reach it as they reach any program. A signal the application was
// started to ignore (SIGHUP under nohup) stays ignored for it too; SIGPIPE, which the
// application ignores for its own sake, is at its default for it in any case.
void resetSignalsForChild(posix_spawnattr_t* attributes) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // With no new action given, sigaction only reports the current one and changes nothing.
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(attributes, &none);
    posix_spawnattr_setsigdefault(attributes, &defaults);
    // Without these flags the spawn would ignore the mask and the defaults set above.
    posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// The URL goes to the opener as one argument: no shell ever sees it. `finished` hears on the
// main queue whether the opener ran and ended well.
void openOnDesktop(const std::string& url, std::function<void(bool opened)> finished) {
    // A thread of its own lets waitpid() block without holding up the caller. It keeps a copy of
    // the URL, since the caller's string may be gone before the opener starts.
    std::thread([url, finished = std::move(finished)] {
        core::prepareCurrentThread();
        bool opened = false;
        const char* argv[] = {"xdg-open", url.c_str(), nullptr};
        posix_spawnattr_t attributes;
        if (posix_spawnattr_init(&attributes) == 0) {
            resetSignalsForChild(&attributes);
            pid_t pid = 0;
            if (posix_spawnp(&pid, "xdg-open", nullptr, &attributes, const_cast<char* const*>(argv),
                             environ) == 0) {
                int status = 0;
                // Waiting also collects the ended child, which would otherwise stay as a zombie.
                // Only a normal exit with status 0 counts as opened; an end by a signal does not.
                opened = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            posix_spawnattr_destroy(&attributes);
        }
        // Reached on every path, so a failed spawn is reported as well, as false.
        if (finished) core::DispatchQueue::main()->async([finished, opened] { finished(opened); });
    }).detach();
}

} // namespace

Application& Application::shared() {
    static Application* application = new Application; // lives for the process
    return *application;
}

void Application::setDelegate(std::weak_ptr<ApplicationDelegate> delegate) {
    std::lock_guard lock(_mutex);
    _delegate = std::move(delegate);
}

// The shared pointer keeps the delegate alive during a callback, even if its owner lets go of it
// meanwhile. Null when none is set or it is gone.
std::shared_ptr<ApplicationDelegate> Application::delegate() const {
    std::lock_guard lock(_mutex);
    return _delegate.lock();
}

ApplicationState Application::applicationState() const {
    std::lock_guard lock(_mutex);
    return _state;
}

void Application::post(const char* name) {
    core::NotificationCenter::defaultCenter().post(name, this);
}

bool Application::finishLaunching(const LaunchOptions& options) {
    bool answer = true;
    // The answer is the delegate's, or true without one. The state is not touched: launching does
    // not make the application active.
    if (auto d = delegate()) answer = d->applicationDidFinishLaunchingWithOptions(*this, options);
    post(kApplicationDidFinishLaunchingNotification);
    return answer;
}

// Check and change happen under one lock, so of two threads asking for the same step only one gets
// true and sends the callbacks. A false answer makes the caller skip its step.
bool Application::moveState(ApplicationState from, ApplicationState to) {
    std::lock_guard lock(_mutex);
    if (_state != from) return false;
    _state = to;
    return true;
}

void Application::resignActive() {
    if (!moveState(ApplicationState::Active, ApplicationState::Inactive)) return;
    if (auto d = delegate()) d->applicationWillResignActive(*this);
    post(kApplicationWillResignActiveNotification);
}

void Application::becomeActive() {
    // From Background this passes through Inactive first, so the delegate hears both steps in
    // order; from the other states it does nothing.
    enterForeground();
    if (!moveState(ApplicationState::Inactive, ApplicationState::Active)) return;
    if (auto d = delegate()) d->applicationDidBecomeActive(*this);
    post(kApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
    // Only an Inactive application can enter Background, so an Active one resigns first and sends
    // both pairs of messages. A second call in Background sends nothing.
    resignActive();
    if (!moveState(ApplicationState::Inactive, ApplicationState::Background)) return;
    if (auto d = delegate()) d->applicationDidEnterBackground(*this);
    post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (!moveState(ApplicationState::Background, ApplicationState::Inactive)) return;
    if (auto d = delegate()) d->applicationWillEnterForeground(*this);
    post(kApplicationWillEnterForegroundNotification);
}

void Application::terminate() {
    if (auto d = delegate()) d->applicationWillTerminate(*this);
    post(kApplicationWillTerminateNotification);
}

void Application::receiveMemoryWarning() {
    if (auto d = delegate()) d->applicationDidReceiveMemoryWarning(*this);
    post(kApplicationDidReceiveMemoryWarningNotification);
}

bool Application::receiveURL(const std::string& url, const std::string& sourceApplication) {
    auto d = delegate();
    // Without a delegate nobody can take the URL, and the answer is false.
    return d && d->applicationOpenURLSourceApplication(*this, url, sourceApplication);
}

void Application::setBringForwardHandler(std::function<void()> handler) {
    std::lock_guard lock(_mutex);
    std::swap(_bringForward, handler); // the old one is released outside the lock
}

bool Application::launchWaitGoesOn() {
    std::function<bool()> handler;
    {
        std::lock_guard lock(_mutex);
        // Copied so that the handler runs unlocked and may replace itself through
        // setLaunchWaitHandler(). With no handler the wait goes on.
        handler = _launchWait;
    }
    return !handler || handler();
}

void Application::setLaunchWaitHandler(std::function<bool()> handler) {
    std::lock_guard lock(_mutex);
    std::swap(_launchWait, handler); // the old one is released outside the lock
}

// Delivers the URL between resigning and becoming active, whatever the state before. From Active
// the steps are resign, URL, active; from Background they are foreground, URL, active, since
// resignActive() then finds nothing to do.
bool Application::bringForwardWithURL(const std::string& url, const std::string& sourceApplication) {
    std::function<void()> bringForward;
    {
        std::lock_guard lock(_mutex);
        bringForward = _bringForward;
    }
    if (bringForward) bringForward();
    enterForeground();
    resignActive();
    const bool answer = receiveURL(url, sourceApplication);
    becomeActive();
    return answer;
}

bool Application::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool Application::openURL(const std::string& url) {
    return openURL(url, nullptr);
}

// True means that the URL was accepted, not that it has been opened: that is what `finished` hears
// later, on the main queue. When the answer is false, `finished` is never called.
bool Application::openURL(const std::string& url, std::function<void(bool opened)> finished) {
    bool desktop;
    {
        std::lock_guard lock(_mutex);
        // Recorded before the scheme is checked, so openedURLs() also lists URLs that were turned
        // down.
        _openedURLs.push_back(url);
        desktop = _desktopOpener;
    }
    if (!canOpenURL(url)) return false;
    if (desktop)
        openOnDesktop(url, std::move(finished));
    else if (finished)
        core::DispatchQueue::main()->async([finished] { finished(true); });
    return true;
}

std::vector<std::string> Application::openedURLs() const {
    std::lock_guard lock(_mutex);
    return _openedURLs;
}

void Application::clearOpenedURLs() {
    std::lock_guard lock(_mutex);
    _openedURLs.clear();
}

void Application::setDesktopOpenerEnabled(bool enabled) {
    std::lock_guard lock(_mutex);
    _desktopOpener = enabled;
}

void Application::setIdleTimerDisabled(bool disabled) {
    std::lock_guard lock(_mutex);
    _idleTimerDisabled = disabled;
}

bool Application::isIdleTimerDisabled() const {
    std::lock_guard lock(_mutex);
    return _idleTimerDisabled;
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
    _networkActivity = visible;
}

bool Application::isNetworkActivityIndicatorVisible() const {
    return _networkActivity;
}

BackgroundTaskIdentifier Application::beginBackgroundTask(std::function<void()> expirationHandler) {
    std::lock_guard lock(_mutex);
    BackgroundTaskIdentifier id = _nextTask++;
    _tasks.emplace(id, std::move(expirationHandler));
    return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    // Declared before the lock, so it is destroyed after the unlock; what the handler captured may
    // then call the application while it is destroyed. An unknown or already ended identifier is
    // ignored.
    std::function<void()> handler; // released outside the lock
    std::lock_guard lock(_mutex);
    auto it = _tasks.find(identifier);
    if (it == _tasks.end()) return;
    handler = std::move(it->second);
    _tasks.erase(it);
}

size_t Application::backgroundTaskCount() const {
    std::lock_guard lock(_mutex);
    return _tasks.size();
}

void Application::setLocalNotificationsFile(const std::string& path) {
    _notifications = LocalNotificationCenter::create(path);
    // The handler belongs to the new center, so it is set again for each one. It looks up the
    // delegate at delivery, so one set later still gets the notifications.
    _notifications->setDeliveryHandler([this](const LocalNotification& n) {
        if (auto d = delegate()) d->applicationDidReceiveLocalNotification(*this, n);
    });
}

LocalNotificationCenter& Application::localNotifications() {
    // Made on first use, unless a file was chosen before.
    if (!_notifications) setLocalNotificationsFile({});
    return *_notifications;
}

void Application::scheduleLocalNotification(const LocalNotification& n) {
    localNotifications().scheduleLocalNotification(n);
}

std::vector<LocalNotification> Application::scheduledLocalNotifications() {
    return localNotifications().scheduledLocalNotifications();
}

void Application::cancelLocalNotification(const LocalNotification& n) {
    localNotifications().cancelLocalNotification(n);
}

void Application::cancelAllLocalNotifications() {
    localNotifications().cancelAllLocalNotifications();
}

// Goes back to Inactive without telling the delegate or posting anything. Task identifiers keep
// counting up, so one from before the reset cannot match a later task.
void Application::resetForTesting() {
    // These take over the old contents and outlive the lock below, so handlers and the
    // notification center are destroyed with _mutex free.
    std::shared_ptr<LocalNotificationCenter> notifications;
    std::map<BackgroundTaskIdentifier, std::function<void()>> tasks;
    std::function<void()> bringForward;
    std::function<bool()> launchWait;
    {
        std::lock_guard lock(_mutex);
        _delegate.reset();
        _state = ApplicationState::Inactive;
        bringForward.swap(_bringForward);
        launchWait.swap(_launchWait);
        _openedURLs.clear();
        _desktopOpener = false;
        _idleTimerDisabled = false;
        tasks.swap(_tasks);
        notifications = std::move(_notifications);
    }
    _networkActivity = false;
}

} // namespace device
