// The running application: leaving and regaining the active state (with the workout sync
// after an absence), returning to the foreground, URLs opened by other programs, the
// orientations the window may take, the partner link screen, and the reactions to saved
// settings, a new voice and a missing voice clip.
#include "app/shell/RizareAppDelegate.h"

#include "app/framework/FrameworkManager.h"
#include "app/partner/MyFitnessPalHandler.h"
#include "app/partner/MyFitnessPalViewController.h"
#include "app/server/RizareServer.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/MainViewController.h"
#include "app/voice/RizareVoiceFeedback.h"
#include "common/FitnessApps.h"
#include "common/ZVAdXHandler.h"
#include "frameworks/me-area/libs/social/ZVSFacebookLogin.h"
#include "frameworks/module-framework/Voice.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"
#include "frameworks/module-framework/VoiceFeedbackNotifications.h"
#include "frameworks/module-framework/VoiceManager.h"
#include "frameworks/widgets/Styling/UI.h"

#include "core/Clock.h"
#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/Log.h"
#include "sdk/Analytics.h"
#include "sdk/RewardsService.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/PresentWhenFree.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include <cctype>
#include <utility>

namespace {

constexpr char kActivityLog[] = "app";
// Away this long after a failed or a successful sync, the sync runs again on return.
constexpr double kResyncAfterFailureSeconds = 300;
constexpr double kResyncAfterSuccessSeconds = 1800;
// The orientation masks the application answers: both landscape ones, both portrait ones.
constexpr unsigned kLandscapeMask = 24;
constexpr unsigned kPortraitMask = 6;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool hasGoodEscapes(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return false;
        i += 2;
    }
    return true;
}

