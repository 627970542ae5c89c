/*
 * Shows the terms page in a web view and records the user's answer to it. viewDidLoad starts the
 * load and arranges the bar; loadTermsOfService chooses between the portal's page, fetched on a
 * background queue, and the packaged copy. A portal page that fails, in the fetch or in the web
 * view, leads to loadPackagedPage. _pageLoad holds the token of the fetch in progress, so that a
 * late answer can be told from the current one. The two button handlers then pass the result to
 * the delegate, which closes the screen.
 */
#include "frameworks/me-area/login/TermsOfServiceViewController.h"

#include "common/InternetReachabilityModule.h"
#include "common/ZVLocalization.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"

#include "core/Bundle.h"
#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/UserDefaults.h"
#include "net/SecureURL.h"
#include "net/URLConnection.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(TermsOfServiceViewController, "TermsOfServiceViewController")

void TermsOfServiceViewController::registerMembers(ui::ClassBuilder<TermsOfServiceViewController>& c) {
    c.outlet("webview", &TermsOfServiceViewController::webview)
        .outlet("acceptButton", &TermsOfServiceViewController::acceptButton)
        .outlet("activityIndicator", &TermsOfServiceViewController::activityIndicator)
        .property("mainUIColor", &TermsOfServiceViewController::mainUIColor,
                  &TermsOfServiceViewController::setMainUIColor)
        .method("acceptButtonPressed:", &TermsOfServiceViewController::acceptButtonPressed)
        .method("cancelButtonPressed", &TermsOfServiceViewController::cancelButtonPressed);
}

namespace {

constexpr char kTermsLog[] = "Login";

} // namespace

std::shared_ptr<TermsOfServiceViewController> TermsOfServiceViewController::create() {
    return std::make_shared<TermsOfServiceViewController>();
}

bool TermsOfServiceViewController::acceptedTermsOfService() {
    return core::UserDefaults::standard().boolForKey(kAcceptedTermsOfServiceKey);
}

// Overwrites the stored answer, so passing false withdraws an earlier acceptance.
void TermsOfServiceViewController::saveUserAcceptedTermsOfSerivce(bool accepted) {
    auto& defaults = core::UserDefaults::standard();
    defaults.setBoolForKey(accepted, kAcceptedTermsOfServiceKey);
    defaults.synchronize();
}

// Joins the configured base address and the path for this application. Slashes at the end of the
// base are dropped because kTermsPathFormat begins with its own; a base ending in "//" loses both.
std::optional<std::string> TermsOfServiceViewController::termsOfServiceURL() {
    std::string base = core::Config::shared().string(kPortalBaseURLConfigKey);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // A base that held nothing but slashes is empty by now too, and counts as not configured.
    if (base.empty()) return std::nullopt;
    if (!net::isSecureOrLocal(base)) {
        core::logWarning(kTermsLog, "the terms page is not loaded: \"%@\" must use https",
                         kPortalBaseURLConfigKey);
        return std::nullopt;
    }
    std::string identifier = core::Bundle::main()->bundleIdentifier();
    // The identifier is one segment of the path, with underscores for its dots: "com.example.app"
    // gives "/in-app/iphone/com_example_app/terms".
    std::replace(identifier.begin(), identifier.end(), '.', '_');
    return base + core::format(kTermsPathFormat, identifier);
}

void TermsOfServiceViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // The page starts below the bar, also in a stack whose bar lets the screen run under it:
    // the web view does not inset its page, so its heading would lie hidden under the bar.
    setEdgesForExtendedLayout(ui::RectEdge::None);
    // The colour is read here once, so setMainUIColor must be called before the view loads.
    if (auto stack = navigationController(); stack && _mainUIColor)
        stack->navigationBar()->setTintColor(*_mainUIColor);
    view()->setBackgroundColor(ui::Color::whiteColor());
    setTitle(localized("Terms of Service", "Terms of Service"));
    loadTermsOfService();

    // Also read once: setShouldDisplayAcceptButton has no effect on the layout after this point.
    if (_shouldDisplayAcceptButton) {
        leftBarButtonItem = ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::Cancel);
        if (acceptButton) {
            acceptButton->setBackgroundColor(ui::Color(128.0 / 255.0, 194.0 / 255.0, 0.0, 1.0));
            acceptButton->setTitle(localized("Accept Terms of Service", "Accept Terms of Service"),
                                   ui::ControlState::Normal);
        }
        if (webview) {
            webview->layer()->setCornerRadius(5);
            webview->setClipsToBounds(true);
        }
    } else {
        leftBarButtonItem = ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::Done);
        if (acceptButton) acceptButton->setHidden(true);
        // With the accept button hidden, the page takes over its space and fills the whole view.
        if (webview) webview->setFrame(view()->bounds());
    }
    // Cancel and Done share one handler; cancelButtonPressed tells them apart by
    // _shouldDisplayAcceptButton.
    leftBarButtonItem->setTarget(sharedAs<TermsOfServiceViewController>(),
                                 &TermsOfServiceViewController::cancelButtonPressed);
    navigationItem()->setLeftBarButtonItem(leftBarButtonItem);
    // Applied last, so that what the style sets wins over the values given above.
    ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*this, "TermsOfServiewViewController");
}

// Gives the accept button the web view's width and centres it under the page. With the view's
// centre at 160 and a web view 285 wide, x is 160 - 142.5 = 17.5, cut to 17 so that the button
// starts on a whole point.
void TermsOfServiceViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (!acceptButton || !webview) return;
    ui::Rect frame = acceptButton->frame();
    frame.size.width = webview->bounds().width();
    frame.origin.x = std::trunc(view()->center().x - frame.size.width / 2);
    acceptButton->setFrame(frame);
}

void TermsOfServiceViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    // A page still loading must not report to a screen that is gone.
    if (_pageLoad) {
        _pageLoad->cancel();
        // With the token gone, an answer already queued for the main queue fails the comparison in
        // loadPortalPage and is dropped.
        _pageLoad.reset();
    }
    if (webview) {
        webview->stopLoading();
        webview->setDelegate({});
    }
}

unsigned TermsOfServiceViewController::supportedInterfaceOrientations() const {
    return ui::OrientationMask::Portrait;
}

void TermsOfServiceViewController::loadTermsOfService() {
    if (activityIndicator) {
        activityIndicator->setHidden(false);
        activityIndicator->startAnimating();
    }
    if (!webview) return;
    // Set before either load starts: the delegate calls are what stop the indicator and bring in
    // the packaged copy when the web view fails.
    webview->setDelegate(
        std::static_pointer_cast<ui::WebViewDelegate>(sharedAs<TermsOfServiceViewController>()));
    std::optional<std::string> url = termsOfServiceURL();
    if (url && InternetReachabilityModule::sharedInternetReachabilityModule()->isInternetReachable()) {
        loadPortalPage(*url);
        return;
    }
    loadPackagedPage();
}

