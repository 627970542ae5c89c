/*
 * Turns a URL or a piece of HTML text into a drawn, scrollable document. A load passes through
 * start(), which queues its work on the main run loop, asks the delegate, then finishes from text
 * or a file or hands over to fetch() on a worker; followRedirect() leads back into fetch() for the
 * next hop. finish() and fail() report the outcome. A generation number, raised by start() and
 * stopLoading(), ties these asynchronous steps together: a step whose number is out of date drops
 * out without touching the view.
 */
#include "ui/WebView.h"

#include "core/DispatchQueue.h"
#include "core/OutsideFile.h"
#include "core/RunLoop.h"
#include "net/SecureURL.h"
#include "net/URLConnection.h"
#include "ui/GraphicsContext.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ScrollView.h"
#include "ui/ViewDump.h"
#include "ui/internal/HtmlDocument.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace ui {

UI_DEFINE_CLASS(WebView, "WebView")

void WebView::registerMembers(ClassBuilder<WebView>& c) {
    c.readonly("scrollView", &WebView::scrollView)
        .readonly("loading", &WebView::isLoading)
        .property("scalesPageToFit", &WebView::scalesPageToFit, &WebView::setScalesPageToFit)
        .method("stopLoading", &WebView::stopLoading)
        .method("reload", &WebView::reload);
}

// ---- URLs ----

namespace {
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        // isalnum and tolower are undefined for negative values, which a signed char holds for
        // bytes above 127, hence the casts.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return {};
    }
    std::string s = url.substr(0, colon);
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Removes "." and ".." segments of a path.
std::string normalizePath(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string seg;
    while (std::getline(ss, seg, '/')) {
        if (seg == ".") continue;
        if (seg == "..") {
            // At the root there is nothing to drop, so "/../x" becomes "/x".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        if (!seg.empty()) parts.push_back(seg);
    }
    std::string out;
    for (auto& p : parts)
        out += "/" + p;
    // getline yields no last empty segment for a trailing slash, so it is put back here:
    // "/a/b/../c/" becomes "/a/c/".
    if (!path.empty() && path.back() == '/' && !out.empty()) out += "/";
    return out.empty() ? "/" : out;
}
} // namespace

std::string resolveURL(const std::string& base, const std::string& link) {
    if (link.empty()) return base;
    if (!schemeOf(link).empty()) return link;
    if (base.empty()) return link;
    std::string scheme = schemeOf(base);
    // Split the base into scheme://authority and path.
    std::string prefix, path;
    size_t start = scheme.size() + 1;
    if (base.compare(start, 2, "//") == 0) {
        size_t slash = base.find('/', start + 2);
        prefix = base.substr(0, slash == std::string::npos ? base.size() : slash);
        path = slash == std::string::npos ? "/" : base.substr(slash);
    } else {
        // A base without an authority keeps just its scheme in front, so "about:blank" with the
        // link "#top" gives "about:blank#top".
        prefix = base.substr(0, start);
        path = base.substr(start);
    }
    auto cut = path.find_first_of("?#");
    std::string query = cut == std::string::npos ? std::string() : path.substr(cut);
    if (cut != std::string::npos) path = path.substr(0, cut);
    // A fragment keeps the base's query and replaces its old fragment: "?x=1#t" with "#u" ends in
    // "?x=1#u".
    if (link[0] == '#') {
        auto q = query.find('#');
        return prefix + path + (q == std::string::npos ? query : query.substr(0, q)) + link;
    }
    // Tested before the single slash below, which would otherwise take "//host/p" for a path on
    // the base's host.
    if (link.compare(0, 2, "//") == 0) return scheme + ":" + link;
    if (link[0] == '?') return prefix + path + link;
    if (link[0] == '/')
        return prefix + normalizePath(link.substr(0, link.find_first_of("?#"))) +
               (link.find_first_of("?#") == std::string::npos ? "" : link.substr(link.find_first_of("?#")));
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the directory is empty.
    std::string dir = path.substr(0, path.rfind('/') + 1);
    auto lcut = link.find_first_of("?#");
    std::string lpath = link.substr(0, lcut);
    std::string rest = lcut == std::string::npos ? std::string() : link.substr(lcut);
    // The link's query and fragment are cut off before normalizing, so dots and slashes inside
    // them stay as written.
    return prefix + normalizePath(dir + lpath) + rest;
}

bool isFileURL(const std::string& url) {
    return schemeOf(url) == "file" || (!url.empty() && url[0] == '/');
}

