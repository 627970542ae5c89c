/*
 * Runs a sheet in which the user writes a post, and sends it through a caller's handler or as a
 * request to the chosen service. Text, pictures and links can be given before the view exists;
 * loadView and refresh then bring them to the screen. A tap on Post leads through post() to
 * posted(), which either shows an error and lets the user try again or ends the sheet. Two flags
 * steer this: _posting blocks a second send, and _ended lets the completion handler be called once
 * at most. Answers arrive through the main run loop, so the flags need no lock.
 */
#include "sdk/ComposeViewController.h"

#include "core/Format.h"
#include "core/RunLoop.h"
#include "sdk/AccountStore.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Reflection.h"
#include "ui/Renderer.h"
#include "ui/SystemText.h"
#include "ui/TextView.h"
#include "ui/Window.h"

#include <algorithm>

UI_DEFINE_CLASS(sdk::ComposeViewController, "ComposeViewController")

namespace sdk {

namespace {

constexpr double kBarHeight = 44;
constexpr double kThumbnail = 72;
constexpr double kMinimumButtonWidth = 70;

const char* accountTypeOf(SocialServiceType service) {
    switch (service) {
    case SocialServiceType::Twitter:
        return kAccountTypeTwitter;
    case SocialServiceType::SinaWeibo:
        return kAccountTypeSinaWeibo;
    case SocialServiceType::Facebook:
        return kAccountTypeFacebook;
    }
    // Reached only by a value outside the enumerators, for example one cast from an integer.
    return kAccountTypeTwitter;
}

// An empty string stands for a service without an API address; callers test for that before
// building a request.
std::string apiURLOf(SocialServiceType service) {
    return microblogAPIURL(service).value_or(std::string());
}

std::string titleOf(SocialServiceType service) {
    switch (service) {
    case SocialServiceType::Twitter:
        return "Twitter";
    case SocialServiceType::SinaWeibo:
        return "Sina Weibo";
    case SocialServiceType::Facebook:
        return "Facebook";
    }
    return {};
}

// The grey disabled colour is what the user sees on the Post button while a send is under way.
std::shared_ptr<ui::Button> barButton(const std::string& title, bool bold) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setTitle(title, ui::ControlState::Normal);
    button->setTitleColor(ui::Color::rgb255(0, 122, 255), ui::ControlState::Normal);
    button->setTitleColor(ui::Color::lightGrayColor(), ui::ControlState::Disabled);
    button->titleLabel()->setFont(bold ? ui::Font::boldSystemFont(16) : ui::Font::systemFont(16));
    return button;
}

} // namespace

void ComposeViewController::registerMembers(ui::ClassBuilder<ComposeViewController>&) {}

// Needs both an API address and at least one stored account. Facebook is refused before either is
// looked up. Accounts are read afresh on each call, so the answer can change while the program
// runs.
bool ComposeViewController::isAvailableForServiceType(SocialServiceType service) {
    if (service == SocialServiceType::Facebook) return false;
    if (apiURLOf(service).empty()) return false;
    return !AccountStore::create()->accountsWithAccountType(accountTypeOf(service)).empty();
}

std::shared_ptr<ComposeViewController>
ComposeViewController::composeViewControllerForServiceType(SocialServiceType service) {
    // Callers must expect null here: no sheet is made for a service that could not post. The sheet
    // with a send handler skips this check, as it needs no account.
    if (!isAvailableForServiceType(service)) return nullptr;
    auto sheet = std::make_shared<ComposeViewController>();
    sheet->_service = service;
    sheet->_title = titleOf(service);
    return sheet;
}

std::shared_ptr<ComposeViewController> ComposeViewController::createWithSendHandler(std::string title,
                                                                                    SendHandler handler) {
    auto sheet = std::make_shared<ComposeViewController>();
    sheet->_title = std::move(title);
    sheet->_sendHandler = std::move(handler);
    return sheet;
}

ComposeViewController::ComposeViewController() {
    setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
}

