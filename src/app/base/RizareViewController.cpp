/*
 * Gives a screen its common navigation bar and, where wanted, a left button with a count badge
 * that opens the rewards portal. viewDidLoad prepares the bar, builds the button and then
 * subscribes to two notifications. A settings change may lead back to setupSessionMButton, which
 * builds or removes the button as sessionMButtonWanted decides; a badge notification just
 * refreshes the count. _sessionMBadge ties these together: it is set while the button is in place
 * and null otherwise.
 */
#include "app/base/RizareViewController.h"

#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "common/FitnessApps.h"
#include "sdk/NumberBadgeView.h"
#include "sdk/RewardsService.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

#include <algorithm>

UI_DEFINE_CLASS(RizareViewController, "RizareViewController")

inline constexpr char UpdateSessionMBadgeNotification[] = "UpdateSessionMBadgeNotification";

// The method name must stay identical to the action string that setupSessionMButton hands to the
// button, colon included, because the two are tied by that text and the compiler cannot check it.
void RizareViewController::registerMembers(ui::ClassBuilder<RizareViewController>& c) {
    c.method("showSessionMView:", &RizareViewController::showSessionMView)
        .property("showsSessionMButtonIfEnabled", &RizareViewController::showsSessionMButtonIfEnabled,
                  &RizareViewController::setShowsSessionMButtonIfEnabled);
}

RizareViewController::RizareViewController() = default;
RizareViewController::~RizareViewController() = default;

// Components run from 0 to 1, so a green of 212 out of 255 becomes about 0.83.
ui::Color RizareViewController::accentColor() {
    return ui::Color(1.0, 212.0 / 255.0, 0.0, 1.0);
}

void RizareViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // No extended edges, no automatic insets and an opaque bar belong together: content starts
    // below the bar and is not shifted a second time. The bar is touched only when the screen sits
    // in a navigation controller.
    setEdgesForExtendedLayout(ui::RectEdge::None);
    setAutomaticallyAdjustsScrollViewInsets(false);
    if (auto nav = navigationController()) {
        nav->setNeedsStatusBarAppearanceUpdate();
        nav->navigationBar()->setTranslucent(false);
    }
    setupNavigationBar();
    setupSessionMButton();

    // The observations end with the screen: a destroyed screen hears nothing.
    auto& center = core::NotificationCenter::defaultCenter();
    // The observations are members of the screen, so a strong pointer in their callbacks would
    // form a cycle and the destructor would never run. shared_from_this also needs a screen
    // already owned by a shared_ptr, which is why this cannot move to the constructor.
    std::weak_ptr<RizareViewController> weakSelf =
        std::static_pointer_cast<RizareViewController>(shared_from_this());
    _settingsObservation = center.addObserver(RizareSettingsDidChangeNotification, nullptr,
                                              [weakSelf](const core::Notification& n) {
                                                  if (auto self = weakSelf.lock())
                                                      self->notifiedSettingsChanged(n);
                                              });
    _badgeObservation =
        center.addObserver(UpdateSessionMBadgeNotification, nullptr, [weakSelf](const core::Notification& n) {
            if (auto self = weakSelf.lock()) self->notifiedUpdateSessionMBadge(&n);
        });
}

void RizareViewController::setupNavigationBar() {
    auto logo = ui::ImageView::create(ui::Image::named("navbar_logo"));
    navigationItem()->setTitleView(logo);
}

// The title view is cleared so that the text can take the logo's place. viewDidLoad puts the logo
// in again, so a title meant to be seen has to be set after it.
void RizareViewController::setTitle(const std::string& title) {
    auto item = navigationItem();
    item->setTitleView(nullptr);
    item->setTitle(title);
}

namespace {
// Target and action are set only as a pair; if either is missing, the item is returned tinted but
// without an action.
std::shared_ptr<ui::BarButtonItem> tinted(std::shared_ptr<ui::BarButtonItem> item,
                                          const std::shared_ptr<ui::Object>& target,
                                          const std::string& action) {
    if (target && !action.empty()) item->setTarget(target, action);
    item->setTintColor(RizareViewController::accentColor());
    return item;
}
} // namespace

std::shared_ptr<ui::BarButtonItem> RizareViewController::setupNavBarButtonWithTitle(
    const std::string& title, const std::shared_ptr<ui::Object>& target, const std::string& action) {
    return tinted(ui::BarButtonItem::create(title, ui::BarButtonItemStyle::Plain), target, action);
}

std::shared_ptr<ui::BarButtonItem>
RizareViewController::setupNavBarButtonWithImage(const std::shared_ptr<ui::Image>& image,
                                                 const std::shared_ptr<ui::Object>& target,
                                                 const std::string& action) {
    return tinted(ui::BarButtonItem::createWithImage(image, ui::BarButtonItemStyle::Plain), target, action);
}

