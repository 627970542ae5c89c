/*
 * Drives an overlay from a numeric state: the state picks a text, a picture and whether the
 * spinner turns, and setState fades the result in. Set-up loads the texts, builds the parts and
 * subscribes to reachability changes, so the view moves itself to idle or no connection, while the
 * other states come from the caller. Resizing repositions the parts and leaves the state alone.
 */
#include "frameworks/widgets/Views/LoadingView.h"

#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/WidgetStrings.h"
#include "net/Reachability.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(LoadingView, "LoadingView")

void LoadingView::registerMembers(ui::ClassBuilder<LoadingView>& c) {
    c.readonly("imageView", &LoadingView::imageView)
        .readonly("label", &LoadingView::label)
        .readonly("activityIndicatorView", &LoadingView::activityIndicatorView);
}

std::shared_ptr<LoadingView> LoadingView::create(const ui::Rect& frame) {
    return ui::makeView<LoadingView>(frame);
}

void LoadingView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    setup();
    layout();
}

void LoadingView::initWithCoder(ui::LayoutCoder& coder) {
    ui::View::initWithCoder(coder);
    setup();
}

void LoadingView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    layout();
}

// The texts come first because setState below copies one of them into the label, and the parts are
// complete before the observer is registered.
void LoadingView::setup() {
    _loadingText = WidgetStrings::localized("Loading...", "Loading...");
    _noDataText = WidgetStrings::localized("No data available", "No data available");
    _noConnectionText =
        WidgetStrings::localized("No connection to the internet", "No connection to the internet");
    _reachability = net::Reachability::reachabilityForInternetConnection();

    double side = DeviceUtils::isIPad() ? 255 : 150;
    ui::Rect b = bounds();
    // In a view 320 by 480 on a phone the square lies at x 85, y 165, and the text begins under it
    // at 315.
    _imageView = ui::ImageView::create({(b.width() - side) / 2, (b.height() - side) / 2, side, side});
    _imageView->setContentMode(ui::ContentMode::Center);
    addSubview(_imageView);
    // The label and the spinner do not exist yet, so this reaches only the image.
    applyContentOfState(_state);

    double below = _imageView->frame().maxY();
    _label = ui::Label::create({10, below, b.width() - 20, 50});
    _label->setBackgroundColor(ui::Color::clearColor());
    _label->setTextAlignment(ui::TextAlignment::Center);
    _label->setNumberOfLines(0);
    _label->setFont(ui::Font::systemFont(UI::scaledFontSize(12)));
    addSubview(_label);

    _activityIndicatorView = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::Gray);
    _activityIndicatorView->setFrame({10, below + 60, b.width() - 20, 50});
    _activityIndicatorView->setHidesWhenStopped(true);
    addSubview(_activityIndicatorView);

    setState(isInternetReachable() ? kStateIdle : kStateNoConnection);
    setContentMode(ui::ContentMode::Center);

    // The notifications come from the application's monitor; this view starts none.
    _reachabilityObservation = core::NotificationCenter::defaultCenter().addObserver(
        net::kNetworkReachabilityChangedNotification, nullptr,
        [weak = weakAs<LoadingView>()](const core::Notification& n) {
            // The weak pointer keeps the subscription from holding the view alive.
            if (auto self = weak.lock()) self->notifiedReachabilityChanged(n);
        });
}

void LoadingView::layout() {
    if (!_imageView) return; // the frame is set before the set-up makes the parts
    ui::Rect b = bounds();
    // The image keeps its size and is centred anew; the text follows the image's lower edge and
    // the spinner the text's. An image ending at 315 puts a text 50 high at 315 and the spinner at
    // 365.
    ui::Size image = _imageView->frame().size;
    _imageView->setFrame(
        {(b.width() - image.width) / 2, (b.height() - image.height) / 2, image.width, image.height});
    ui::Rect label = _label->frame();
    _label->setFrame({label.x(), _imageView->frame().maxY(), label.width(), label.height()});
    label = _label->frame();
    _activityIndicatorView->setFrame({label.x(), label.y() + label.height(), label.width(), label.height()});
}

bool LoadingView::isInternetReachable() const {
    // Before the set-up there is no reachability object, which counts as not reachable.
    return _reachability && _reachability->currentReachabilityStatus() != net::NetworkStatus::NotReachable;
}

void LoadingView::setLoadingText(const std::optional<std::string>& text) {
    _loadingText = text;
    if (_label) _label->setText(text.value_or(""));
}

void LoadingView::applyContentOfState(int32_t state) {
    if (!_imageView) return;
    auto show = [this](const std::string& text, const char* image, bool spinning) {
        if (_label) _label->setText(text);
        _imageView->setImage(image ? ui::Image::named(image) : nullptr);
        if (!_activityIndicatorView) return;
        if (spinning)
            _activityIndicatorView->startAnimating();
        else
            _activityIndicatorView->stopAnimating();
    };
    switch (state) {
    case kStateIdle:
        show("", nullptr, false);
        break;
    case kStateLoading:
        show(_loadingText.value_or(""), "loading_bg_icon", true);
        break;
    case kStateNoData:
        show(_noDataText, "no_connection_bg_icon", false);
        break;
    case kStateNoConnection:
        show(_noConnectionText, "no_connection_bg_icon", false);
        break;
    case kStateServiceNotAvailable:
        // This text has no default, so the label stays empty until one is set.
        show(_serviceNotAvailableText.value_or(""), "no_connection_bg_icon", false);
        break;
    // An unknown number leaves text, picture and spinner as they were.
    default:
        break;
    }
}

void LoadingView::setState(int32_t state) {
    // Setting the current state again does nothing, so a no-data text changed meanwhile shows only
    // when that state is next entered.
    if (state == _state) return;
    // The refusal comes before _state is stored, so the former state and its content stay.
    if (state == kStateLoading && !isInternetReachable()) return;
    _state = state;
    // Made transparent outside the animation, so that the fade starts from zero; idle goes no
    // further than this.
    setAlpha(0);
    if (state == kStateIdle) return;
    applyContentOfState(state);
    auto weak = weakAs<LoadingView>();
    ui::View::animate(0.25, [weak] {
        if (auto self = weak.lock()) self->setAlpha(1);
    });
}

void LoadingView::notifiedReachabilityChanged(const core::Notification& notification) {
    if (!notification.object) return;
    // Every monitor reports the same process-wide status: ask our own rather than trust the
    // sender's type.
    setState(isInternetReachable() ? kStateIdle : kStateNoConnection);
}
