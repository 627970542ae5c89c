// The settings screen: its set-up and its actions. The rows are built in
// SettingsViewControllerRows.cpp.
#include "app/shell/SettingsViewController.h"

#include "app/crosspromo/CrossPromoViewController.h"
#include "app/framework/FrameworkManager.h"
#include "app/partner/MyFitnessPalViewController.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/ReminderSettingsViewController.h"
#include "app/shell/RizareAppDelegate.h"
#include "app/shell/TrainingsPlanViewController.h"
#include "app/shell/ZVLanguageCell.h"
#include "app/social/RizareSocial.h"
#include "common/ConfiguredServices.h"
#include "common/FitnessApps.h"
#include "common/WebLinks.h"
#include "common/ZVLocalization.h"
#include "core/Bundle.h"
#include "core/Format.h"
#include "frameworks/module-framework/VoiceFBVoicePickerTableViewController.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/RizareTableViewCellAppearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "sdk/Analytics.h"
#include "sdk/RewardsService.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/Switch.h"

UI_DEFINE_CLASS(SettingsViewController, "SettingsViewController")

void SettingsViewController::registerMembers(ui::ClassBuilder<SettingsViewController>& c) {
    using S = SettingsViewController;
    // These strings are how targets find their methods: viewDidLoad passes the same names for the
    // Done button and the two switches, so a rename must be made in both places. Names ending in a
    // colon belong to methods that take a sender.
    c.outlet("titleLabel", &S::_titleLabel)
        .outlet("titleView", &S::_titleView)
        .outlet("tableView", &S::_tableView)
        .outlet("footerView", &S::_footerView)
        .outlet("moreAppsButton", &S::_moreAppsButton)
        .outlet("appVersionLabel", &S::_appVersionLabel)
        .method("doneClicked", &S::doneClicked)
        .method("dismiss:", &S::dismiss)
        .method("showCrossPromoScreen:", &S::showCrossPromoScreen)
        .method("enableVoiceFeedbackValueChanged:", &S::enableVoiceFeedbackValueChanged)
        .method("enableSessionMValueChanged:", &S::enableSessionMValueChanged);
}

namespace {

// May be null, so the switch handlers check the result before writing to it.
std::shared_ptr<RizareSettings> settings() {
    return FrameworkManager::sharedFrameworkManager()->settings();
}

void saveSettings() {
    FrameworkManager::sharedFrameworkManager()->saveSettings();
}

void logAction(const char* action) {
    sdk::RewardsService::shared().logAction(action);
}

} // namespace

std::shared_ptr<SettingsViewController> SettingsViewController::loadFromNib() {
    // The finish delegate is not set here. The caller has to supply one, since without it Done and
    // the user row cannot close the screen.
    auto screen = std::make_shared<SettingsViewController>();
    screen->setNibName("SettingsViewController");
    return screen;
}

