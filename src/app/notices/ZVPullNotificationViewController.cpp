/*
 * Shows a web page as a notice in its own window and gives the key window back when it closes.
 * handleNotifications picks the address and starts the load, and the end of that load opens the
 * window with the view still hidden. The slide-in then starts at once or waits for viewDidAppear,
 * whichever comes later. Closing slides the view out and removes the window when the animation
 * ends, while a tapped link removes it at once. The web view has to exist before the view is
 * loaded, because loadView places it in the root.
 */
#include "app/notices/ZVPullNotificationViewController.h"

#include "core/Log.h"
#include "device/Application.h"
#include "ui/Button.h"
#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

#include <algorithm>
#include <cctype>

UI_DEFINE_CLASS(ZVPullNotificationViewController, "ZVPullNotificationViewController")

void ZVPullNotificationViewController::registerMembers(
    ui::ClassBuilder<ZVPullNotificationViewController>& c) {
    c.method("onCloseButtonTapped:", &ZVPullNotificationViewController::onCloseButtonTapped);
}

namespace {

// The slot is made on first use and holds a strong reference, so the controller outlives its
// window.
std::shared_ptr<ZVPullNotificationViewController>& sharedSlot() {
    static std::shared_ptr<ZVPullNotificationViewController> controller;
    return controller;
}

} // namespace

bool ZVPullNotificationViewController::isWebAddress(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0 &&
           url.size() > colon + 3;
}

std::shared_ptr<ZVPullNotificationViewController> ZVPullNotificationViewController::sharedController() {
    return sharedSlot();
}

// The window is taken down before the reference is dropped, so that the earlier key window is
// restored while the controller still exists.
void ZVPullNotificationViewController::resetForTesting() {
    if (auto& shown = sharedSlot()) shown->removeFromWindow();
    sharedSlot().reset();
}

void ZVPullNotificationViewController::handleNotifications(
    const std::vector<ZVNetworkNotification>& notifications) {
    if (notifications.empty()) return;
    // Taking the last element relies on the check for an empty list above.
    const std::optional<std::string>& url = notifications.back().notificationUrl();
    if (!url || url->empty()) return;
    // A page of the web service, never a file of this machine or another program's scheme.
    if (!isWebAddress(*url)) {
        core::logWarning("",
                         "ZVPullNotificationVC > a notice with an address that is not a web page is ignored");
        return;
    }
    if (!sharedSlot()) sharedSlot() = initWithUrlString(*url);
    sharedSlot()->loadPullNotificationAndShowContent();
}

std::shared_ptr<ZVPullNotificationViewController>
ZVPullNotificationViewController::initWithUrlString(const std::string& urlString) {
    auto controller = std::make_shared<ZVPullNotificationViewController>();
    controller->_urlString = urlString;
    return controller;
}

ZVPullNotificationViewController::ZVPullNotificationViewController() = default;

// Repeated calls keep the one web view and only load again. It starts with an empty frame, as
// viewDidLayoutSubviews gives it its size later.
void ZVPullNotificationViewController::loadPullNotificationAndShowContent() {
    if (!_webView) {
        _webView = ui::WebView::create(ui::Rect{});
        // The delegate is in place before the load starts, since webViewDidFinishLoad is what
        // opens the window.
        _webView->setDelegate(
            std::static_pointer_cast<ui::WebViewDelegate>(sharedAs<ZVPullNotificationViewController>()));
        _webView->scrollView()->setBounces(false);
        _webView->setBackgroundColor(ui::Color::clearColor());
    }
    _webView->loadURL(_urlString);
}

void ZVPullNotificationViewController::loadView() {
    auto root = ui::View::create(ui::Screen::bounds());
    // The web view is clear, and so is a page that sets no background of its own: the notice
    // stands on the white a browser gives such a page, not over the screens of the window below.
    root->setBackgroundColor(ui::Color::whiteColor());
    _closeButton = ui::Button::create(ui::ButtonType::Custom);
    _closeButton->setBackgroundColor(ui::Color::clearColor());
    _closeButton->setImage(ui::Image::named("notification_icon_close_normal"), ui::ControlState::Normal);
    _closeButton->setContentEdgeInsets(ui::EdgeInsets{-20, 0, 0, -20});
    _closeButton->setAccessibilityIdentifier("notice.close");
    _closeButton->addTarget(sharedAs<ZVPullNotificationViewController>(),
                            &ZVPullNotificationViewController::onCloseButtonTapped,
                            ui::ControlEvent::TouchUpInside);
    if (!_webView)
        core::logWarning(
            "", "ZVPullNotificationVC > WebView does not exist. Call loadPullNotificationAndShowContent "
                "method.");
    else
        root->addSubview(_webView);
    // The button is added after the web view so that it lies above the page and can be tapped.
    root->addSubview(_closeButton);
    setView(root);
}

// Both frames follow the root's bounds at each layout. With a width of 390 the button starts at x
// = 340 and ends at the right edge. The root is asked for without forcing it to load.
void ZVPullNotificationViewController::viewDidLayoutSubviews() {
    auto root = viewIfLoaded();
    if (!root) return;
    const ui::Rect bounds = root->bounds();
    if (_webView) _webView->setFrame(bounds);
    if (_closeButton)
        _closeButton->setFrame(
            ui::Rect{bounds.size.width - kCloseButtonSize, 0, kCloseButtonSize, kCloseButtonSize});
}