// Accepted only until loadView has built the sheet; after that it returns false, so words the user
// has typed are not replaced.
bool ComposeViewController::setInitialText(const std::string& text) {
    if (_presentedText) return false;
    _initialText = text;
    if (_textView) _textView->setText(text);
    return true;
}

// Pictures and links may be added before or after the view is loaded, since refresh does nothing
// until then. The sheet shows the first picture only, though the list keeps them all.
bool ComposeViewController::addImage(const std::shared_ptr<ui::Image>& image) {
    if (!image) return false;
    _images.push_back(image);
    refresh();
    return true;
}

bool ComposeViewController::addURL(const std::string& url) {
    if (url.empty()) return false;
    _urls.push_back(url);
    refresh();
    return true;
}

void ComposeViewController::removeAllImages() {
    _images.clear();
    refresh();
}

void ComposeViewController::removeAllURLs() {
    _urls.clear();
    refresh();
}

// Before the view is loaded the initial text is the current text; afterwards the text view alone
// holds it, and edits are not copied back.
std::string ComposeViewController::text() const {
    return _textView ? _textView->text() : _initialText;
}

std::string ComposeViewController::errorText() const {
    // The label keeps its old words when hidden, so its visibility, not its text, tells whether an
    // error is current.
    return _errorLabel && !_errorLabel->isHidden() ? _errorLabel->text() : std::string();
}

void ComposeViewController::loadView() {
    auto root = ui::View::create(ui::Screen::bounds());
    root->setBackgroundColor(ui::Color::blackColor());
    setView(root);
    // The sheet covers the screen it was opened from: that screen shows through, dimmed, as
    // a picture taken before the sheet arrives.
    if (auto picture = ui::Renderer::renderScreen(ui::Screen::scale())) {
        auto backdrop = ui::ImageView::create(picture);
        backdrop->setFrame(root->bounds());
        backdrop->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        root->addSubview(backdrop);
    }
    auto dim = ui::View::create(root->bounds());
    dim->setBackgroundColor(ui::Color::white(0, 0.45));
    dim->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    root->addSubview(dim);

    _panel = ui::View::create();
    _panel->setBackgroundColor(ui::Color::white(0.97));
    _panel->layer()->setCornerRadius(8);
    _panel->setClipsToBounds(true);
    root->addSubview(_panel);

    _titleLabel = ui::Label::create();
    _titleLabel->setText(_title);
    _titleLabel->setFont(ui::Font::boldSystemFont(17));
    _titleLabel->setTextAlignment(ui::TextAlignment::Center);
    _panel->addSubview(_titleLabel);

    _cancelButton = barButton(ui::SystemText::localized("Cancel"), false);
    _postButton = barButton(ui::SystemText::localized("Post"), true);
    // The controller owns the buttons and they hold these actions, so a strong reference would
    // form a cycle and keep the sheet alive.
    auto weak = weakAs<ComposeViewController>();
    _cancelButton->addAction(
        [weak](ui::Control&) {
            if (auto self = weak.lock()) self->cancel();
        },
        ui::ControlEvent::TouchUpInside);
    _postButton->addAction(
        [weak](ui::Control&) {
            if (auto self = weak.lock()) self->post();
        },
        ui::ControlEvent::TouchUpInside);
    _panel->addSubview(_cancelButton);
    _panel->addSubview(_postButton);

    _textView = ui::TextView::create();
    _textView->setFont(ui::Font::systemFont(16));
    _textView->setText(_initialText);
    _textView->setBackgroundColor(ui::Color::whiteColor());
    _textView->setAccessibilityLabel("Post text");
    _panel->addSubview(_textView);

    _imageView = ui::ImageView::create();
    _imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    _imageView->setClipsToBounds(true);
    _panel->addSubview(_imageView);

    _linkLabel = ui::Label::create();
    _linkLabel->setFont(ui::Font::systemFont(13));
    _linkLabel->setTextColor(ui::Color::rgb255(0, 122, 255));
    _panel->addSubview(_linkLabel);

    _errorLabel = ui::Label::create();
    _errorLabel->setFont(ui::Font::systemFont(13));
    _errorLabel->setTextColor(ui::Color::rgb255(200, 30, 30));
    _errorLabel->setNumberOfLines(2);
    _errorLabel->setHidden(true);
    _panel->addSubview(_errorLabel);
    // From here on setInitialText is refused. The refresh that follows shows pictures and links
    // added before loading.
    _presentedText = true;
    refresh();
}

