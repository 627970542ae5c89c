#pragma once
#include "sdk/SocialRequest.h"
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Image;
class ImageView;
class Label;
class TextView;
} // namespace ui

namespace sdk {

enum class ComposeViewControllerResult : int { Cancelled = 0, Done = 1 };

// A compose sheet: the text (editable), the first picture, the links, and Cancel and Post.
//
// The system sheets of the microblogs (composeViewControllerForServiceType) post the text and
// pictures themselves with the service's last system account, through the signed request
// service ("twitter.apiURL": /1.1/statuses/update.json, or update_with_media.json with
// pictures; "weibo.apiURL": /2/statuses/update.json, or upload.json with a picture); a failed
// post shows its error in the sheet, which stays open. A sheet with a send handler (the
// library's own sheet for the social network) hands the text to it instead. The completion
// handler hears Done after a post, Cancelled after Cancel or Escape, once: Cancel ends the
// sheet even while a post is on its way (whose outcome no longer reaches the sheet); whoever
// presented the sheet dismisses it. Main thread.
class ComposeViewController : public ui::ViewController {
    UI_OBJECT(ComposeViewController, ui::ViewController)

public:
    using CompletionHandler = std::function<void(ComposeViewControllerResult result)>;
    // Called with the text on Post; `done` with none closes the sheet (Done), with an error
    // text keeps it open and shows the text.
    using SendHandler = std::function<void(const std::string& text,
                                           std::function<void(std::optional<std::string> errorText)> done)>;

    // Twitter and Sina Weibo: when a system account of the service exists and the service's
    // host is configured.
    static bool isAvailableForServiceType(SocialServiceType service);
    // The system sheet of the service, none when it is not available.
    static std::shared_ptr<ComposeViewController>
    composeViewControllerForServiceType(SocialServiceType service);
    // A sheet that posts through the send handler.
    static std::shared_ptr<ComposeViewController> createWithSendHandler(std::string title,
                                                                        SendHandler handler);
    ComposeViewController();

    bool setInitialText(const std::string& text);
    bool addImage(const std::shared_ptr<ui::Image>& image);
    bool addURL(const std::string& url);
    void removeAllImages();
    void removeAllURLs();
    void setCompletionHandler(CompletionHandler handler) { _completionHandler = std::move(handler); }

    std::string text() const;
    const std::vector<std::shared_ptr<ui::Image>>& images() const { return _images; }
    const std::vector<std::string>& urls() const { return _urls; }
    std::optional<SocialServiceType> serviceType() const { return _service; }
    // The error text on show, empty when none.
    std::string errorText() const;
    bool isPosting() const { return _posting; }

    // The buttons.
    void post();
    void cancel();
    const std::shared_ptr<ui::Button>& postButton() const { return _postButton; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return _cancelButton; }

    void loadView() override;
    void viewDidLayoutSubviews() override;
    bool accessibilityPerformEscape() override;

private:
    void postToService(const std::string& text);
    void posted(std::optional<std::string> errorText);
    void refresh();

    std::optional<SocialServiceType> _service;
    std::string _title;
    SendHandler _sendHandler;
    CompletionHandler _completionHandler;
    std::string _initialText;
    std::vector<std::shared_ptr<ui::Image>> _images;
    std::vector<std::string> _urls;
    bool _posting = false;
    // Posted or cancelled: the completion handler has been told.
    bool _ended = false;
    bool _presentedText = false;

    std::shared_ptr<ui::View> _panel;
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::Button> _cancelButton;
    std::shared_ptr<ui::Button> _postButton;
    std::shared_ptr<ui::TextView> _textView;
    std::shared_ptr<ui::ImageView> _imageView;
    std::shared_ptr<ui::Label> _linkLabel;
    std::shared_ptr<ui::Label> _errorLabel;
};

} // namespace sdk
