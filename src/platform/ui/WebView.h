#pragma once
#include "core/Error.h"
#include "net/Error.h"
#include "net/Request.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class ScrollView;
class WebView;
struct HtmlDocument;

enum class WebViewNavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// Failed loads report errors of the net layer's domain (net::kURLErrorDomain) with its codes;
// a missing file has this one.
inline constexpr int kWebViewErrorFileDoesNotExist = -1100;

// Every method optional.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Before each load: a tapped link (LinkClicked), a load in code or a redirect's target
    // (Other). False: nothing happens (a refused redirect ends the load without a page).
    virtual bool webViewShouldStartLoadWithRequest(WebView&, const net::Request& request,
                                                   WebViewNavigationType type) {
        (void)request;
        (void)type;
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoadWithError(WebView&, const core::Error& error) { (void)error; }
};

// Shows an HTML page, laid out and drawn by litehtml on the toolkit's drawing, in a scroll
// view. Pages come from HTML text (relative links resolve against the base URL), from files
// (file: URLs) or over HTTP(S) through the net layer on a worker thread; redirects are followed
// one by one past the delegate, never from https down to http. Loads are
// asynchronous: the delegate hears should-start, did-start and then did-finish or did-fail
// on the main run loop; stopLoading drops a load in flight. Tapped links go to the delegate
// first, then load. Images and style sheets load from files next to the page. Scripts do not
// run.
class WebView : public View {
    UI_OBJECT(WebView, View)

public:
    static std::shared_ptr<WebView> create(const Rect& frame = {});
    WebView();
    ~WebView() override;
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    void loadRequest(const net::Request& request);
    void loadURL(const std::string& url) { loadRequest(net::Request(url)); }
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    void stopLoading();
    void reload();
    bool isLoading() const { return _loading; }
    // The page shown (or loading): its URL, and its title once loaded.
    const std::string& currentURL() const { return _url; }
    const std::string& title() const { return _title; }

    void setDelegate(std::weak_ptr<WebViewDelegate> d) { _delegate = std::move(d); }
    std::shared_ptr<WebViewDelegate> delegate() const { return _delegate.lock(); }
    const std::shared_ptr<ScrollView>& scrollView() const { return _scrollView; }
    bool scalesPageToFit() const { return _scalesPageToFit; }
    void setScalesPageToFit(bool s) { _scalesPageToFit = s; }
    // Whether an HTTP answer with an error status (400 and above) ends the load as failed
    // (webViewDidFailLoadWithError with net::kErrorBadServerResponse and the status under
    // "statusCode" in the error's user info) instead of showing the page sent with it. Off, as
    // a browser shows a server's error page; a page that is a step of a flow turns it on, since
    // the server's error page is no step of it and offers no way on.
    bool failsOnErrorStatus() const { return _failsOnErrorStatus; }
    void setFailsOnErrorStatus(bool fails) { _failsOnErrorStatus = fails; }

    // What a tap on a link does: the delegate decides, then the link loads.
    void linkActivated(const std::string& href);
    // Where the link with that text is on the page, in this view's coordinates as the page
    // is scrolled now (to be tapped as a person taps it); none when the page has no such link.
    std::optional<Rect> frameOfLink(const std::string& text) const;

    void layoutSubviews() override;
    void setBackgroundColor(const Color& c) override;
    void describe(ViewDescription& d) const override;

private:
    void setup();
    void start(const net::Request& request, WebViewNavigationType type, const std::string* html);
    void fetch(uint64_t generation, const net::Request& request, int redirects);
    void followRedirect(uint64_t generation, const net::Request& from, int status, const std::string& target,
                        int redirects);
    void finish(uint64_t generation, const std::string& url, const std::string& html);
    void fail(uint64_t generation, const core::Error& error);
    void layoutDocument();
    std::weak_ptr<WebViewDelegate> _delegate;
    std::shared_ptr<ScrollView> _scrollView;
    std::shared_ptr<View> _documentView;
    std::shared_ptr<HtmlDocument> _document;
    std::string _url, _title;
    net::Request _lastRequest;
    std::string _lastHTML, _lastBase;
    bool _lastWasHTML = false;
    bool _loading = false;
    bool _scalesPageToFit = false;
    bool _failsOnErrorStatus = false;
    uint64_t _generation = 0;
    std::shared_ptr<void> _cancel;
    double _laidOutWidth = -1;
};

// Resolves a link against a base URL ("../a.html" against "file:///x/y/b.html").
std::string resolveURL(const std::string& base, const std::string& link);
// Whether a URL names a file of this machine (a file: URL or a plain path).
bool isFileURL(const std::string& url);
// Whether a page at `pageURL` may show and link to files of this machine: a page of this
// machine, or one the application wrote itself (no address, "about:blank"). A page from the
// network may not, as in a browser: it would have the application read what it names (a FIFO
// that never answers, a device that never ends, a user's file).
bool pageMayReachFiles(const std::string& pageURL);

} // namespace ui