void TermsOfServiceViewController::loadPortalPage(const std::string& url) {
    _requestedURL = url;
    _showingPackagedPage = false;
    // Fetched here rather than by the web view, so that an error page of the portal (any
    // status but success) also leads to the packaged copy.
    if (_pageLoad) _pageLoad->cancel();
    // A new token for this load; the answer below compares it with _pageLoad to learn whether
    // another load has taken its place.
    auto token = net::CancelToken::create();
    _pageLoad = token;
    // Held weakly, so that a slow request does not keep a closed screen alive.
    std::weak_ptr<TermsOfServiceViewController> weakSelf = sharedAs<TermsOfServiceViewController>();
    core::DispatchQueue::global()->async([weakSelf, url, token] {
        // A public page: it may move elsewhere (followed as a bare GET), and is held whole.
        net::Request request(url);
        request.redirects = net::Redirects::Follow;
        request.maximumBodyBytes = net::kMaximumDocumentBytes;
        net::Result result = net::sendSynchronousRequest(request, token);
        core::DispatchQueue::main()->async([weakSelf, url, token, result] {
            auto self = weakSelf.lock();
            // Drops the answer when the screen is gone, when a newer load or viewDidDisappear has
            // replaced or cleared the token, or when the token was cancelled.
            if (!self || self->_pageLoad != token || token->isCancelled()) return;
            self->_pageLoad.reset();
            // No response at all counts as status 0, which falls outside 200 to 299 like a 404
            // does and leads to the packaged copy.
            const int status = result.response ? result.response->statusCode : 0;
            if (status < 200 || status > 299 || !self->webview) {
                core::logInfo(kTermsLog, "the terms page did not load (%@); showing the packaged copy",
                              result.error ? result.error->description : core::format("status %d", status));
                self->loadPackagedPage();
                return;
            }
            // The page's relative links are resolved against the address it finally came from,
            // which after a redirect differs from the one asked for.
            self->webview->loadHTMLString(result.response->body,
                                          result.response->url.empty() ? url : result.response->url);
        });
    });
}

void TermsOfServiceViewController::loadPackagedPage() {
    // Set before the load, so that a failure of the packaged page ends in stopIndicator; otherwise
    // webViewDidFailLoadWithError would load the same page again and again.
    _showingPackagedPage = true;
    auto bundle = core::Bundle::main();
    std::optional<std::string> path = bundle->pathForResource("termsOfService", "html");
    std::optional<std::string> html = path ? core::FileSystem::readFile(*path) : std::nullopt;
    if (!html) {
        core::logError(kTermsLog, "the packaged terms page is missing");
        // No page is shown or loading now. The web view gets nothing to load and will report
        // nothing, so the indicator is stopped here.
        _requestedURL.clear();
        stopIndicator();
        return;
    }
    // Relative links of the page reach the package's files.
    _requestedURL = "file://" + *path;
    // The slash at the end makes the base a directory; without it, a relative link would replace
    // the last part of the resource path.
    webview->loadHTMLString(*html, "file://" + bundle->resourcePath() + "/");
}

void TermsOfServiceViewController::stopIndicator() {
    if (!activityIndicator) return;
    activityIndicator->stopAnimating();
    activityIndicator->setHidden(true);
}

void TermsOfServiceViewController::webViewDidFinishLoad(ui::WebView&) {
    stopIndicator();
}

// Gives the portal page one fallback: its failure loads the packaged page, and a failure of that
// one just stops the indicator.
void TermsOfServiceViewController::webViewDidFailLoadWithError(ui::WebView&, const core::Error& error) {
    if (!_showingPackagedPage) {
        // Whatever went wrong with the portal (no answer, an error page, a refused address),
        // the user reads the packaged copy instead of waiting on a spinner.
        core::logInfo(kTermsLog, "the terms page did not load (%@); showing the packaged copy",
                      error.description());
        loadPackagedPage();
        return;
    }
    stopIndicator();
}

void TermsOfServiceViewController::cancelButtonPressed() {
    // Leaving a screen that asked for acceptance counts as a refusal. Done on the read-only screen
    // leaves the stored answer as it was.
    if (_shouldDisplayAcceptButton) saveUserAcceptedTermsOfSerivce(false);
    if (auto d = delegate()) d->termsOfServiceViewControllerDidFinishWithAccept(*this, false);
}

// Stores the flag before telling the delegate, so that a delegate reading acceptedTermsOfService
// already gets the new answer.
void TermsOfServiceViewController::acceptButtonPressed(const std::shared_ptr<ui::Object>&) {
    saveUserAcceptedTermsOfSerivce(true);
    if (auto d = delegate()) d->termsOfServiceViewControllerDidFinishWithAccept(*this, true);
}
