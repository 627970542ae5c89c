#pragma once
#include "ui/ViewController.h"
#include "ui/WebView.h"

#include <functional>
#include <memory>
#include <string>

namespace sdk::internal {

// The kit's login screen: the network's login page in a web view with Cancel in the bar. The
// redirect to the application's scheme is caught before it loads and handed to `callback`;
// Cancel and a page that does not load (or that the network answers with an error status) end
// the login through `ended` (true: cancelled).
class SocialNetworkLoginViewController : public ui::ViewController, public ui::WebViewDelegate {
    UI_OBJECT(SocialNetworkLoginViewController, ui::ViewController)

public:
    using Callback = std::function<void(const std::string& url)>;
    using Ended = std::function<void(bool cancelled)>;
    static std::shared_ptr<SocialNetworkLoginViewController>
    create(std::string authorizationURL, std::string redirectScheme, Callback callback, Ended ended);
    SocialNetworkLoginViewController();

    void loadView() override;
    void viewDidLoad() override;
    // Cancel in the bar, or Escape.
    void cancel();
    bool accessibilityPerformEscape() override;
    const std::shared_ptr<ui::WebView>& webView() const { return _webView; }

    bool webViewShouldStartLoadWithRequest(ui::WebView&, const net::Request& request,
                                           ui::WebViewNavigationType type) override;
    void webViewDidFailLoadWithError(ui::WebView&, const core::Error& error) override;

private:
    void close();
    std::string _authorizationURL;
    std::string _redirectScheme;
    Callback _callback;
    Ended _ended;
    std::shared_ptr<ui::WebView> _webView;
    bool _done = false;
};

} // namespace sdk::internal