// "a=1&b=%zz&c" -> "a=1&c": the pairs whose escapes all decode.
std::string withoutBadPairs(std::string_view parameters) {
    std::string kept;
    size_t start = 0;
    while (start <= parameters.size()) {
        size_t end = parameters.find('&', start);
        if (end == std::string_view::npos) end = parameters.size();
        const std::string_view pair = parameters.substr(start, end - start);
        if (!pair.empty() && hasGoodEscapes(pair)) {
            if (!kept.empty()) kept += '&';
            kept += pair;
        }
        start = end + 1;
    }
    return kept;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Launch: observers and the orientation answer

void RizareAppDelegate::registerActivityNotifications() {
    std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
    // Only the running application's delegate reacts (a delegate of an earlier launch in the
    // same process, in tests, stays silent).
    auto running = [weakSelf]() -> std::shared_ptr<RizareAppDelegate> {
        auto self = weakSelf.lock();
        return self && self == RizareAppDelegate::sharedAppDelegate() ? self : nullptr;
    };
    auto& center = core::NotificationCenter::defaultCenter();
    _observers.push_back(center.addObserver(RizareSettingsDidChangeNotification, nullptr,
                                            [running](const core::Notification& n) {
                                                if (auto self = running()) self->notifiedSettingsDidChange(n);
                                            }));
    _observers.push_back(
        center.addObserver(kNotifyVoiceSettingsChanged, nullptr, [running](const core::Notification& n) {
            if (auto self = running()) self->notifiedVoiceFeedbackSettingsDidChange(n);
        }));
    _observers.push_back(center.addObserver(kNotifyVoiceFeedbackFileNotFoundForText, nullptr,
                                            [running](const core::Notification& n) {
                                                if (auto self = running())
                                                    self->notifiedVoiceFeedbackFileNotFound(n);
                                            }));
    // The window asks the application which orientations it may take.
    ui::Window::setSupportedOrientationsHandler([weakSelf](const ui::Window& window) -> unsigned {
        auto self = weakSelf.lock();
        return self ? self->applicationSupportedInterfaceOrientationsForWindow(window)
                    : ui::OrientationMask::All;
    });
}

unsigned
RizareAppDelegate::applicationSupportedInterfaceOrientationsForWindow(const ui::Window& shown) const {
    // The workout screen is shown from the tabs: with another root (the login flow, the
    // start-up screen) the application's window keeps to portrait, whatever the Workout home
    // still holds.
    if (&shown == window().get() && shown.rootViewController() != _tabBarController) return kPortraitMask;
    auto home = std::dynamic_pointer_cast<MainViewController>(_mainController);
    const int preferred = home ? home->preferredInterfaceOrientation() : device::kOrientationPortrait;
    if (preferred == device::kOrientationLandscapeRight || preferred == device::kOrientationLandscapeLeft)
        return kLandscapeMask;
    return kPortraitMask;
}

// ---------------------------------------------------------------------------------------------
// Activity

void RizareAppDelegate::applicationWillResignActive(device::Application&) {
    _enteredBackgroundAt = core::absoluteTime();
}

void RizareAppDelegate::applicationDidBecomeActive(device::Application&) {
    UI::setupDefaultUIFont();
    if (auto attribution = ZVAdXHandler::defaultHandler()) attribution->sendEvent("App.Opened");
    if (_enteredBackgroundAt > 0) {
        const double absence = core::absoluteTime() - _enteredBackgroundAt;
        _enteredBackgroundAt = 0;
        if (_server) {
            bool sync = _server->lastFailedSync() > 0 && absence > kResyncAfterFailureSeconds;
            if (!sync) sync = _server->lastSuccessfulSync() > 0 && absence > kResyncAfterSuccessSeconds;
            if (sync) syncSessions();
        }
    }
    showPartnerScreenIfOpenedByThePartner();
}

void RizareAppDelegate::showPartnerScreenIfOpenedByThePartner() {
    // The partner's application opened this one: its screen comes, once for that opening.
    if (_myFitnessPalHandler && _myFitnessPalHandler->applicationActivatedFromMyFitnessPal()) {
        _myFitnessPalHandler->setApplicationActivatedFromMyFitnessPal(false);
        showMyFitnessPalConnectScreen();
    }
}

void RizareAppDelegate::applicationWillEnterForeground(device::Application&) {
    if (auto attribution = ZVAdXHandler::defaultHandler()) attribution->reportAppOpen();
}

// ---------------------------------------------------------------------------------------------
// URLs of other programs

std::optional<std::string> RizareAppDelegate::acceptedIncomingURL(const std::string& url) {
    if (url.empty() || url.size() > kMaximumIncomingURLLength) return std::nullopt;
    // A scheme, then visible ASCII only: a URL from outside is percent-encoded.
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
    size_t colon = 0;
    while (colon < url.size() && (std::isalnum(static_cast<unsigned char>(url[colon])) || url[colon] == '+' ||
                                  url[colon] == '-' || url[colon] == '.'))
        ++colon;
    if (colon >= url.size() || url[colon] != ':') return std::nullopt;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f) return std::nullopt;

    const size_t hash = url.find('#');
    const size_t question = url.find('?');
    const bool hasQuery = question != std::string::npos && (hash == std::string::npos || question < hash);
    std::string accepted = url.substr(0, hasQuery ? question : std::min(hash, url.size()));
    if (hasQuery) {
        const size_t end = hash == std::string::npos ? url.size() : hash;
        accepted += "?" + withoutBadPairs(std::string_view(url).substr(question + 1, end - question - 1));
    }
    if (hash != std::string::npos) accepted += "#" + withoutBadPairs(std::string_view(url).substr(hash + 1));
    return accepted;
}

bool RizareAppDelegate::applicationOpenURLSourceApplication(device::Application&, const std::string& url,
                                                            const std::string&) {
    std::optional<std::string> accepted = acceptedIncomingURL(url);
    if (!accepted) {
        // Not the URL itself: it may carry a code or a token.
        core::logWarning(kActivityLog, "a URL of another program was not taken (%zu characters)", url.size());
        return true;
    }
    // Before the launch has restored the account and shown its first screen, a screen that the
    // URL brings would tell the state of no account, over the start-up screen that the launch
    // then replaces, taking that screen with it.
    if (!_launchScreenShown) {
        _urlsAwaitingLaunch.push_back(std::move(*accepted));
        return true;
    }
    handleIncomingURL(*accepted);
    return true;
}

void RizareAppDelegate::handleIncomingURL(const std::string& acceptedURL) {
    bool handled = false;
    if (auto attribution = ZVAdXHandler::defaultHandler()) handled = attribution->handleOpenUrl(acceptedURL);
    if (!handled && _myFitnessPalHandler) handled = _myFitnessPalHandler->handleOpenURL(acceptedURL);
    if (!handled) (void)ZVSFacebookLogin::handleOpenURL(acceptedURL);
}

