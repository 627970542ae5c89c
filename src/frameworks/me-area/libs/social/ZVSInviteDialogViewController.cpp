/*
 * Runs the network's request dialog in a web view and tells a delegate how it ended. The
 * parameters have to be set before the view loads, since viewDidLoad turns them into the page's
 * address and starts the load at once. After that, control returns through the web view's
 * callbacks or the escape gesture. These endings share the _ended flag: the first one sets it and
 * reports, later ones are dropped, so the delegate hears one ending at most. Taking the dialog off
 * the screen is left to the delegate.
 */
#include "frameworks/me-area/libs/social/ZVSInviteDialogViewController.h"

#include "frameworks/me-area/libs/social/ZVSFacebookConstants.h"
#include "frameworks/me-area/libs/social/ZVSInviteUtility.h"
#include "frameworks/me-area/libs/social/common/ZVSLog.h"
#include "frameworks/me-area/libs/social/common/ZVSValues.h"
#include "sdk/SocialRequest.h"
#include "ui/Reflection.h"
#include "ui/StatusBar.h"

#include <algorithm>
#include <cctype>

UI_DEFINE_CLASS(ZVSInviteDialogViewController, "ZVSInviteDialogViewController")

void ZVSInviteDialogViewController::registerMembers(ui::ClassBuilder<ZVSInviteDialogViewController>& c) {
    c.outlet("webView", &ZVSInviteDialogViewController::_webView);
}

std::shared_ptr<ZVSInviteDialogViewController> ZVSInviteDialogViewController::create() {
    return std::make_shared<ZVSInviteDialogViewController>();
}

ZVSInviteDialogViewController::ZVSInviteDialogViewController() = default;

net::Request ZVSInviteDialogViewController::inviteUrlWithParams(const core::Dictionary& parameters) {
    core::Dictionary all = parameters;
    // Written after the caller's entries are copied, so the redirect and the fixed settings win
    // over anything the caller put under the same keys.
    all[ZVSFacebookRedirectURLKey] = ZVSFacebookDefaultRedirectUrl;
    all["display"] = "touch";
    all["frictionless"] = "0";
    all["get_frictionless_recipients"] = "0";
    // Identifiers 12 and 34 become the text "12,34", which is encoded below like any other value.
    // A value that is not an array is left as it is.
    if (const core::Array* recipients = all[ZVSFacebookRecipientsKey].asArray()) {
        std::string joined;
        for (const auto& id : *recipients)
            joined += (joined.empty() ? "" : ",") + ZVSParameterText(id);
        all[ZVSFacebookRecipientsKey] = joined;
    }
    std::string query;
    for (const auto& [key, value] : all) {
        if (!query.empty()) query += '&';
        // Only the value is encoded. Keys go in as they stand, so they must already be fit for a
        // query.
        query += key + "=" + ZVSInviteUtility::stringByURLEncodingString(ZVSParameterText(value));
    }
    return net::Request(ZVSFacebookDialogInviteUrl() + "?" + query);
}

void ZVSInviteDialogViewController::loadView() {
    ui::ViewController::loadView();
    view()->setBackgroundColor(ui::Color::whiteColor());
    // The page starts below the status bar.
    const double statusBar = ui::StatusBar::height();
    _webView =
        ui::WebView::create({0, statusBar, view()->bounds().width(), view()->bounds().height() - statusBar});
    _webView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    _webView->setBackgroundColor(ui::Color::clearColor());
    view()->addSubview(_webView);
}

void ZVSInviteDialogViewController::viewDidLoad() {
    // Set before the load starts, so that no callback of the first request is missed.
    _webView->setDelegate(weakAs<ui::WebViewDelegate>());
    // The network's error page (an answer of 500 or 404) has no link that ends the dialog: it
    // would hold the user on a white page.
    _webView->setFailsOnErrorStatus(true);
    _webView->loadRequest(inviteUrlWithParams(_parameters));
}

bool ZVSInviteDialogViewController::webViewShouldStartLoadWithRequest(ui::WebView&,
                                                                      const net::Request& request,
                                                                      ui::WebViewNavigationType) {
    const std::string& url = request.url;
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "fbconnect") return true;
    if (_ended) return false;
    // Set before the delegate is called, because the delegate may dismiss the dialog and set off
    // further callbacks.
    _ended = true;
    auto delegate = _delegate.lock();
    const size_t q = url.find('?');
    const std::string query = q == std::string::npos ? std::string() : url.substr(q + 1);
    bool failed = false;
    for (const auto& [key, value] : sdk::OAuth1::parseQuery(query)) {
        if (key == "error_code" || key == "error") failed = true;
    }
    // A redirect with an error code (the user cancelled, or the network refused) sent nothing.
    if (!query.empty() && !failed) {
        if (delegate) delegate->inviteDialogDidFinish(*this);
    } else {
        if (delegate) delegate->inviteDialogDidCancel(*this);
    }
    // The redirect is a signal, not a page, so the web view must not try to load it.
    return false;
}

void ZVSInviteDialogViewController::webViewDidFailLoadWithError(ui::WebView&, const core::Error& error) {
    if (_ended) return;
    _ended = true;
    ZVSLog("the invitation page did not load: %@", error.description());
    if (auto delegate = _delegate.lock()) delegate->inviteDialogDidFail(*this);
}

bool ZVSInviteDialogViewController::accessibilityPerformEscape() {
    if (_ended) return true;
    _ended = true;
    // Comes after _ended is set, so a load error caused by stopping is not reported as a failure
    // on top of the cancel.
    if (_webView) _webView->stopLoading();
    if (auto delegate = _delegate.lock()) delegate->inviteDialogDidCancel(*this);
    return true;
}
