/*
 * Runs a screen with two tables. The controller itself is data source and delegate of the small
 * reminder table, while the plan table is run by a TrainingsPlanTableViewController, to which
 * viewDidLoad and viewWillAppear are passed on by hand. That helper must receive its header view
 * and title label before its own viewDidLoad, which uses both. On a tablet the frames are worked
 * out anew after each layout pass. Closing goes through the Done button's action, for a click as
 * well as for the escape gesture.
 */
#include "app/shell/TrainingSettingsViewController.h"

#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/ReminderSettingsViewController.h"
#include "app/shell/SettingsCellWithIcon.h"
#include "app/shell/TrainingsPlanTableViewController.h"
#include "common/ZVLocalization.h"
#include "core/DateFormat.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/RizareTableViewCellAppearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "sdk/Analytics.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(TrainingSettingsViewController, "TrainingSettingsViewController")

void TrainingSettingsViewController::registerMembers(ui::ClassBuilder<TrainingSettingsViewController>& c) {
    // The strings are the names by which members are reached at run time. "close:" must match the
    // action given to the Done button in viewDidLoad.
    c.outlet("trainingsPlanTableController", &TrainingSettingsViewController::_trainingsPlanTableController)
        .outlet("reminderSectionLabel", &TrainingSettingsViewController::_reminderSectionLabel)
        .outlet("reminderSectionTable", &TrainingSettingsViewController::_reminderSectionTable)
        .outlet("trainingsPlanTableHeaderView",
                &TrainingSettingsViewController::_trainingsPlanTableHeaderView)
        .outlet("trainingsPlanTitleLabel", &TrainingSettingsViewController::_trainingsPlanTitleLabel)
        .outlet("trainingsPlanTable", &TrainingSettingsViewController::_trainingsPlanTable)
        .method("close:", &TrainingSettingsViewController::close);
}

std::shared_ptr<TrainingSettingsViewController> TrainingSettingsViewController::loadFromNib() {
    auto screen = std::make_shared<TrainingSettingsViewController>();
    screen->setNibName("TrainingSettingsViewController");
    return screen;
}

void TrainingSettingsViewController::viewDidLoad() {
    RizareViewController::viewDidLoad();
    auto self = sharedAs<TrainingSettingsViewController>();
    navigationItem()->setRightBarButtonItem(
        setupNavBarButtonWithTitle(localized("Done", "Done"), self, "close:"));

    // Done here, before the plan controller installs this view as its table's header further down.
    if (DeviceUtils::isIPad() && _trainingsPlanTableHeaderView) {
        // Room for the tablet's larger title.
        ui::Rect f = _trainingsPlanTableHeaderView->frame();
        _trainingsPlanTableHeaderView->setFrame({f.x(), f.y(), f.width(), 80});
    }

    // Section heights of 0 and header and footer views only 0.01 high leave the table with nothing
    // but its single row.
    if (auto& table = _reminderSectionTable) {
        table->setContentOffset({0, 0});
        table->setContentInset({0, 0, 0, 0});
        table->setSectionHeaderHeight(0);
        table->setSectionFooterHeight(0);
        double width = table->bounds().width();
        table->setTableHeaderView(ui::View::create({0, 0, width, 0.01}));
        table->setTableFooterView(ui::View::create({0, 0, width, 0.01}));
        // Weak references, because this screen owns the table and a strong one back would keep
        // both alive for good.
        table->setDataSource(weakAs<TrainingSettingsViewController>());
        table->setDelegate(weakAs<TrainingSettingsViewController>());
    }

    // The order matters: the helper's viewDidLoad styles the title label and installs the header
    // view, so both have to be handed over first.
    if (_trainingsPlanTableController) {
        _trainingsPlanTableController->setTableHeaderView(_trainingsPlanTableHeaderView);
        _trainingsPlanTableController->setTitleLabel(_trainingsPlanTitleLabel);
        _trainingsPlanTableController->viewDidLoad();
    }

    if (_reminderSectionLabel) {
        // The shared style goes on first, so that the font set after it is the one that stays.
        RizareWhiteLabelOnOrangeAppearance(_reminderSectionLabel);
        _reminderSectionLabel->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(26)));
        _reminderSectionLabel->setText(localized("Training day reminder", "training day reminder settings"));
    }
    sdk::Analytics::shared().logPageView();
}