// Carries out a slide-in that addToWindowAndSlideInView left pending. The mark is cleared first,
// so a later appearance does not slide the view in again.
void ZVPullNotificationViewController::viewDidAppear(bool) {
    _viewDidAppear = true;
    if (_slideInOnViewDidAppear) {
        _slideInOnViewDidAppear = false;
        slideIn();
    }
}

void ZVPullNotificationViewController::viewDidDisappear(bool) {
    _viewDidAppear = false;
}

// A page can finish loading more than once. The flag lets only the first finish open the window,
// so a later one does not bring back a notice that was closed.
void ZVPullNotificationViewController::webViewDidFinishLoad(ui::WebView&) {
    if (_pullNotificationIsLoaded) return;
    addToWindowAndSlideInView();
    _pullNotificationIsLoaded = true;
}

void ZVPullNotificationViewController::addToWindowAndSlideInView() {
    if (_pullNotificationWindow) return;
    // Remembered before the new window becomes key, because afterwards this call would return the
    // notice's own window. The weak reference does not keep the old window alive.
    _originalKeyWindow = ui::Window::keyWindow();
    auto window = ui::Window::create(ui::Screen::bounds());
    window->setWindowLevel(ui::WindowLevel::Alert + 1);
    auto navigation = ui::NavigationController::create(sharedAs<ui::ViewController>());
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    // The view stays hidden until slideIn has a start position for it; otherwise the page could
    // show at its final place before the animation.
    view()->setHidden(true);
    _pullNotificationWindow = window;
    window->makeKeyAndVisible();
    // If making the window visible has already led to viewDidAppear, the slide starts here. If
    // not, the mark leaves it to viewDidAppear.
    if (_viewDidAppear)
        slideIn();
    else
        _slideInOnViewDidAppear = true;
}

// The view is moved down by its own height and animated back: with a height of 800 at y = 0 it
// starts at y = 800 and ends at 0. The resting frame is read before the move, as the animation
// needs it as its target.
void ZVPullNotificationViewController::slideIn() {
    auto shown = view();
    shown->setHidden(false);
    const ui::Rect frame = shown->frame();
    ui::Rect below = frame;
    below.origin.y += frame.size.height;
    shown->setFrame(below);
    std::weak_ptr<ui::View> weakView = shown;
    ui::View::animate(kSlideDuration, 0, ui::AnimationOption::CurveLinear, [weakView, frame] {
        if (auto v = weakView.lock()) v->setFrame(frame);
    });
}

void ZVPullNotificationViewController::onCloseButtonTapped(const std::shared_ptr<ui::Object>&) {
    slideOutViewAndRemoveFromWindow();
}

bool ZVPullNotificationViewController::accessibilityPerformEscape() {
    // Escape is the close button, the page's one way out, while it can be pressed.
    if (!_pullNotificationWindow || !_closeButton || _closeButton->isHidden() || !_closeButton->isEnabled())
        return false;
    // Sending the button's own event takes Escape through the same handler as a tap, so both ways
    // of closing stay alike.
    _closeButton->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    return true;
}

// Moves the view down by its height, the reverse of slideIn, and leaves the window in place until
// the animation reports that it finished. Both callbacks hold weak references, so a running
// animation keeps neither the view nor the controller alive.
void ZVPullNotificationViewController::slideOutViewAndRemoveFromWindow() {
    auto shown = view();
    ui::Rect below = shown->frame();
    below.origin.y += below.size.height;
    std::weak_ptr<ui::View> weakView = shown;
    std::weak_ptr<ZVPullNotificationViewController> weakSelf = sharedAs<ZVPullNotificationViewController>();
    ui::View::animate(
        kSlideDuration, 0, ui::AnimationOption::CurveLinear,
        [weakView, below] {
            if (auto v = weakView.lock()) v->setFrame(below);
        },
        [weakSelf](bool finished) {
            auto self = weakSelf.lock();
            if (self && finished) self->removeFromWindow();
        });
}

// Does nothing without a window, so it can be called again after a close. The member is emptied
// before the window is hidden, so a call that comes back in during the teardown returns early. The
// former key window becomes key again only if it still exists.
void ZVPullNotificationViewController::removeFromWindow() {
    if (!_pullNotificationWindow) return;
    auto window = std::move(_pullNotificationWindow);
    _pullNotificationWindow.reset();
    window->setHidden(true);
    window->setRootViewController(nullptr);
    if (auto original = _originalKeyWindow.lock()) original->makeKeyAndVisible();
    _originalKeyWindow.reset();
}

bool ZVPullNotificationViewController::webViewShouldStartLoadWithRequest(ui::WebView&,
                                                                         const net::Request& request,
                                                                         ui::WebViewNavigationType type) {
    // Loads that are not link taps, the notice's own page among them, go on in the web view.
    if (type != ui::WebViewNavigationType::LinkClicked) return true;
    // A link of the notice leaves the application; only web pages are handed to the system.
    if (!isWebAddress(request.url)) {
        core::logWarning("", "ZVPullNotificationVC > a link that is not a web page is not opened");
        return false;
    }
    // No slide here: the window goes at once because the tap leads out of the application.
    // Returning false keeps the linked page out of the web view.
    removeFromWindow();
    device::Application::shared().openURL(request.url);
    return false;
}
