/*
 * Shows a login page in a web view and reports one outcome: the redirect URL, a cancel or a failed
 * load. create stores the addresses and callbacks, loadView builds the web view, and viewDidLoad
 * wires it and starts the load. From there cancel, the request check and the load failure compete:
 * whichever comes first sets _done, calls its callback and closes the screen, and the later ones
 * find _done set and report nothing.
 */
#include "sdk/internal/SocialNetworkLogin.h"

#include "core/Log.h"
#include "sdk/SocialRequest.h"
#include "sdk/internal/UrlText.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/SystemText.h"

UI_DEFINE_CLASS(sdk::internal::SocialNetworkLoginViewController, "SocialNetworkLoginViewController")

namespace sdk::internal {

void SocialNetworkLoginViewController::registerMembers(ui::ClassBuilder<SocialNetworkLoginViewController>&) {}

std::shared_ptr<SocialNetworkLoginViewController>
SocialNetworkLoginViewController::create(std::string authorizationURL, std::string redirectScheme,
                                         Callback callback, Ended ended) {
    auto controller = std::make_shared<SocialNetworkLoginViewController>();
    controller->_authorizationURL = std::move(authorizationURL);
    controller->_redirectScheme = std::move(redirectScheme);
    controller->_callback = std::move(callback);
    controller->_ended = std::move(ended);
    return controller;
}

SocialNetworkLoginViewController::SocialNetworkLoginViewController() {
    // The page starts below the bar.
    setEdgesForExtendedLayout(ui::RectEdge::None);
}

void SocialNetworkLoginViewController::loadView() {
    ui::ViewController::loadView();
    _webView = ui::WebView::create(view()->bounds());
    _webView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    _webView->setBackgroundColor(ui::Color::whiteColor());
    view()->addSubview(_webView);
}

void SocialNetworkLoginViewController::viewDidLoad() {
    setTitle(ui::SystemText::localized("Log In"));
    auto cancelItem = ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::Cancel);
    // A weak capture keeps the button's action from owning the controller that shows the button.
    auto weak = weakAs<SocialNetworkLoginViewController>();
    cancelItem->setAction([weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->cancel();
    });
    navigationItem()->setLeftBarButtonItem(cancelItem);
    // The delegate is in place before loadURL, so the first request already passes the redirect
    // check.
    _webView->setDelegate(weakAs<ui::WebViewDelegate>());
    // The network's error page is no step of the login: it ends the login as a page that did
    // not load does.
    _webView->setFailsOnErrorStatus(true);
    _webView->loadURL(_authorizationURL);
}

void SocialNetworkLoginViewController::cancel() {
    if (_done) return;
    // Set before stopLoading: should stopping raise a load failure, the handler returns at once
    // and _ended is not called a second time.
    _done = true;
    _webView->stopLoading();
    if (_ended) _ended(true);
    close();
}

bool SocialNetworkLoginViewController::accessibilityPerformEscape() {
    cancel();
    return true;
}

bool SocialNetworkLoginViewController::webViewShouldStartLoadWithRequest(ui::WebView&,
                                                                         const net::Request& request,
                                                                         ui::WebViewNavigationType) {
    // Other addresses load as usual. The redirect is refused even after the login has ended, so
    // the web view does not follow it.
    if (!hasURLScheme(request.url, _redirectScheme)) return true;
    if (!_done) {
        _done = true;
        if (_callback) _callback(request.url);
        close();
    }
    return false;
}

void SocialNetworkLoginViewController::webViewDidFailLoadWithError(ui::WebView&, const core::Error& error) {
    if (_done) return;
    _done = true;
    core::logWarning("Social", "the login page did not load: %@", redactedURL(error.message));
    if (_ended) _ended(false);
    close();
}

// Inside a navigation controller it is that controller which is dismissed, with this screen in it.
// When nothing presents it, the screen is left where it is.
void SocialNetworkLoginViewController::close() {
    auto shown = navigationController() ? std::static_pointer_cast<ui::ViewController>(navigationController())
                                        : sharedAs<ui::ViewController>();
    if (shown->presentingViewController()) shown->dismissViewControllerAnimated(true);
}

} // namespace sdk::internal
