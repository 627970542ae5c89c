#pragma once
#include "device/LocalNotifications.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace device {

inline constexpr char kApplicationDidFinishLaunchingNotification[] =
    "ApplicationDidFinishLaunchingNotification";
inline constexpr char kApplicationWillResignActiveNotification[] = "ApplicationWillResignActiveNotification";
inline constexpr char kApplicationDidBecomeActiveNotification[] = "ApplicationDidBecomeActiveNotification";
inline constexpr char kApplicationDidEnterBackgroundNotification[] =
    "ApplicationDidEnterBackgroundNotification";
inline constexpr char kApplicationWillEnterForegroundNotification[] =
    "ApplicationWillEnterForegroundNotification";
inline constexpr char kApplicationWillTerminateNotification[] = "ApplicationWillTerminateNotification";
inline constexpr char kApplicationDidReceiveMemoryWarningNotification[] =
    "ApplicationDidReceiveMemoryWarningNotification";

class Application;

struct LaunchOptions {
    std::optional<std::string> url; // the application was opened with this URL
    std::string sourceApplication;
};

// Every method optional. Called on the main thread before the matching notification.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunchingWithOptions(Application&, const LaunchOptions&) { return true; }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    virtual bool applicationOpenURLSourceApplication(Application&, const std::string& /*url*/,
                                                     const std::string& /*sourceApplication*/) {
        return false;
    }
    virtual void applicationDidReceiveLocalNotification(Application&, const LocalNotification&) {}
};

enum class ApplicationState : int { Active = 0, Inactive = 1, Background = 2 };

using BackgroundTaskIdentifier = uint64_t;
inline constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;

// The running application as the system sees it. The host (window or headless runner)
// raises the life-cycle events; tests call them directly. Life-cycle, URLs, idle timer and
// local notifications belong to the main thread; the activity indicator and background tasks
// may be used from any thread.
//
// The life-cycle goes Inactive -> Active -> Inactive -> Background -> Inactive -> Active, as
// on the phone: an event that does not fit the state is not passed on (the window reports a
// focus it already had, both "minimised" and "hidden" for one minimise), and one that skips a
// step takes that step first (entering the background while active resigns first, becoming
// active from the background enters the foreground first). The state has changed by the time
// the delegate and the observers hear of it.
class Application {
public:
    static Application& shared();

    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate);
    std::shared_ptr<ApplicationDelegate> delegate() const;
    ApplicationState applicationState() const;

    // Life-cycle events.
    bool finishLaunching(const LaunchOptions& options = {});
    void resignActive();
    void becomeActive();
    void enterBackground();
    void enterForeground();
    void terminate();
    void receiveMemoryWarning();
    // Another program opens the application with a URL; the delegate's answer.
    bool receiveURL(const std::string& url, const std::string& sourceApplication = {});
    // Another program opens the running application with a URL, as the desktop hands one
    // over: the application comes to the front as the phone brings it forward. The host shows
    // its window in front (setBringForwardHandler), the application returns to the
    // foreground when it was in the background, resigns when it still counted as active (the
    // other program had the user), is handed the URL, and becomes active. The delegate's
    // answer.
    bool bringForwardWithURL(const std::string& url, const std::string& sourceApplication = {});
    // How the host shows its window in front of the others; none: nothing to show.
    void setBringForwardHandler(std::function<void()> handler);

    // A wait of the launch on something outside the application (stores that another program
    // holds) asks this between its looks, on the main thread, whose run loop does not turn
    // meanwhile: the host shows the window as it is and answers whether the run still wants
    // the launch (false once a signal came to end it, or the window was closed or destroyed).
    // Without a handler the wait goes on.
    bool launchWaitGoesOn();
    void setLaunchWaitHandler(std::function<bool()> handler);

    // The application asks the system to open a URL. It is recorded; with the desktop opener
    // switched on, web and mail links go to the desktop's opener. True for http, https and
    // mailto links.
    bool openURL(const std::string& url);
    // The same, and `finished` hears on the main queue whether the URL was handed over: false
    // when the desktop's opener could not be started or ended with a failure (no browser to
    // start, for one), true once it ended well (at once without the desktop opener). Not
    // called when this answers false.
    bool openURL(const std::string& url, std::function<void(bool opened)> finished);
    bool canOpenURL(const std::string& url) const;
    std::vector<std::string> openedURLs() const;
    void clearOpenedURLs();
    void setDesktopOpenerEnabled(bool enabled);

    void setIdleTimerDisabled(bool disabled);
    bool isIdleTimerDisabled() const;

    void setNetworkActivityIndicatorVisible(bool visible);
    bool isNetworkActivityIndicatorVisible() const;

    // Background tasks never expire here: the expiration handler is kept but never called.
    BackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler = nullptr);
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    size_t backgroundTaskCount() const;

    // Local notifications, kept in the given file (under the data root) across runs.
    void setLocalNotificationsFile(const std::string& path);
    LocalNotificationCenter& localNotifications();
    void scheduleLocalNotification(const LocalNotification& notification);
    std::vector<LocalNotification> scheduledLocalNotifications();
    void cancelLocalNotification(const LocalNotification& notification);
    void cancelAllLocalNotifications();

    // Tests: back to a fresh application (not launched, nothing recorded, no delegate).
    void resetForTesting();

private:
    Application() = default;
    void post(const char* name);
    // Moves from `from` to `to`; false (nothing changes) in any other state.
    bool moveState(ApplicationState from, ApplicationState to);

    mutable std::mutex _mutex;
    std::weak_ptr<ApplicationDelegate> _delegate;
    ApplicationState _state = ApplicationState::Inactive;
    std::function<void()> _bringForward;
    std::function<bool()> _launchWait;
    std::vector<std::string> _openedURLs;
    bool _desktopOpener = false;
    bool _idleTimerDisabled = false;
    std::atomic<bool> _networkActivity{false};
    BackgroundTaskIdentifier _nextTask = 1;
    std::map<BackgroundTaskIdentifier, std::function<void()>> _tasks;
    std::shared_ptr<LocalNotificationCenter> _notifications;
};

} // namespace device