void ComposeViewController::viewDidLayoutSubviews() {
    const ui::Rect bounds = view()->bounds();
    // The panel leaves 10 points at each side and stops growing at 540: a 320-point view gives
    // 300, a 1024-point view gives 540. Its top is at 12% of the height but at least 30 points
    // down.
    const double width = std::min(bounds.width() - 20, 540.0);
    const double height = 250;
    _panel->setFrame({(bounds.width() - width) / 2, std::max(30.0, bounds.height() * 0.12), width, height});
    // The buttons are as wide as their words (70 points at least); the title keeps to the
    // middle, between the two.
    const double cancelWidth = std::max(kMinimumButtonWidth, _cancelButton->sizeThatFits({}).width + 8);
    const double postWidth = std::max(kMinimumButtonWidth, _postButton->sizeThatFits({}).width + 8);
    _cancelButton->setFrame({8, 0, cancelWidth, kBarHeight});
    _postButton->setFrame({width - 8 - postWidth, 0, postWidth, kBarHeight});
    // The wider button sets the inset on both sides, which keeps the title centred even when the
    // two words differ in length. With both buttons at 70 points in a 300-point panel, the inset
    // is 80 and the title gets 140.
    const double titleInset = 10 + std::max(cancelWidth, postWidth);
    _titleLabel->setFrame({titleInset, 0, std::max(0.0, width - 2 * titleInset), kBarHeight});
    const bool picture = !_images.empty();
    // A picture takes its 72 points plus a gap of 8 from the text: in a 300-point panel the text
    // is 204 wide with a picture and 284 without.
    const double textWidth = width - 16 - (picture ? kThumbnail + 8 : 0);
    _textView->setFrame({8, kBarHeight, textWidth, height - kBarHeight - 64});
    _imageView->setFrame({width - kThumbnail - 8, kBarHeight + 8, kThumbnail, kThumbnail});
    _linkLabel->setFrame({12, height - 60, width - 24, 20});
    _errorLabel->setFrame({12, height - 40, width - 24, 36});
}

void ComposeViewController::refresh() {
    // The image view stands for the whole sheet here: loadView creates every view used below
    // before it first calls this method.
    if (!_imageView) return;
    _imageView->setImage(_images.empty() ? nullptr : _images.front());
    _imageView->setHidden(_images.empty());
    std::string links;
    for (const auto& url : _urls) {
        if (!links.empty()) links += "  ";
        links += url;
    }
    _linkLabel->setText(links);
    _postButton->setEnabled(!_posting && !_ended);
    // A picture that comes or goes changes the width of the text view, so the layout must run
    // again.
    if (isViewLoaded()) view()->setNeedsLayout();
}

void ComposeViewController::post() {
    // The flag is set before the text is handed on, so a further call returns here until posted()
    // clears it.
    if (_posting || _ended) return;
    _posting = true;
    _errorLabel->setHidden(true);
    refresh();
    const std::string current = text();
    auto weak = weakAs<ComposeViewController>();
    // May be called on any thread, as it moves to the main one before touching the sheet. No value
    // means success; a text is shown as the error. If the sheet is gone by then, nothing happens.
    auto done = [weak](std::optional<std::string> errorText) {
        core::runOnMain([weak, errorText] {
            if (auto self = weak.lock()) self->posted(errorText);
        });
    };
    // The handler takes the place of the service request and receives only the text and the
    // callback. Until it calls back, Post stays disabled, while Cancel still works.
    if (_sendHandler) {
        _sendHandler(current, done);
        return;
    }
    postToService(current);
}