// May run many times for one appearance. The tablet frames are computed from the bounds and fixed
// numbers, not from earlier frames, so a repeat gives the same result.
void TrainingSettingsViewController::viewDidLayoutSubviews() {
    RizareViewController::viewDidLayoutSubviews();
    if (DeviceUtils::isIPad()) layoutForTablet();
}

// The layout is drawn for a phone; the tablet's larger type and rows need more height.
void TrainingSettingsViewController::layoutForTablet() {
    ui::Rect bounds = view()->bounds();
    // The text column: 118 + 532 + 118 = 768, so it is centred on a view 768 wide. Only the labels
    // use it; the tables span the full width, and the plan's cells narrow themselves.
    double x = 118, width = 532;
    // The y of the next free line. With all views present the label starts at 16, the reminder
    // table at 16 + 64 = 80 and the plan table at 80 + 71 + 16 = 167, taking the height that is
    // left. A missing view adds nothing, so those below it move up.
    double y = 16;
    if (_reminderSectionLabel) {
        _reminderSectionLabel->setFrame({x, y, width, 56});
        y += 64;
    }
    if (_reminderSectionTable) {
        _reminderSectionTable->setFrame({0, y, bounds.width(), 71});
        y += 71 + 16;
    }
    if (_trainingsPlanTable) _trainingsPlanTable->setFrame({0, y, bounds.width(), bounds.height() - y});
    if (_trainingsPlanTitleLabel && _trainingsPlanTableHeaderView) {
        // With the header height of 80 set in viewDidLoad, the title gets 80 - 10 = 70.
        ui::Rect header = _trainingsPlanTableHeaderView->bounds();
        _trainingsPlanTitleLabel->setFrame({x, 10, width, header.height() - 10});
    }
}

void TrainingSettingsViewController::viewWillAppear(bool animated) {
    RizareViewController::viewWillAppear(animated);
    // This also runs on return from the pushed reminder screen, so a reminder changed there shows
    // in the row at once.
    if (_reminderSectionTable) _reminderSectionTable->reloadData();
    if (_trainingsPlanTableController) _trainingsPlanTableController->viewWillAppear();
}

void TrainingSettingsViewController::close(const std::shared_ptr<ui::Object>&) {
    // Without a presenting screen the request is made on this controller itself.
    if (auto presenting = presentingViewController())
        presenting->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}

bool TrainingSettingsViewController::accessibilityPerformEscape() {
    // Its Done is a button with a title of its own, which the window cannot tell from any other
    // button of a bar as the way out.
    auto done = navigationItem()->rightBarButtonItem();
    // Returning false reports the gesture as not handled. viewIfLoaded() is asked instead of
    // view(), so that a mere question does not load the view.
    if (!done || !done->isEnabled() || !viewIfLoaded() || !viewIfLoaded()->window()) return false;
    // Sends the button's own action, so the escape takes the same way as a click and ends in
    // close().
    done->sendAction();
    return true;
}

// ---- the reminder row ----

int TrainingSettingsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return 1;
}

std::optional<double>
TrainingSettingsViewController::tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                                 const ui::IndexPath& ip) {
    return RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance()
        ->tableViewHeightForRowAtIndexPath(table, ip);
}

std::shared_ptr<ui::TableViewCell>
TrainingSettingsViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                               const ui::IndexPath& ip) {
    auto cell = SettingsCellWithIcon::reminderCell(table, ip, shared_from_this());
    if (!cell) return nullptr;
    // The text is set even when it is empty, so that a reused cell loses its old time once the
    // reminder is turned off.
    if (cell->rightLabel()) {
        auto settings = FrameworkManager::sharedFrameworkManager()->settings();
        std::string time;
        // On, but no time stored yet: nothing to show.
        if (settings && settings->enableTrainingReminder() && settings->trainingReminderTime())
            time = core::DateFormatter::withStyles(core::DateStyle::None, core::DateStyle::Short)
                       .string(*settings->trainingReminderTime());
        cell->rightLabel()->setHidden(false);
        cell->rightLabel()->setText(time);
    }
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    // The same extra width as the reminder row of the settings screen, which also shows a time
    // beside an arrow.
    cell->setExtendedWidth(15);
    return cell;
}

void TrainingSettingsViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    // The reminder screen is pushed, so this needs a surrounding navigation controller; without
    // one the tap only deselects the row.
    if (auto nav = navigationController())
        nav->pushViewController(ReminderSettingsViewController::loadFromNib(), true);
}
