/*
 * Drives one button through three view states, with the current user entity as the only source of
 * truth. On load the screen subscribes to the four result notifications and draws the first state;
 * a tap either runs the login handler or posts a connect or disconnect request. Every result, good
 * or bad, leads back to updateUI, which reads the user again instead of trusting the notification.
 * The login handler is shared by all instances, while the observations belong to each screen.
 */
#include "app/partner/MyFitnessPalViewController.h"

#include "app/framework/FrameworkManager.h"
#include "app/partner/MyFitnessPalHandler.h"
#include "common/ZVLocalization.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/ImageUtils.h"

#include "ui/ActivityIndicatorView.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

#include <algorithm>

UI_DEFINE_CLASS(MyFitnessPalViewController, "MyFitnessPalViewController")

void MyFitnessPalViewController::registerMembers(ui::ClassBuilder<MyFitnessPalViewController>& c) {
    // The strings are registered separately from the C++ names, so renaming a member here does not
    // rename its outlet or action.
    c.outlet("titleLabel", &MyFitnessPalViewController::_titleLabel)
        .outlet("descriptionLabel", &MyFitnessPalViewController::_descriptionLabel)
        .outlet("connectButton", &MyFitnessPalViewController::_connectButton)
        .outlet("activityIndicator", &MyFitnessPalViewController::_activityIndicator)
        .method("connectToMyFitnessPal:", &MyFitnessPalViewController::connectToMyFitnessPal);
}

namespace {

constexpr double kButtonGap = 20;
constexpr double kIndicatorGap = 10;

// A function-local static is built on first use, so a handler can be set at any time, before any
// screen exists. It starts empty, and calling an empty std::function throws, hence the test in
// connectToMyFitnessPal.
std::function<void()>& showLoginViewHandler() {
    static std::function<void()> handler;
    return handler;
}

} // namespace

std::shared_ptr<MyFitnessPalViewController> MyFitnessPalViewController::loadFromNib() {
    auto screen = std::make_shared<MyFitnessPalViewController>();
    screen->setNibName("MyFitnessPalViewController");
    return screen;
}

MyFitnessPalViewController::MyFitnessPalViewController() = default;

void MyFitnessPalViewController::setShowLoginViewHandler(std::function<void()> handler) {
    showLoginViewHandler() = std::move(handler);
}

void MyFitnessPalViewController::viewDidLoad() {
    // The texts start under the navigation bar, whichever stack shows the screen.
    setEdgesForExtendedLayout(ui::RectEdge::None);
    // The screen owns the observations and they own the lambdas, so a strong capture would form a
    // cycle and keep the screen alive. sharedAs needs the screen to be held by a shared_ptr
    // already, as loadFromNib arranges.
    std::weak_ptr<MyFitnessPalViewController> weak = sharedAs<MyFitnessPalViewController>();
    auto& center = core::NotificationCenter::defaultCenter();
    for (const char* name :
         {MyFitnesPalConnectSuccessNotification, MyFitnesPalConnectFailedNotification,
          MyFitnesPalDisconnectSuccessNotification, MyFitnesPalDisconnectFailedNotification}) {
        // Worked out once per name and captured, so the callback need not look at the
        // notification. The std::string compares the text; comparing the two char pointers would
        // compare addresses.
        const bool disconnectFailed = std::string(name) == MyFitnesPalDisconnectFailedNotification;
        _observers.push_back(
            center.addObserver(name, nullptr, [weak, disconnectFailed](const core::Notification&) {
                if (auto self = weak.lock()) self->notifiedResult(disconnectFailed);
            }));
    }
    // Comes before the fonts and colours below, so where both set the same property, the value set
    // in code is the one that lasts.
    if (auto sheet = ZVStyleSheet::globalStyleSheet())
        sheet->styleElementWithStyles(*this, "MyFitnessPalViewController");

    if (_titleLabel) _titleLabel->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(24)));
    if (_descriptionLabel) _descriptionLabel->setFont(ui::Font::systemFont(UI::scaledFontSize(14)));
    if (_connectButton) {
        // A background image can differ per control state, so each plain colour is turned into an
        // image: the lighter green at rest, the darker one while pressed.
        _connectButton->setBackgroundImage(ImageUtils::imageFromColor(ui::Color(0.502, 0.761, 0.0, 1.0)),
                                           ui::ControlState::Normal);
        _connectButton->setBackgroundImage(ImageUtils::imageFromColor(ui::Color(0.384, 0.643, 0.0, 1.0)),
                                           ui::ControlState::Highlighted);
        _connectButton->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
        _connectButton->titleLabel()->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(20)));
        // A long translated title shrinks to fit the button, down to half the font size set above.
        _connectButton->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        _connectButton->titleLabel()->setMinimumScaleFactor(0.5);
        // The button grows with the tablet's larger type, centred as on the phone.
        if (ui::Screen::isTablet()) {
            ui::Rect frame = _connectButton->frame();
            const double width = frame.size.width * UI::fontScale() / UI::languageScale();
            // Half of the width difference moves the left edge, which keeps the centre in place.
            // With a width of 200 and a scale ratio of 1.5 the new width is 300 and x moves by
            // -50. The old width is still needed here, so the size is assigned afterwards.
            frame.origin.x += (frame.size.width - width) / 2;
            frame.size = {width, frame.size.height * UI::fontScale() / UI::languageScale()};
            _connectButton->setFrame(frame);
        }
    }
    updateUI();
}