// HTML text loaded without a base URL is shown as "about:blank" and passes here; text given an
// http base counts as a page from the network.
bool pageMayReachFiles(const std::string& pageURL) {
    return pageURL.empty() || pageURL == "about:blank" || isFileURL(pageURL);
}

// ---- the page's view ----

namespace {
class DocumentView : public View {
public:
    // A plain back pointer, set in setup(): the web view holds this view by shared_ptr, and an
    // owning pointer back would make a cycle.
    WebView* owner = nullptr;
    std::shared_ptr<HtmlDocument> document;
    DocumentView() {
        setOpaque(false);
        setPrivateSubview(true);
    }
    void drawRect(GraphicsContext& g, const Rect& r) override {
        if (document) document->draw(g, r);
    }
    void touchesBegan(const TouchList& touches, const Event&) override {
        if (document && !touches.empty()) document->pointerDown(touches.front()->locationInView(this));
    }
    void touchesEnded(const TouchList& touches, const Event&) override {
        if (!document || touches.empty()) return;
        auto keep = document;
        std::string href = document->pointerUp(touches.front()->locationInView(this));
        if (!href.empty() && owner) owner->linkActivated(href);
    }
    void touchesCancelled(const TouchList&, const Event&) override {
        // Ends the press at a point outside the view and ignores the returned link, so a cancelled
        // touch opens nothing.
        if (document) document->pointerUp({-1, -1});
    }
};

// A cancelled flag shared with the worker that fetches a page.
struct LoadToken {
    // WebView keeps this as a shared_ptr<void>, so the type stays private here. The static casts
    // back to LoadToken hold because start() stores nothing else there.
    std::shared_ptr<net::CancelToken> cancel = net::CancelToken::create();
};
} // namespace

std::shared_ptr<WebView> WebView::create(const Rect& frame) {
    return makeView<WebView>(frame);
}

WebView::WebView() {
    setBackgroundColor(Color::whiteColor());
}

WebView::~WebView() {
    // The worker holds the token itself but the view only weakly, so cancelling here reaches a
    // fetch that outlives the view.
    if (auto t = std::static_pointer_cast<LoadToken>(_cancel)) t->cancel->cancel();
}

void WebView::initWithFrame(const Rect& frame) {
    View::initWithFrame(frame);
    setup();
}

void WebView::initWithCoder(LayoutCoder& coder) {
    // Runs before the base class decodes, so a background colour set through the override then
    // reaches the scroll view. The frame follows in layoutSubviews().
    setup();
    View::initWithCoder(coder);
}

void WebView::setup() {
    // A second call would add a second pair of subviews.
    if (_scrollView) return;
    _scrollView = ScrollView::create(bounds());
    _scrollView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    _scrollView->setBackgroundColor(backgroundColor());
    _scrollView->setPrivateSubview(true);
    addSubview(_scrollView);
    auto doc = std::make_shared<DocumentView>();
    doc->owner = this;
    doc->initWithFrame({});
    _documentView = doc;
    _scrollView->addSubview(_documentView);
}

void WebView::setBackgroundColor(const Color& c) {
    View::setBackgroundColor(c);
    // The constructor sets a colour before the scroll view exists; setup() copies it over later.
    if (_scrollView) _scrollView->setBackgroundColor(c);
}

// ---- loading ----

void WebView::loadRequest(const net::Request& request) {
    _lastRequest = request;
    _lastWasHTML = false;
    start(request, WebViewNavigationType::Other, nullptr);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    _lastHTML = html;
    _lastBase = baseURL;
    _lastWasHTML = true;
    start(net::Request(baseURL.empty() ? std::string("about:blank") : baseURL), WebViewNavigationType::Other,
          &html);
}

// Repeats the last load asked for, from text or by request, and does nothing before the first one.
// Redirects do not alter the stored request, so a reload starts again at the original address.
void WebView::reload() {
    if (_lastWasHTML)
        start(net::Request(_lastBase.empty() ? std::string("about:blank") : _lastBase),
              WebViewNavigationType::Reload, &_lastHTML);
    else if (!_lastRequest.url.empty())
        start(_lastRequest, WebViewNavigationType::Reload, nullptr);
}

void WebView::stopLoading() {
    // Cancelling the token alone is not enough: an answer may already be queued on the main run
    // loop, and the raised generation makes it drop out. The delegate is not told.
    ++_generation;
    if (auto t = std::static_pointer_cast<LoadToken>(_cancel)) t->cancel->cancel();
    _cancel = nullptr;
    _loading = false;
}