void SettingsViewController::viewDidLoad() {
    RizareViewController::viewDidLoad();
    auto item = navigationItem();
    // The back button goes too, which leaves Done as the button in the bar that ends the screen.
    item->setLeftBarButtonItem(nullptr);
    item->setHidesBackButton(true);
    auto done = ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::Done);
    done->setTarget(shared_from_this(), std::string("doneClicked"));
    item->setRightBarButtonItem(done);

    view()->setBackgroundColor(ui::Color::rgb(1.0, 0.8, 0.0));
    if (_titleLabel) {
        _titleLabel->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(26)));
        _titleLabel->setText(localized("Settings", "settings screen title"));
        UI::makeRoomForAccents(*_titleLabel);
    }
    if (_moreAppsButton) {
        auto background = ui::Image::named("more_zv_apps_button");
        // The left 100 points of the image and 4 points at the other edges keep their size; only
        // the middle stretches to the button's width. The phone's 80-point title inset below
        // shifts the title away from that fixed left part.
        if (background) background = background->resizableWithCapInsets({4, 100, 4, 4});
        _moreAppsButton->setBackgroundImage(background, ui::ControlState::Normal);
        _moreAppsButton->setTitle(localized("More Zelvor apps", "More Zelvor apps"),
                                  ui::ControlState::Normal);
        _moreAppsButton->setTitleEdgeInsets({0, DeviceUtils::isIPad() ? 0.0 : 80.0, 0, 0});
        if (DeviceUtils::isIPad()) {
            // Without the inset the tablet's wider button centres its title clear of the tiles.
            _moreAppsButton->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
            ui::Rect f = _moreAppsButton->frame();
            // viewDidLayoutSubviews reads this width again when it centres the button in the
            // column.
            _moreAppsButton->setFrame({f.x(), f.y(), 400, f.height()});
        }
    }
    if (_appVersionLabel) {
        auto bundle = core::Bundle::main();
        // A missing bundle or key gives an empty string, so the label then shows only the parts
        // that were found.
        _appVersionLabel->setText(
            core::format("%@ %@", bundle ? bundle->infoString("CFBundleDisplayName").value_or("") : "",
                         bundle ? bundle->infoString("CFBundleVersion").value_or("") : ""));
        // No smaller than the screens' small print (the tablet's is larger than the layout's).
        const ui::Font font = _appVersionLabel->font();
        if (font.pointSize() < UI::smallPrintFontSize())
            _appVersionLabel->setFont(font.withSize(UI::smallPrintFontSize()));
    }
    if (_tableView) {
        _tableView->setBackgroundColor(ui::Color::clearColor());
        _tableView->setTableHeaderView(_titleView);
        _tableView->setTableFooterView(_footerView);
        // The table gets weak references, because this controller owns the table and a strong one
        // back would keep both alive.
        _tableView->setDataSource(weakAs<SettingsViewController>());
        _tableView->setDelegate(weakAs<SettingsViewController>());
    }

    // The two switches are made in code and have no outlets. The controller holds them, so the
    // handlers can read their state directly, whichever row shows them.
    _enableVoiceFeedbackSwitch = ui::Switch::create();
    _enableVoiceFeedbackSwitch->addTarget(shared_from_this(), std::string("enableVoiceFeedbackValueChanged:"),
                                          ui::ControlEvent::ValueChanged);
    _enableSessionMSwitch = ui::Switch::create();
    _enableSessionMSwitch->addTarget(shared_from_this(), std::string("enableSessionMValueChanged:"),
                                     ui::ControlEvent::ValueChanged);

    // The predicate accepts every view, so the class alone decides and all labels found below the
    // view are styled. This comes after the title and footer views are attached to the table, so
    // their labels are in the tree as well.
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareWhiteLabelOnOrangeAppearance, view(), &ui::Label::staticClassInfo(),
        [](const std::shared_ptr<ui::View>&) { return true; });
    sdk::Analytics::shared().logPageView();
}

void SettingsViewController::viewWillAppear(bool animated) {
    RizareViewController::viewWillAppear(animated);
    // Runs again on the return from a pushed screen, so the rows show what was changed there.
    if (_tableView) _tableView->reloadData();
}

void SettingsViewController::viewWillDisappear(bool animated) {
    RizareViewController::viewWillDisappear(animated);
    // This also runs when a pushed screen covers this one, not just when the settings close.
    saveSettings();
}

void SettingsViewController::viewDidLayoutSubviews() {
    RizareViewController::viewDidLayoutSubviews();
    // On a tablet the title and the footer stand over the centred column of the rows.
    if (!DeviceUtils::isIPad()) return;
    if (_titleLabel && _titleView) {
        ui::Rect f = _titleLabel->frame();
        _titleLabel->setFrame({118, f.y(), 532, f.height()});
    }
    for (const std::shared_ptr<ui::View>& v : {std::static_pointer_cast<ui::View>(_moreAppsButton),
                                               std::static_pointer_cast<ui::View>(_appVersionLabel)}) {
        if (!v) continue;
        ui::Rect f = v->frame();
        // Only x changes, so a repeated pass gives the same place. The 400-point button lands at
        // 118 + (532 - 400) / 2 = 184. Both views are cast to their common base for the loop, and
        // a null outlet stays null and is skipped above.
        v->setFrame({118 + (532 - f.width()) / 2, f.y(), f.width(), f.height()});
    }
}

// ---- actions ----

void SettingsViewController::doneClicked() {
    // The delegate is held weakly; once it is gone, Done has no effect. Nothing is saved here
    // because viewWillDisappear does that as the screen leaves.
    if (auto delegate = finishDelegate())
        delegate->settingsViewControllerDidFinishShouldShowLogin(*this, false);
}

