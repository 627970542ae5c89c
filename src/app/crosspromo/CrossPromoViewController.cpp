/*
 * Drives the promotion screen from two constant tables, one for each section. An index path is
 * turned into a table entry, whose texts, store address and tracking names are copied into a
 * reused cell; a later tap reads them back from that cell to record the click and open the
 * address. Row counts, cells and the hidden last separator all derive from the same tables. The
 * close button is placed by hand, on appearing and after each layout pass.
 */
#include "app/crosspromo/CrossPromoViewController.h"

#include "app/crosspromo/CrossPromoCell.h"
#include "app/crosspromo/CrossPromoSectionHeaderView.h"
#include "common/ConfiguredServices.h"
#include "common/FitnessApps.h"
#include "common/SystemTools.h"
#include "common/WebLinks.h"
#include "common/ZVAdXHandler.h"
#include "common/ZVLocalization.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "sdk/Analytics.h"
#include "sdk/RewardsService.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

#include <algorithm>
#include <array>

UI_DEFINE_CLASS(CrossPromoViewController, "CrossPromoViewController")

void CrossPromoViewController::registerMembers(ui::ClassBuilder<CrossPromoViewController>& c) {
    c.outlet("crossPromoTable", &CrossPromoViewController::_crossPromoTable)
        .outlet("closeButton", &CrossPromoViewController::_closeButton)
        .method("closeButtonPressed:", &CrossPromoViewController::closeButtonPressed)
        .method("backButtonPressed:", &CrossPromoViewController::backButtonPressed);
}

namespace {

// The promoted applications, by section and row: their icon, the name shown (a line break
// where a phone row has room for two lines), the name sent to install attribution and the
// analytics "app" value. The flagship application's member is -1.
struct PromotedApp {
    // Passed on to FitnessApps to pick the application; a negative value selects the flagship's
    // own address function in storeUrl.
    int member;
    const char* imageName;
    const char* appName;
    const char* adXAppName;
    const char* analyticsApp;
};

constexpr std::array<PromotedApp, 1> kFlagship = {
    {{-1, "crosspromo_icon_zelvor", "Zelvor PRO", "ZelvorPro", "zelvor_pro"}}};
// The order here is the order on screen, independent of the member numbers.
constexpr std::array<PromotedApp, 3> kSiblings = {{
    {1, "crosspromo_icon_pushups", "Zelvor\nPush-Ups PRO", "PushUpsPro", "pushups_pro"},
    {3, "crosspromo_icon_squats", "Zelvor\nSquats PRO", "SquatsPro", "squats_pro"},
    {0, "crosspromo_icon_pullups", "Zelvor\nPull-Ups PRO", "PullUpsPro", "pullups_pro"},
}};

// Turns an index path into its entry, or null outside the two tables. The row is tested for being
// negative before the cast, which would otherwise make it a huge index.
const PromotedApp* promotedApp(const ui::IndexPath& ip) {
    if (ip.section == 0 && ip.row >= 0 && ip.row < static_cast<int>(kFlagship.size()))
        return &kFlagship[static_cast<size_t>(ip.row)];
    if (ip.section == 1 && ip.row >= 0 && ip.row < static_cast<int>(kSiblings.size()))
        return &kSiblings[static_cast<size_t>(ip.row)];
    return nullptr;
}

std::string storeUrl(const PromotedApp& app) {
    const std::optional<std::string> campaign = std::string(CrossPromoViewController::kCampaign);
    return app.member < 0 ? FitnessApps::downloadUrlForZelvorCampaign(true, campaign)
                          : FitnessApps::downloadUrlForMemberProCampaign(app.member, true, campaign);
}

// Works on its own copy: "Zelvor\nSquats PRO" comes back as "Zelvor Squats PRO", for the tablet's
// single line.
std::string replaceLineBreaks(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace

std::shared_ptr<CrossPromoViewController>
CrossPromoViewController::loadFromNibShowCloseIconCaller(bool showCloseIcon, const std::string& caller) {
    auto screen = std::make_shared<CrossPromoViewController>();
    screen->setNibName("CrossPromoViewController");
    // Merely stored here; updateViewConstraints reads it when it places the button.
    screen->setShowCloseIcon(showCloseIcon);
    screen->setCaller(caller);
    return screen;
}

void CrossPromoViewController::viewDidLoad() {
    RizareViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color(1.0, 0.8, 0.0, 1.0));
    if (_crossPromoTable) {
        // The identifier must be the one tableViewCellForRowAtIndexPath dequeues with, and the
        // registration has to precede the first request for a cell.
        _crossPromoTable->registerLayoutForCellReuseIdentifier("CrossPromoCell", CrossPromoCellIdentifier);
        // Weak references, because this screen owns the table and a strong one back would keep
        // both alive forever.
        _crossPromoTable->setDataSource(weakAs<CrossPromoViewController>());
        _crossPromoTable->setDelegate(weakAs<CrossPromoViewController>());
        _crossPromoTable->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        _crossPromoTable->setAlwaysBounceVertical(false);
        _crossPromoTable->setBounces(false);
        _crossPromoTable->setBackgroundColor(ui::Color::clearColor());
        _crossPromoTable->setTableHeaderView(
            ui::View::create({0, 0, _crossPromoTable->bounds().width(), 0.001}));
    }
    // Logged when the view loads, not at each appearance.
    sdk::Analytics::shared().logEvent("CrossPromo.Opened");
}

void CrossPromoViewController::viewWillAppear(bool animated) {
    RizareViewController::viewWillAppear(animated);
    updateViewConstraints();
}

void CrossPromoViewController::viewDidLayoutSubviews() {
    RizareViewController::viewDidLayoutSubviews();
    // Repeated after layout, since a layout pass may have moved the button back to its original
    // frame.
    updateViewConstraints();
}

void CrossPromoViewController::updateViewConstraints() {
    // From iOS 7 on the view reaches under the status bar, so the button sits 20 points lower
    // there: 15 instead of -5.
    if (!_showCloseIcon)
        _closeButtonTopSpace = -40;
    else
        _closeButtonTopSpace = SystemTools::isiOS7OrHigher() ? 15 : -5;
    if (!_closeButton) return;
    ui::Rect f = _closeButton->frame();
    _closeButton->setFrame({f.x(), _closeButtonTopSpace, f.width(), f.height()});
}

unsigned CrossPromoViewController::supportedInterfaceOrientations() const {
    // The base class forbids rotation; this screen allows it, but only between the two portrait
    // positions.
    return ui::OrientationMask::Portrait | ui::OrientationMask::PortraitUpsideDown;
}

int CrossPromoViewController::preferredInterfaceOrientationForPresentation() const {
    return device::kOrientationPortrait;
}

void CrossPromoViewController::closeButtonPressed(const std::shared_ptr<ui::Object>&) {
    // The presenting screen is asked to dismiss when there is one; otherwise the request goes to
    // this screen itself.
    if (auto presenting = presentingViewController())
        presenting->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}

bool CrossPromoViewController::accessibilityPerformEscape() {
    // False reports the gesture as not handled. A button that is missing, hidden or in no window
    // cannot be pressed, so escape must not act for it either.
    if (!_showCloseIcon || !_closeButton || _closeButton->isHidden() || !_closeButton->window()) return false;
    closeButtonPressed(_closeButton);
    return true;
}

void CrossPromoViewController::backButtonPressed(const std::shared_ptr<ui::Object>&) {
    // Has an effect only when the screen sits in a navigation stack.
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- the table ----

int CrossPromoViewController::numberOfSectionsInTableView(ui::TableView&) {
    // A further section also needs a branch in the row count, in promotedApp and in the header's
    // title.
    return 2;
}

int CrossPromoViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    if (section == 0) return static_cast<int>(kFlagship.size());
    if (section == 1) return static_cast<int>(kSiblings.size());
    return 0;
}

std::optional<double> CrossPromoViewController::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                                 const ui::IndexPath&) {
    // Fixed heights for each device; the tablet's 76 holds the 60-point icon set by the cell.
    return DeviceUtils::isIPad() ? 76 : 57;
}