void RizareAppDelegate::launchScreenShown() {
    if (_launchScreenShown) return;
    _launchScreenShown = true;
    for (const std::string& url : std::exchange(_urlsAwaitingLaunch, {}))
        handleIncomingURL(url);
    // The activation that came with the URLs has passed; while the application is still active
    // their screen comes now, else at the next activation. "Now" is once the first screen has
    // set itself up: the login flow presents its stack from the main queue right after it
    // loaded, and the partner screen belongs over that stack.
    if (device::Application::shared().applicationState() != device::ApplicationState::Active) return;
    std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
    core::DispatchQueue::main()->async([weakSelf] {
        if (auto self = weakSelf.lock()) self->showPartnerScreenIfOpenedByThePartner();
    });
}

// ---------------------------------------------------------------------------------------------
// The partner link screen

void RizareAppDelegate::showMyFitnessPalConnectScreen() {
    std::shared_ptr<ui::ViewController> root = window() ? window()->rootViewController() : nullptr;
    if (!root) return;
    // The partner screen comes over the screen in front, which stays as it was: the login
    // flow's own stack (without it the flow is an empty screen for good), the settings, a
    // workout under way (closed, its repetitions would never be stored). Only an earlier
    // partner screen gives way.
    if (auto earlier = _myFitnessPalConnectScreen.lock())
        if (auto under = earlier->presentingViewController()) under->dismissViewControllerAnimated(false);
    auto screen = MyFitnessPalViewController::loadFromNib();
    auto navigation = ui::NavigationController::create(screen);
    auto done = ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::Done);
    std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
    done->setAction([weakSelf](ui::BarButtonItem& item) {
        if (auto self = weakSelf.lock())
            self->myFitnessPalConnectCancelButtonPressed(item.sharedAs<ui::Object>());
    });
    screen->navigationItem()->setLeftBarButtonItem(done);
    _myFitnessPalConnectScreen = navigation;
    // The screen in front may still be sliding in or out (the settings, the terms): the partner
    // screen follows once the front is still, unless the window's root changed or another
    // partner screen was asked for meanwhile.
    std::weak_ptr<ui::NavigationController> weakNavigation = navigation;
    std::weak_ptr<ui::ViewController> weakRoot = root;
    ui::PresentWhenFree::presentOnTop(navigation, true, {}, [weakSelf, weakNavigation, weakRoot] {
        auto self = weakSelf.lock();
        auto wanted = weakNavigation.lock();
        return self && wanted && self->_myFitnessPalConnectScreen.lock() == wanted && self->window() &&
               self->window() == ui::Window::mainWindow() &&
               self->window()->rootViewController() == weakRoot.lock();
    });
}

void RizareAppDelegate::myFitnessPalConnectCancelButtonPressed(const std::shared_ptr<ui::Object>&) {
    // The partner screen goes, and the screen it came over is in front again.
    auto screen = _myFitnessPalConnectScreen.lock();
    if (auto under = screen ? screen->presentingViewController() : nullptr)
        under->dismissViewControllerAnimated(true);
}

// ---------------------------------------------------------------------------------------------
// Settings and voices

void RizareAppDelegate::notifiedSettingsDidChange(const core::Notification&) {
    std::shared_ptr<RizareSettings> settings = FrameworkManager::sharedFrameworkManager()->settings();
    RizareVoiceFeedback::setEnabled(settings->vfbEnabled());
    if (FitnessApps::isSessionMAvailable() && settings->enableSessionM()) {
        startRewardsService();
        core::NotificationCenter::defaultCenter().post(UpdateSessionMBadgeNotification);
    }
}

void RizareAppDelegate::notifiedVoiceFeedbackSettingsDidChange(const core::Notification&) {
    std::shared_ptr<VoiceManager> voices = VoiceFeedbackModule::sharedVoiceFeedbackModule()->voiceManager();
    std::shared_ptr<Voice> voice = voices ? voices->currentVoice() : nullptr;
    if (!voice) return;
    std::shared_ptr<FrameworkManager> manager = FrameworkManager::sharedFrameworkManager();
    manager->settings()->setVfbVoiceId(voice->voiceId());
    manager->saveSettings();
    RizareVoiceFeedback::setLanguage(voice->language());
}

void RizareAppDelegate::notifiedVoiceFeedbackFileNotFound(const core::Notification& notification) {
    const core::Value& word = notification.userObject();
    sdk::Analytics::shared().logEvent("Debug.VoiceFeedback.FileNotFound",
                                      core::Dictionary{{"FileName", word.stringOr(std::string())}});
}
