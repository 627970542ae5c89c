/*
 * Drives two table screens: one with an automatic posting switch per social network, and one for
 * user settings. Each connects itself to its table as data source and delegate once its view has
 * loaded, and builds its cells when the table asks for them. On the social screen the section
 * number decides both the header and the handler a switch reports to, so the two choices have to
 * stay in step.
 */
#include "frameworks/me-area/me/ZVMSocialSettingsViewController.h"

#include "common/ZVLocalization.h"
#include "core/Log.h"
#include "ui/Control.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Switch.h"
#include "ui/TableViewCell.h"

UI_DEFINE_CLASS(ZVMSocialSettingsViewController, "ZVMSocialSettingsViewController")
UI_DEFINE_CLASS(ZVMUserSettingsViewController, "ZVMUserSettingsViewController")

void ZVMSocialSettingsViewController::registerMembers(ui::ClassBuilder<ZVMSocialSettingsViewController>& c) {
    // The names with a trailing colon are the ones by which the handlers can be found at run time,
    // so they have to match those used in the interface file.
    c.outlet("tableView", &ZVMSocialSettingsViewController::_tableView)
        .method("onAutomaticFacebookPostingChanged:",
                &ZVMSocialSettingsViewController::onAutomaticFacebookPostingChanged)
        .method("onAutomaticTwitterPostingChanged:",
                &ZVMSocialSettingsViewController::onAutomaticTwitterPostingChanged);
}

void ZVMUserSettingsViewController::registerMembers(ui::ClassBuilder<ZVMUserSettingsViewController>& c) {
    c.outlet("tableView", &ZVMUserSettingsViewController::_tableView);
}

void ZVMSocialSettingsViewController::viewDidLoad() {
    // Without the table outlet there is nothing to connect, and no cells are asked for.
    if (!_tableView) return;
    auto self = sharedAs<ZVMSocialSettingsViewController>();
    _tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    _tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
}

std::shared_ptr<ui::TableViewCell>
ZVMSocialSettingsViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                const ui::IndexPath& ip) {
    // Both sections share one identifier, so a cell from the Facebook section can come back for
    // the Twitter one.
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "cell");
    // Only the switch reacts to touch, so a tap on the row itself shows no selection.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->textLabel()->setText(localized("Automatic Posting", "Automatic Posting"));
    // A new switch is made each time instead of taking over the one in a reused cell: adding a
    // target does not remove earlier ones, so an old switch could report to both handlers.
    auto toggle = ui::Switch::create();
    auto self = sharedAs<ZVMSocialSettingsViewController>();
    // Section 0 reports to the Facebook handler and any other section to the Twitter one, in the
    // same order as the headers below.
    if (ip.section == 0)
        toggle->addTarget(self, &ZVMSocialSettingsViewController::onAutomaticFacebookPostingChanged,
                          ui::ControlEvent::ValueChanged);
    else
        toggle->addTarget(self, &ZVMSocialSettingsViewController::onAutomaticTwitterPostingChanged,
                          ui::ControlEvent::ValueChanged);
    // Replaces the switch left over from the cell's former use, along with its target.
    cell->setAccessoryView(toggle);
    return cell;
}

std::optional<std::string> ZVMSocialSettingsViewController::tableViewTitleForHeaderInSection(ui::TableView&,
                                                                                             int section) {
    if (section == 0) return localized("Facebook", "Facebook");
    if (section == 1) return localized("Twitter", "Twitter");
    return std::string();
}

void ZVMSocialSettingsViewController::onAutomaticFacebookPostingChanged(const std::shared_ptr<ui::Switch>&) {
    core::logInfo("Me", "%@", "onAutomaticFacebookPostingChanged:");
}

void ZVMSocialSettingsViewController::onAutomaticTwitterPostingChanged(const std::shared_ptr<ui::Switch>&) {
    core::logInfo("Me", "%@", "onAutomaticTwitterPostingChanged:");
}

// Same connection as on the social screen; the table has to be present by the time the view has
// loaded.
void ZVMUserSettingsViewController::viewDidLoad() {
    if (!_tableView) return;
    auto self = sharedAs<ZVMUserSettingsViewController>();
    _tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    _tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
}

std::shared_ptr<ui::TableViewCell>
ZVMUserSettingsViewController::tableViewCellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) {
    auto cell = table.dequeueReusableCellWithIdentifier("user_settings");
    // The Value1 style has room for a title and a detail text; its own identifier keeps these
    // cells apart from other kinds in the table's reuse pool.
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Value1, "user_settings");
    return cell;
}