std::optional<double> CrossPromoViewController::tableViewHeightForHeaderInSection(ui::TableView&, int) {
    return DeviceUtils::isIPad() ? 120 : 50;
}

std::optional<double> CrossPromoViewController::tableViewHeightForFooterInSection(ui::TableView&, int) {
    return 0;
}

std::shared_ptr<ui::View> CrossPromoViewController::tableViewViewForHeaderInSection(ui::TableView&,
                                                                                    int section) {
    std::string title;
    if (section == 0)
        title = localized("Get the Zelvor PRO app", "cross promotion: header of the flagship application");
    else if (section == 1)
        title = localized("Collect our fitness apps", "Collect our fitness apps");
    else
        return nullptr;
    // A new header is loaded on each call, with this screen as the owner of the layout.
    return CrossPromoSectionHeaderView::loadFromNibWithOwnerAndTitle(shared_from_this(), title);
}

std::shared_ptr<ui::TableViewCell>
CrossPromoViewController::tableViewCellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<CrossPromoCell>(
        table.dequeueReusableCellWithIdentifier(CrossPromoCellIdentifier));
    const PromotedApp* app = promotedApp(ip);
    if (!cell || !app) return cell;
    // Cells are reused, so every value that differs between rows must be set again here; one left
    // out would still show or record the previous application.
    cell->setAppUrl(storeUrl(*app));
    cell->setDownloadText(localized("Download", "Download"));
    cell->setAppImageName(app->imageName);
    cell->setAppName(DeviceUtils::isIPad() ? replaceLineBreaks(app->appName) : std::string(app->appName));
    cell->setAdXAppName(app->adXAppName);
    cell->setAnalyticsParameters({{"app", app->analyticsApp}});
    // The line separates rows, so the last one has none: in the second section rows 0 and 1 show
    // it and row 2 hides it. The flag is set both ways because a reused cell may come from another
    // position.
    const bool lastRow = ip.row == tableViewNumberOfRowsInSection(table, ip.section) - 1;
    if (cell->separator()) cell->separator()->setHidden(lastRow);
    return cell;
}

void CrossPromoViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                const ui::IndexPath& ip) {
    // Deselected first, so that the row does not stay selected when one of the returns below is
    // taken.
    table.deselectRowAtIndexPath(ip, true);
    // The click's data comes from the visible cell, so without a cell nothing is recorded or
    // opened.
    auto cell = std::dynamic_pointer_cast<CrossPromoCell>(table.cellForRowAtIndexPath(ip));
    if (!cell) return;
    if (auto attribution = ZVAdXHandler::defaultHandler())
        attribution->sendEventWithData("CrossPromo.Clicked", cell->adXAppName());
    // The three records precede the configuration check, so a click counts even when the store
    // address is not opened.
    sdk::Analytics::shared().logEvent("CrossPromo.Clicked", cell->analyticsParameters());
    sdk::RewardsService::shared().logAction("download_crosspromo");
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::AppDownload)) return;
    WebLinks::openWebURL(cell->appUrl());
}