void ComposeViewController::postToService(const std::string& text) {
    const SocialServiceType service = _service.value_or(SocialServiceType::Twitter);
    auto store = AccountStore::create();
    const auto accounts = store->accountsWithAccountType(accountTypeOf(service));
    const std::string api = apiURLOf(service);
    // Checked again although the factory did so, because accounts may have changed while the sheet
    // was open. The error goes straight to posted(), which makes Post available again.
    if (accounts.empty() || api.empty()) {
        posted(core::format(ui::SystemText::localized("No account is set up for %@."), _title));
        return;
    }
    // Links travel inside the status text, each after a space: "Hi" with two links becomes "Hi",
    // the first link, then the second. The text view is not changed, so a second try does not add
    // them twice.
    std::string status = text;
    for (const auto& url : _urls)
        status += " " + url;
    std::shared_ptr<SocialRequest> request;
    if (service == SocialServiceType::SinaWeibo) {
        request = SocialRequest::create(
            service, SocialRequestMethod::POST,
            api + (_images.empty() ? "/2/statuses/update.json" : "/2/statuses/upload.json"),
            {{"status", status}});
        // This branch sends only the first picture, and the endpoint chosen above depends on
        // whether there is one.
        if (!_images.empty())
            request->addMultipartData(_images.front()->jpegData(1.0), "pic", "image/jpeg", "image.jpg");
    } else {
        request = SocialRequest::create(
            service, SocialRequestMethod::POST,
            api + (_images.empty() ? "/1.1/statuses/update.json" : "/1.1/statuses/update_with_media.json"),
            {{"status", status}});
        // Here every picture becomes its own part under the same field name, with file names
        // counted from 1: image1.jpg, image2.jpg.
        int index = 1;
        for (const auto& image : _images)
            request->addMultipartData(image->jpegData(1.0), "media", "image/jpeg",
                                      "image" + std::to_string(index++) + ".jpg");
    }
    // With several accounts of this type, the last one in the store's list is used.
    request->setAccount(accounts.back());
    auto weak = weakAs<ComposeViewController>();
    request->performRequestWithHandler(
        [weak](std::string, std::optional<SocialResponse> response, std::optional<core::Error>) {
            // A missing response counts as failure, so transport errors need no separate handling;
            // 204 passes, 304 and 404 do not. The user sees the same message in each case.
            const bool ok = response && response->statusCode >= 200 && response->statusCode < 300;
            core::RunLoop::main().async([weak, ok] {
                if (auto self = weak.lock())
                    self->posted(ok ? std::nullopt
                                    : std::optional<std::string>(
                                          ui::SystemText::localized("The post could not be sent.")));
            });
        });
}

void ComposeViewController::posted(std::optional<std::string> errorText) {
    // An answer that comes after Cancel is dropped here, so the completion handler does not get a
    // second result.
    if (_ended) return;
    // Cleared before refresh, which reads it to enable Post. After a failure the sheet stays open
    // with its text, ready for another try.
    _posting = false;
    if (errorText) {
        _errorLabel->setText(*errorText);
        _errorLabel->setHidden(false);
        refresh();
        return;
    }
    // Set before the completion handler runs, so a cancel() made from inside the handler returns
    // at once.
    _ended = true;
    refresh();
    if (_completionHandler) _completionHandler(ComposeViewControllerResult::Done);
}

void ComposeViewController::cancel() {
    // Also while a post is on its way: a post that waits on a login or an answer must not hold
    // the user in the sheet.
    if (_ended) return;
    // A request under way is not stopped: the post may still reach the service although the result
    // is Cancelled. Its answer then finds _ended set and is ignored.
    _ended = true;
    _posting = false;
    refresh();
    if (_completionHandler) _completionHandler(ComposeViewControllerResult::Cancelled);
}

// The accessibility escape gesture acts like the Cancel button, and is reported as handled even
// when the sheet has already ended.
bool ComposeViewController::accessibilityPerformEscape() {
    cancel();
    return true;
}

} // namespace sdk