std::shared_ptr<ui::BarButtonItem> RizareViewController::setupNavBarButtonWithButtonImage(
    const std::shared_ptr<ui::Image>&, const std::shared_ptr<ui::Image>&,
    const std::shared_ptr<ui::Image>& icon, const std::shared_ptr<ui::Object>& target,
    const std::string& action) {
    return tinted(ui::BarButtonItem::createWithImage(icon, ui::BarButtonItemStyle::Plain), target, action);
}

// All three must hold: the screen asks for the button, the service is available, and the settings
// enable it. Settings that are not there count as disabled.
bool RizareViewController::sessionMButtonWanted() const {
    if (!showsSessionMButtonIfEnabled() || !FitnessApps::isSessionMAvailable()) return false;
    const auto& settings = FrameworkManager::sharedFrameworkManager()->settings();
    return settings && settings->enableSessionM();
}

// Can run repeatedly. When the button is not wanted, this clears whatever left item is present, so
// a screen with a left button of its own must set it after viewDidLoad here.
void RizareViewController::setupSessionMButton() {
    auto item = navigationItem();
    if (!sessionMButtonWanted()) {
        item->setLeftBarButtonItem(nullptr);
        _sessionMBadge.reset();
        return;
    }
    auto buttonImage = ui::Image::named("navbar_button");
    if (buttonImage) buttonImage = buttonImage->resizableWithCapInsets({15, 10, 15, 10});
    auto icon = ui::Image::named("navbar_icon_sessionm");
    // Width comes from the icon, height from the background if there is one. A 30x20 icon with a
    // background 44 high gives 30x44, without the background 30x20, and with neither image 0x0.
    double width = icon ? icon->size().width : 0;
    double height = buttonImage ? buttonImage->size().height : (icon ? icon->size().height : 0);

    auto button = ui::Button::create(ui::ButtonType::Custom, {{0, 0}, {width, height}});
    button->setImage(icon, ui::ControlState::Normal);
    button->addTarget(shared_from_this(), std::string("showSessionMView:"), ui::ControlEvent::TouchUpInside);
    auto barItem = ui::BarButtonItem::createWithCustomView(button);

    // In the button's coordinates the badge spans x 25 to 49 and y -2 to 22, so it starts just
    // above the top edge and passes the right edge of a button narrower than 49.
    _sessionMBadge = sdk::NumberBadgeView::create({{25, -2}, {24, 24}});
    _sessionMBadge->setFillColor(accentColor());
    _sessionMBadge->setFont(ui::Font::boldSystemFont(14));
    _sessionMBadge->setPad(0);
    button->addSubview(_sessionMBadge);

    item->setLeftBarButtonItem(barItem);
    // Fills in the count at once instead of waiting for the next notification. It has to follow
    // the creation of the badge, since the handler returns early without one.
    notifiedUpdateSessionMBadge(nullptr);
}

void RizareViewController::showSessionMView(const std::shared_ptr<ui::Object>&) {
    sdk::RewardsService::shared().presentActivity(sdk::RewardsService::ActivityType::Portal);
}

void RizareViewController::notifiedSettingsChanged(const core::Notification&) {
    // A screen that never shows the rewards button keeps whatever left button it set itself;
    // a settings save elsewhere must not take it away.
    if (!showsSessionMButtonIfEnabled()) return;
    const auto& settings = FrameworkManager::sharedFrameworkManager()->settings();
    bool enabled = settings && settings->enableSessionM();
    bool hasLeft = navigationItem()->leftBarButtonItem() != nullptr;
    // Rebuilds only on a mismatch: enabled with no left item, or disabled with one. If both agree,
    // the present button and badge stay. The outcome is still decided by sessionMButtonWanted.
    if (enabled != hasLeft) setupSessionMButton();
}

// The count is read from the service at the time of the call, not from the notification, which is
// why setupSessionMButton can pass null.
void RizareViewController::notifiedUpdateSessionMBadge(const core::Notification*) {
    if (!_sessionMBadge) return;
    _sessionMBadge->setValue(sdk::RewardsService::shared().user().unclaimedAchievementCount);
}

unsigned RizareViewController::supportedInterfaceOrientations() const {
    return ui::OrientationMask::Portrait | ui::OrientationMask::PortraitUpsideDown;
}

// A single orientation, not a mask; it must be one of those allowed by
// supportedInterfaceOrientations.
int RizareViewController::preferredInterfaceOrientationForPresentation() const {
    return device::kOrientationPortrait;
}