void SettingsViewController::dismiss(const std::shared_ptr<ui::Object>&) {
    // This way out asks the presenting controller directly and does not tell the finish delegate,
    // so no login can follow from it.
    saveSettings();
    if (auto presenting = presentingViewController()) presenting->dismissViewControllerAnimated(true);
}

void SettingsViewController::showCrossPromoScreen(const std::shared_ptr<ui::Object>&) {
    logAction("download_crosspromo");
    auto promo = CrossPromoViewController::loadFromNibShowCloseIconCaller(true, "SettingsViewController");
    // Presented over the whole screen rather than pushed, so it works without a navigation
    // controller.
    promo->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    presentViewController(promo, true);
}

void SettingsViewController::enableVoiceFeedbackValueChanged(const std::shared_ptr<ui::Object>&) {
    auto s = settings();
    // Without settings, nothing is changed or saved. The state comes from the held switch and not
    // from the sender, which is why the parameter has no name.
    if (!s || !_enableVoiceFeedbackSwitch) return;
    s->setVfbEnabled(_enableVoiceFeedbackSwitch->isOn());
    saveSettings();
}

void SettingsViewController::enableSessionMValueChanged(const std::shared_ptr<ui::Object>&) {
    auto s = settings();
    if (!s || !_enableSessionMSwitch) return;
    // Written and saved in the same step, so the choice does not wait for the screen to close.
    s->setEnableSessionM(_enableSessionMSwitch->isOn());
    saveSettings();
}

void SettingsViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
    // Without a navigation controller the screen is dropped and the tap does nothing; callers get
    // no sign of it.
    if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

void SettingsViewController::showLanguagePicker() {
    auto picker = VoiceFBVoicePickerTableViewController::create();
    picker->view()->setBackgroundColor(ui::Color(1.0, 212.0 / 255.0, 0.0, 1.0));
    // The picker takes the class and the styling of its rows from here, so both are set before it
    // is pushed.
    picker->setCellClass(&ZVLanguageCell::staticClassInfo());
    picker->setCellAppearanceDelegate(RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance());
    pushScreen(picker);
}

void SettingsViewController::showTrainingsplan() {
    pushScreen(TrainingsPlanViewController::loadFromNib());
}

void SettingsViewController::showReminderSettings() {
    pushScreen(ReminderSettingsViewController::loadFromNib());
}

void SettingsViewController::showMyFitnessPal() {
    sdk::Analytics::shared().logEvent("Settings.PartnerAccounts.Opened");
    pushScreen(MyFitnessPalViewController::loadFromNib());
}

void SettingsViewController::inviteEmail() {
    sdk::Analytics::shared().logEvent("Settings.InviteEmail.Opened");
    logAction("invite_friend");
    // No completion is passed, so this screen does not learn how the invitation ended.
    RizareSocial::inviteFriendsFromViewControllerCompletion(sharedAs<ui::ViewController>(), nullptr);
}

void SettingsViewController::inviteFacebook() {
    sdk::Analytics::shared().logEvent("Settings.InviteFacebook.Opened");
    logAction("invite_friends_via_facebook");
    RizareSocial::inviteFacebookFriendsFromViewControllerCompletion(sharedAs<ui::ViewController>(), nullptr);
}

void SettingsViewController::openShop() {
    // The check comes before the logging, so a shop that is not configured leaves neither an event
    // nor a rewards action.
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::Shop)) return;
    sdk::Analytics::shared().logEvent("Settings.VisitShop");
    logAction("open_shop");
    WebLinks::openWebURL(
        FitnessApps::shopUrlForCampaignContent(std::string("shop"), std::string("settings")));
}

void SettingsViewController::mailComposeControllerDidFinishWithResultError(
    const std::shared_ptr<ui::ViewController>& controller, int, const core::Error*) {
    // With a controller given, that one is asked to dismiss itself; with null, the request goes
    // through this screen instead.
    if (controller)
        controller->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}

// The two steps are checked separately. Without an application delegate the login is still
// requested; without a finish delegate the logout still happens, but the screen stays open.
void SettingsViewController::userRowSelected() {
    // Anonymous or not, the account is logged out first; the finish delegate then brings in the
    // login.
    if (auto delegate = app()) delegate->logout();
    if (auto delegate = finishDelegate())
        delegate->settingsViewControllerDidFinishShouldShowLogin(*this, true);
}