std::optional<Rect> WebView::frameOfLink(const std::string& text) const {
    if (!_document || !_documentView) return std::nullopt;
    auto area = _document->linkArea(text);
    if (!area) return std::nullopt;
    // The area is in the document view's coordinates; the conversion accounts for the scroll
    // offset.
    return _documentView->convertRectToView(*area, this);
}

void WebView::linkActivated(const std::string& href) {
    std::string url = resolveURL(_url, href);
    // A bare fragment is still unresolved only when no page has a URL yet, so there is nothing to
    // load.
    if (!url.empty() && url[0] == '#') return;
    // A page from the network leads to no file of this machine.
    if (isFileURL(url) && !pageMayReachFiles(_url)) return;
    _lastRequest = net::Request(url);
    _lastWasHTML = false;
    start(_lastRequest, WebViewNavigationType::LinkClicked, nullptr);
}

void WebView::start(const net::Request& request, WebViewNavigationType type, const std::string* html) {
    stopLoading();
    uint64_t generation = ++_generation;
    std::weak_ptr<WebView> weak = sharedAs<WebView>();
    std::optional<std::string> text;
    // Copied now because the block runs after the caller has returned, when its string may be
    // gone. Text takes precedence over the URL, which then serves as the page's address only.
    if (html) text = *html;
    auto token = std::make_shared<LoadToken>();
    _cancel = token;
    core::RunLoop::main().async([weak, generation, request, type, text] {
        auto self = weak.lock();
        if (!self || self->_generation != generation) return;
        if (auto d = self->delegate(); d && !d->webViewShouldStartLoadWithRequest(*self, request, type))
            return;
        // The delegate may stop this load or start another from inside its callback, so the
        // generation is compared again after each call to it.
        if (self->_generation != generation) return;
        self->_loading = true;
        if (auto d = self->delegate()) d->webViewDidStartLoad(*self);
        if (self->_generation != generation) return;
        if (text) {
            self->finish(generation, request.url, *text);
            return;
        }
        std::string scheme = schemeOf(request.url);
        if (scheme == "file" || (scheme.empty() && !request.url.empty() && request.url[0] == '/')) {
            std::string path = scheme == "file" ? request.url.substr(7) : request.url;
            path = path.substr(0, path.find_first_of("?#"));
            // A page of this machine is read as a page from the network is: a regular file (a
            // link to one followed) of at most the size of a document, never a FIFO or a device.
            std::optional<std::string> body = core::OutsideFile::read(path, net::kMaximumDocumentBytes);
            if (!body) {
                self->fail(generation, {net::kURLErrorDomain,
                                        kWebViewErrorFileDoesNotExist,
                                        "The requested URL was not found on this server.",
                                        {}});
                return;
            }
            // A plain path gets a scheme here, so that the page's relative links resolve against a
            // full URL.
            self->finish(generation, scheme == "file" ? request.url : "file://" + request.url, *body);
            return;
        }
        if (scheme == "about") {
            self->finish(generation, request.url, {});
            return;
        }
        if (scheme != "http" && scheme != "https") {
            self->fail(generation, {net::kURLErrorDomain, net::kErrorUnsupportedURL, "unsupported URL", {}});
            return;
        }
        self->fetch(generation, request, 0);
    });
}

void WebView::fetch(uint64_t generation, const net::Request& request, int redirects) {
    // Every hop of a redirect chain reuses the token made in start(), so one cancel stops
    // whichever hop is under way.
    auto token = std::static_pointer_cast<LoadToken>(_cancel);
    if (!token) return;
    std::weak_ptr<WebView> weak = sharedAs<WebView>();
    // The web view follows redirects itself, so that its delegate decides each one.
    net::Request sent = request;
    sent.redirects = net::Redirects::None;
    // A page is held whole to be laid out: one larger than a page can be is refused.
    sent.maximumBodyBytes = net::kMaximumDocumentBytes;
    // Over the network on a worker; the answer comes back to the main run loop.
    core::DispatchQueue::global()->async([weak, generation, sent, token, redirects] {
        // Blocks the worker, which uses only its captured copies. The view is locked on the main
        // run loop alone, so its last reference is not released on this thread.
        auto result = net::sendSynchronousRequest(sent, token->cancel);
        core::RunLoop::main().async([weak, generation, result, sent, redirects] {
            auto self = weak.lock();
            if (!self || self->_generation != generation) return;
            if (!result.response) {
                core::Error e =
                    result.error
                        ? core::Error{result.error->domain, result.error->code, result.error->description, {}}
                        : core::Error{net::kURLErrorDomain, net::kErrorUnknown, "load failed", {}};
                self->fail(generation, e);
                return;
            }
            const int status = result.response->statusCode;
            // A redirect needs both a Location header and one of the listed statuses; without
            // either the answer is handled as a page or an error status.
            const std::string* location = result.response->header("Location");
            if (location &&
                (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)) {
                self->followRedirect(generation, sent, status, resolveURL(sent.url, *location), redirects);
                return;
            }
            if (status >= 400 && self->_failsOnErrorStatus) {
                self->fail(generation, {net::kURLErrorDomain,
                                        net::kErrorBadServerResponse,
                                        "The server answered with status " + std::to_string(status) + ".",
                                        {{"statusCode", status}}});
                return;
            }
            std::string url = result.response->url.empty() ? sent.url : result.response->url;
            self->finish(generation, url, result.response->body);
        });
    });
}

