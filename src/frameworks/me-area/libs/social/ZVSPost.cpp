/*
 * Builds posts for Facebook, Twitter and Sina Weibo and carries each publish from its start to its
 * completion handler. A publish method stores the handler and a reference to the post, then calls
 * the subclass's publishWithUI or publishInBackground; the subclass ends with finishPosting or
 * finishBackground, which release both and report. Interactive and background publishing keep
 * separate handlers and references, so finishing one leaves the other pending. The stored Facebook
 * defaults are shared by the whole process behind a mutex.
 */
#include "frameworks/me-area/libs/social/ZVSPost.h"

#include "frameworks/me-area/libs/social/ZVSFacebookPost.h"
#include "frameworks/me-area/libs/social/ZVSSinaWeiboPost.h"
#include "frameworks/me-area/libs/social/ZVSTwitterPost.h"
#include "ui/Window.h"

#include <mutex>

namespace {
std::mutex& postDefaultsMutex() {
    static std::mutex mutex;
    return mutex;
}
// To be used only while postDefaultsMutex is held, since it returns the shared slot itself.
std::optional<core::Dictionary>& facebookPostOptionsDictionary() {
    static std::optional<core::Dictionary> options;
    return options;
}
} // namespace

ZVSPost::~ZVSPost() = default;

// The two keep-alive references are left out on purpose: a copy of a post being published is not
// itself being published, and copying them would tie the original's life to the copy. The base is
// default-constructed so that the copy gets its own ownership. The image list is new, but its
// images are shared.
ZVSPost::ZVSPost(const ZVSPost& other)
    : std::enable_shared_from_this<ZVSPost>()
    , _optionsDictionary(other._optionsDictionary)
    , _message(other._message)
    , _urlStrings(other._urlStrings)
    , _images(other._images)
    , _requestParameters(other._requestParameters)
    , _serverURLString(other._serverURLString)
    , _userData(other._userData)
    , _backgroundPostingCompletionHandler(other._backgroundPostingCompletionHandler)
    , _postingCompletionHandler(other._postingCompletionHandler)
    , _postHandler(other._postHandler)
    , _viewControllerForPresentation(other._viewControllerForPresentation) {}

void ZVSPost::setDefaultOptionsForSocialCommunityWithType(const core::Dictionary& options, int32_t type) {
    if (type != ZVSSocialCommunityTypeFacebook) return;
    std::lock_guard lock(postDefaultsMutex());
    facebookPostOptionsDictionary() = options;
}

std::optional<core::Dictionary> ZVSPost::defaultOptionsForSocialCommunityWithType(int32_t type) {
    if (type != ZVSSocialCommunityTypeFacebook) return std::nullopt;
    std::lock_guard lock(postDefaultsMutex());
    return facebookPostOptionsDictionary();
}

std::shared_ptr<ZVSPost>
ZVSPost::postForSocialCommunityWithTypeOptions(int32_t type, std::optional<core::Dictionary> options) {
    std::shared_ptr<ZVSPost> post;
    switch (type) {
    case ZVSSocialCommunityTypeFacebook:
        post = ZVSFacebookPost::create();
        // Defaults fill in only when no options were given at all; the two are not merged.
        if (!options) options = defaultOptionsForSocialCommunityWithType(type);
        break;
    case ZVSSocialCommunityTypeTwitter:
        post = ZVSTwitterPost::create();
        break;
    case ZVSSocialCommunityTypeSinaWeibo:
        post = ZVSSinaWeiboPost::create();
        break;
    default:
        return nullptr;
    }
    // For the other types, missing options stay nullopt.
    post->setOptionsDictionary(std::move(options));
    return post;
}

std::shared_ptr<ZVSPost> ZVSPost::postForSocialCommunityWithType(int32_t type) {
    return postForSocialCommunityWithTypeOptions(type, std::nullopt);
}

void ZVSPost::addImage(const std::shared_ptr<ui::Image>& image) {
    // Null images are dropped, so the list holds only real ones.
    if (image) _images.push_back(image);
}

void ZVSPost::publishInBackgroundWithCompletionHandler(ZVSPostBackgroundCompletionHandler handler) {
    _backgroundPostingCompletionHandler = std::move(handler);
    // Set before publishing starts, because the subclass may finish during the call below.
    _backgroundKeepAlive = shared_from_this();
    publishInBackground();
}

void ZVSPost::publishWithCompletionHandler(ZVSPostCompletionHandler handler) {
    _postingCompletionHandler = std::move(handler);
    _postingKeepAlive = shared_from_this();
    publishWithUI();
}

void ZVSPost::publishWithViewControllerAndCompletionHandler(std::shared_ptr<ui::ViewController> controller,
                                                            ZVSPostCompletionHandler handler) {
    // The controller stays set after this publish and also presents later ones, until it is
    // replaced.
    setViewControllerForPresentation(std::move(controller));
    publishWithCompletionHandler(std::move(handler));
}

void ZVSPost::finishBackground(ZVSPostBackgroundStatus status, std::optional<core::Error> error) {
    // Declared before the local handler and so destroyed after it: the post outlives both the call
    // and whatever the handler captured.
    auto keepAlive = std::move(_backgroundKeepAlive);
    _backgroundKeepAlive = nullptr;
    // A failure always carries an error record.
    if (status == ZVSPostBackgroundStatus::Failed && !error)
        error = ZVSMakeError(ZVSErrorCodeRequestFailed, "The post could not be published.");
    // The handler runs once per publish and goes with it: what it captured (often whoever
    // holds the post) would otherwise keep both alive. A new publish sets a new one.
    auto handler = std::move(_backgroundPostingCompletionHandler);
    _backgroundPostingCompletionHandler = nullptr;
    // A second call for the same publish finds no handler and reports nothing.
    if (handler) handler(status, std::move(error));
}

void ZVSPost::finishPosting(ZVSPostStatus status) {
    auto keepAlive = std::move(_postingKeepAlive);
    _postingKeepAlive = nullptr;
    auto handler = std::move(_postingCompletionHandler);
    _postingCompletionHandler = nullptr;
    // Interactive publishing passes no error record, so the status alone tells how it ended.
    if (handler) handler(status, std::nullopt);
}

std::shared_ptr<ui::ViewController> ZVSPost::presenter() const {
    if (_viewControllerForPresentation) return _viewControllerForPresentation;
    auto window = ui::Window::keyWindow();
    // Null when there is no key window, so a caller has to allow for having no presenter.
    return window ? window->rootViewController() : nullptr;
}
