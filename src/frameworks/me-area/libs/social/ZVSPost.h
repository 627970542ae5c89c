#pragma once
#include "frameworks/me-area/libs/social/ZVSConstants.h"

#include "core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Image;
class ViewController;
} // namespace ui

// A post to one community (ZVSFacebookPost, ZVSTwitterPost, ZVSSinaWeiboPost): a text, links,
// images and parameters built by the web service, published interactively through a compose
// sheet or in the background, or handed to a post handler that fetches its content first.
//
// A pending publish keeps the post alive until its completion handler has run, so a caller may
// drop the post right after publishing. Handlers run where the service answers (the request
// service's queue, the kit's callbacks, the login's thread); callers move to the main queue
// themselves. Compose sheets are shown on the main queue.
class ZVSPost : public std::enable_shared_from_this<ZVSPost> {
public:
    virtual ~ZVSPost();

    // ---- class operations ----
    // For type 0 stores the process-wide post defaults; other types: nothing.
    static void setDefaultOptionsForSocialCommunityWithType(const core::Dictionary& options, int32_t type);
    static std::optional<core::Dictionary> defaultOptionsForSocialCommunityWithType(int32_t type);
    // A new post of the type with the options (type 0 without options: the defaults); none for
    // unknown types.
    static std::shared_ptr<ZVSPost>
    postForSocialCommunityWithTypeOptions(int32_t type, std::optional<core::Dictionary> options);
    static std::shared_ptr<ZVSPost> postForSocialCommunityWithType(int32_t type);

    virtual int32_t socialCommunityType() const = 0;
    // A copy of every field (new lists) with the same presenting screen.
    virtual std::shared_ptr<ZVSPost> copy() const = 0;

    // ---- content ----
    const std::optional<core::Dictionary>& optionsDictionary() const { return _optionsDictionary; }
    void setOptionsDictionary(std::optional<core::Dictionary> options) {
        _optionsDictionary = std::move(options);
    }
    const std::optional<std::string>& message() const { return _message; }
    void setMessage(std::optional<std::string> message) { _message = std::move(message); }
    const std::vector<std::string>& urlStrings() const { return _urlStrings; }
    void addURL(const std::string& urlString) { _urlStrings.push_back(urlString); }
    const std::vector<std::shared_ptr<ui::Image>>& images() const { return _images; }
    void addImage(const std::shared_ptr<ui::Image>& image);
    void removeAllImages() { _images.clear(); }
    // Merged over the library's own request parameters.
    const std::optional<core::Dictionary>& requestParameters() const { return _requestParameters; }
    void setRequestParameters(std::optional<core::Dictionary> parameters) {
        _requestParameters = std::move(parameters);
    }
    // Carried along, not read by the library.
    const std::optional<std::string>& serverURLString() const { return _serverURLString; }
    void setServerURLString(std::optional<std::string> url) { _serverURLString = std::move(url); }
    const core::Value& userData() const { return _userData; }
    void setUserData(core::Value data) { _userData = std::move(data); }

    // ---- handlers ----
    const ZVSPostBackgroundCompletionHandler& backgroundPostingCompletionHandler() const {
        return _backgroundPostingCompletionHandler;
    }
    const ZVSPostCompletionHandler& postingCompletionHandler() const { return _postingCompletionHandler; }
    // Takes over publishing: the next background run logs in, calls it and reports 3.
    const ZVSPostHandler& postHandler() const { return _postHandler; }
    void setPostHandler(ZVSPostHandler handler) { _postHandler = std::move(handler); }
    // Presents the compose sheet; none: the key window's root screen.
    const std::shared_ptr<ui::ViewController>& viewControllerForPresentation() const {
        return _viewControllerForPresentation;
    }
    void setViewControllerForPresentation(std::shared_ptr<ui::ViewController> controller) {
        _viewControllerForPresentation = std::move(controller);
    }

    // ---- publishing ----
    void publishInBackgroundWithCompletionHandler(ZVSPostBackgroundCompletionHandler handler);
    void publishWithCompletionHandler(ZVSPostCompletionHandler handler);
    void publishWithViewControllerAndCompletionHandler(std::shared_ptr<ui::ViewController> controller,
                                                       ZVSPostCompletionHandler handler);

protected:
    ZVSPost() = default;
    ZVSPost(const ZVSPost& other);
    virtual void publishWithUI() = 0;
    virtual void publishInBackground() = 0;
    // Report to the stored handler once, each releasing the handler and the post's hold on itself.
    void finishBackground(ZVSPostBackgroundStatus status, std::optional<core::Error> error);
    void finishPosting(ZVSPostStatus status);
    // The screen that presents a compose sheet.
    std::shared_ptr<ui::ViewController> presenter() const;

private:
    std::optional<core::Dictionary> _optionsDictionary;
    std::optional<std::string> _message;
    std::vector<std::string> _urlStrings;
    std::vector<std::shared_ptr<ui::Image>> _images;
    std::optional<core::Dictionary> _requestParameters;
    std::optional<std::string> _serverURLString;
    core::Value _userData;
    ZVSPostBackgroundCompletionHandler _backgroundPostingCompletionHandler;
    ZVSPostCompletionHandler _postingCompletionHandler;
    ZVSPostHandler _postHandler;
    std::shared_ptr<ui::ViewController> _viewControllerForPresentation;
    std::shared_ptr<ZVSPost> _backgroundKeepAlive;
    std::shared_ptr<ZVSPost> _postingKeepAlive;
};