void WebView::followRedirect(uint64_t generation, const net::Request& from, int status,
                             const std::string& target, int redirects) {
    constexpr int kMaxRedirects = 16;
    // The count is of hops already followed: the first redirect arrives with 0, the sixteenth with
    // 15 and is followed, the seventeenth with 16 and fails.
    if (redirects >= kMaxRedirects) {
        fail(generation,
             {net::kURLErrorDomain, net::kErrorHTTPTooManyRedirects, "too many HTTP redirects", {}});
        return;
    }
    // To another origin the page goes on bare (no header or body of the request), as the
    // transport's own redirects do.
    net::Request next = net::requestFollowingRedirect(from, target, status);
    auto keep = sharedAs<WebView>();
    // Every navigation goes past the delegate, a redirect's target too (it may be the
    // application's own scheme, which the delegate takes and the view never loads).
    if (auto d = delegate();
        d && !d->webViewShouldStartLoadWithRequest(*this, next, WebViewNavigationType::Other)) {
        // If the delegate began another load while refusing, these fields belong to that load and
        // must stay.
        if (_generation == generation) {
            _loading = false;
            _cancel = nullptr;
        }
        return;
    }
    if (_generation != generation) return;
    const std::string scheme = schemeOf(target);
    if (scheme != "http" && scheme != "https") {
        fail(generation, {net::kURLErrorDomain, net::kErrorUnsupportedURL, "unsupported URL", {}});
        return;
    }
    // fetch() turned the transport's redirects off, so the transport's rule for following one is
    // applied by hand.
    if (!net::followsRedirect(from.url, target, net::Redirects::Follow)) {
        fail(generation, {net::kURLErrorDomain,
                          net::kErrorRequiresSecureConnection,
                          net::makeError(net::kErrorRequiresSecureConnection).description,
                          {}});
        return;
    }
    fetch(generation, next, redirects + 1);
}

void WebView::finish(uint64_t generation, const std::string& url, const std::string& html) {
    if (generation != _generation) return;
    auto keep = sharedAs<WebView>();
    _url = url;
    _document = HtmlDocument::create(html, url);
    _title = _document->title();
    auto doc = std::static_pointer_cast<DocumentView>(_documentView);
    doc->document = _document;
    _laidOutWidth = -1;
    // The top of the page lies below the inset: with a top inset of 20 the offset is -20.
    _scrollView->setContentOffset({0, -_scrollView->contentInset().top});
    layoutDocument();
    _title = _document->title();
    // State is settled before the delegate hears of it, so a load it starts in the callback is not
    // overwritten.
    _loading = false;
    _cancel = nullptr;
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

// The page shown before, its URL and its title stay in place.
void WebView::fail(uint64_t generation, const core::Error& error) {
    if (generation != _generation) return;
    auto keep = sharedAs<WebView>();
    _loading = false;
    _cancel = nullptr;
    if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

void WebView::layoutDocument() {
    if (!_document) return;
    Rect b = bounds();
    double h = _document->layout(b.width(), b.size);
    _laidOutWidth = b.width();
    // The view fills at least the visible height, while the content size keeps the page's own: a
    // page of 300 in a view of 480 gets a frame of 480 and a content height of 300.
    _documentView->setFrame({0, 0, b.width(), std::max(h, b.height())});
    _documentView->setNeedsDisplay();
    _scrollView->setContentSize({b.width(), h});
}

void WebView::layoutSubviews() {
    if (_scrollView) _scrollView->setFrame(bounds());
    // Only a changed width lays the page out again; layoutDocument() records the width, which ends
    // the repetition.
    if (_document && bounds().width() != _laidOutWidth) layoutDocument();
}

void WebView::describe(ViewDescription& d) const {
    View::describe(d);
    if (!_url.empty()) d.addText("url", _url);
    if (!_title.empty()) d.addText("title", _title);
    if (_loading) d.addFlag("loading");
}

} // namespace ui
