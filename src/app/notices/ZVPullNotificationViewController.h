#pragma once
#include "app/base/RizareViewController.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkNotification.h"

#include "ui/WebView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Window;
} // namespace ui

// A notice of the web service: its page in a web view, in a window of its own above the
// alerts, sliding in from below once the page has loaded, with a close button in the top
// right corner. Links on the page close the notice and open outside the application. Only
// http and https pages are loaded or opened. One notice screen per process: the first one
// made stays for the run. Main thread only.
class ZVPullNotificationViewController : public RizareViewController, public ui::WebViewDelegate {
    UI_OBJECT(ZVPullNotificationViewController, RizareViewController)

public:
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kCloseButtonSize = 50;

    // Shows the page of the list's last notice (nothing when it has no address).
    static void handleNotifications(const std::vector<ZVNetworkNotification>& notifications);
    // The screen of this run, if one was made.
    static std::shared_ptr<ZVPullNotificationViewController> sharedController();
    // Tests: forgets the screen of the run.
    static void resetForTesting();

    static std::shared_ptr<ZVPullNotificationViewController> initWithUrlString(const std::string& urlString);
    ZVPullNotificationViewController();

    void loadPullNotificationAndShowContent();
    void addToWindowAndSlideInView();
    void slideIn();
    void slideOutViewAndRemoveFromWindow();
    void removeFromWindow();
    void onCloseButtonTapped(const std::shared_ptr<ui::Object>& sender);
    // Escape is the close button.
    bool accessibilityPerformEscape() override;

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    bool webViewShouldStartLoadWithRequest(ui::WebView& webView, const net::Request& request,
                                           ui::WebViewNavigationType type) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;

    const std::string& urlString() const { return _urlString; }
    const std::shared_ptr<ui::WebView>& webView() const { return _webView; }
    const std::shared_ptr<ui::Button>& closeButton() const { return _closeButton; }
    const std::shared_ptr<ui::Window>& pullNotificationWindow() const { return _pullNotificationWindow; }
    bool isViewDidAppear() const { return _viewDidAppear; }
    bool pullNotificationIsLoaded() const { return _pullNotificationIsLoaded; }

    // Whether a page address may be loaded or opened: http and https only.
    static bool isWebAddress(const std::string& url);

private:
    std::string _urlString;
    std::shared_ptr<ui::WebView> _webView;
    std::shared_ptr<ui::Button> _closeButton;
    std::weak_ptr<ui::Window> _originalKeyWindow;
    std::shared_ptr<ui::Window> _pullNotificationWindow;
    bool _viewDidAppear = false;
    bool _slideInOnViewDidAppear = false;
    bool _pullNotificationIsLoaded = false;
};