void MyFitnessPalViewController::notifiedResult(bool disconnectFailed) {
    if (_activityIndicator) _activityIndicator->stopAnimating();
    // Only a failed unlink is announced with an alert; the other three results show themselves
    // through the state that updateUI draws.
    if (disconnectFailed)
        ui::AlertView::create(
            localized("Can’t disconnect account from MyFitnessPal. Please try again later.",
                      "Can’t disconnect account from MyFitnessPal. Please try again later."),
            "", {}, localized("OK", "OK"))
            ->show();
    updateUI();
}

void MyFitnessPalViewController::updateUI() {
    // A missing user and an anonymous one are treated alike, and the null test must come first
    // because the second test asks the entity itself.
    const UserEntity& user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    if (!user || user.isAnonymousUser())
        switchToViewState(NotLoggedIn);
    else
        switchToViewState(user.isConnectedToMyFitnessPal() ? Connected : NotConnected);
}

// Sets the texts of a state, then stacks the button and the indicator under the description, whose
// height depends on its text. The indicator is stopped on every call, so calling this or updateUI
// during a request ends the visible wait.
void MyFitnessPalViewController::switchToViewState(int32_t state) {
    std::string title, description, button;
    switch (state) {
    case NotLoggedIn:
        title = localized("Not logged in with zelvor", "Not logged in with zelvor");
        description = localized("To link your zelvor account to MyFitnessPal, you need to login first.",
                                "To link your zelvor account to MyFitnessPal, you need to login first.");
        button = localized("Login", "Login");
        break;
    case NotConnected:
        title = localized("Connect to MyFitnessPal", "Connect to MyFitnessPal");
        description =
            localized("Link your zelvor account with your profile on myfitnesspal.com. After connecting, "
                      "all your activities are published to MyFitnessPal too.",
                      "Description for connecting to MyFitnessPal account.");
        button = localized("Connect to MyFitnessPal", "Connect to MyFitnessPal");
        break;
    case Connected:
        title = localized("Connected to MyFitnessPal", "Connected to MyFitnessPal");
        description = localized("All your activities are published to MyFitnessPal too.",
                                "All your activities are published to MyFitnessPal too.");
        button = localized("Disconnect MyFitnessPal", "Disconnect MyFitnessPal");
        break;
    default:
        break;
    }
    // An unknown state keeps the previous texts and _viewState, since the strings above are still
    // empty then; the layout below runs all the same.
    if (state == NotLoggedIn || state == NotConnected || state == Connected) {
        _viewState = state;
        if (_titleLabel) _titleLabel->setText(title);
        if (_descriptionLabel) _descriptionLabel->setText(description);
        if (_connectButton) _connectButton->setTitle(button, ui::ControlState::Normal);
    }
    if (_descriptionLabel) {
        ui::Rect frame = _descriptionLabel->frame();
        // The width stays fixed and 10000 is merely a height bound large enough not to limit the
        // text. The new height must be known before the button is placed: a label at y 100 that
        // needs 40 puts the button at 160, and a button 44 high puts the indicator at 214.
        frame.size.height = _descriptionLabel->sizeThatFits({frame.size.width, 10000}).height;
        _descriptionLabel->setFrame(frame);
        if (_connectButton) {
            ui::Rect buttonFrame = _connectButton->frame();
            buttonFrame.origin.y = frame.origin.y + frame.size.height + kButtonGap;
            _connectButton->setFrame(buttonFrame);
            if (_activityIndicator) {
                ui::Rect indicatorFrame = _activityIndicator->frame();
                indicatorFrame.origin.y = buttonFrame.origin.y + buttonFrame.size.height + kIndicatorGap;
                _activityIndicator->setFrame(indicatorFrame);
            }
        }
    }
    if (_activityIndicator) _activityIndicator->stopAnimating();
}

// Decides from the user as it is at the tap, not from _viewState, so a login or link that happened
// since the last redraw is respected. Without an account nothing is requested and the indicator
// stays still.
void MyFitnessPalViewController::connectToMyFitnessPal(const std::shared_ptr<ui::Object>&) {
    const UserEntity& user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    if (!user || user.isAnonymousUser()) {
        if (showLoginViewHandler()) showLoginViewHandler()();
        return;
    }
    // Started before the post, so that a result arriving while the post is still running stops it,
    // rather than being followed by a start that nothing ends.
    if (_activityIndicator) _activityIndicator->startAnimating();
    core::NotificationCenter::defaultCenter().post(user.isConnectedToMyFitnessPal()
                                                       ? MyFitnessPalRequestDisconnectNotification
                                                       : MyFitnessPalRequestConnectNotification);
}
