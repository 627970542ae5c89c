// The settings screen's table: four sections of rows under their headers, and what selecting a
// row does. Building a row only reads the user and the settings.
#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/SettingsCell.h"
#include "app/shell/SettingsSectionHeaderView.h"
#include "app/shell/SettingsViewController.h"
#include "common/FitnessApps.h"
#include "common/ZVLocalization.h"
#include "core/DateFormat.h"
#include "core/Format.h"
#include "frameworks/module-framework/Voice.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"
#include "frameworks/module-framework/VoiceManager.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/RizareTableViewCellAppearance.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Label.h"
#include "ui/Switch.h"

#include <algorithm>

namespace {

// The values are the table's section indices. Cell building and selection both join them with the
// row as section * 10 + row, so the second user row is 2 * 10 + 1 = 21. Moving a section or a row
// therefore means changing the case numbers in both switches, and the scheme holds only while a
// section has at most ten rows.
enum Section { kVoiceSection = 0, kPlanSection = 1, kUserSection = 2, kZelvorSection = 3 };

// The plan family and the level shown to a user who has not chosen one yet. Only shown: the
// user keeps his empty plan, so that the level chooser still comes when he starts training.
constexpr char kDefaultTrainingsPlan[] = "Vorar";
constexpr int kDefaultLevel = 1;

std::shared_ptr<RizareSettings> rowSettings() {
    return FrameworkManager::sharedFrameworkManager()->settings();
}

// Follows module, manager and voice in turn; a null at any step gives an empty string, which
// leaves the Language row's right side blank. The voice's name serves as the key for its localized
// text.
std::string currentVoiceName() {
    auto module = VoiceFeedbackModule::sharedVoiceFeedbackModule();
    auto manager = module ? module->voiceManager() : nullptr;
    auto voice = manager ? manager->currentVoice() : nullptr;
    return voice ? localized(voice->name(), "") : std::string();
}

// Empty when there are no settings, the reminder is off or no time is stored yet. The date style
// is None, so only the short time is formatted.
std::string reminderTime() {
    auto s = rowSettings();
    if (!s || !s->enableTrainingReminder() || !s->trainingReminderTime()) return {};
    return core::DateFormatter::withStyles(core::DateStyle::None, core::DateStyle::Short)
        .string(*s->trainingReminderTime());
}

// "Level 3, Day 5": the day after the last completed one, but never past the level's last day.
std::string levelAndDay(const UserEntity& user) {
    // A missing user and a level of 0 both fall back to level 1 for display; nothing is written to
    // the user.
    const int level = user && user.trainingsPlanLevel() != 0 ? user.trainingsPlanLevel() : kDefaultLevel;
    int days = 0;
    if (auto delegate = FrameworkManager::sharedFrameworkManager()->database())
        if (auto plan = delegate->trainingsPlanForLevel(level)) days = static_cast<int>(plan.numberOfDays());
    // In a level of 20 days, 7 completed days give min(8, 20) = 8, and all 20 completed give
    // min(21, 20) = 20.
    const int day = std::min((user ? user.lastCompletedTrainingsPlanDay() : 0) + 1, days);
    auto strings = ZVLocalization::sharedLocalization();
    return core::format("%@ %d, %@", localized("Level", "level"), level,
                        strings->localizedFormatWithKeyComment("Day %d", "training plan day", day));
}

} // namespace

int SettingsViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 4;
}

int SettingsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    switch (section) {
    case kVoiceSection:
    case kPlanSection:
    case kUserSection:
        return 2;
    case kZelvorSection:
        // The optional row is the last of its section, so leaving it out does not shift the
        // numbers of the other rows.
        return FitnessApps::isSessionMAvailable() ? 4 : 3;
    default:
        return 0;
    }
}

std::optional<double> SettingsViewController::tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                                               const ui::IndexPath& ip) {
    return RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance()
        ->tableViewHeightForRowAtIndexPath(table, ip);
}

std::optional<double> SettingsViewController::tableViewHeightForHeaderInSection(ui::TableView&, int) {
    return DeviceUtils::isIPad() ? 51 : 34;
}

std::shared_ptr<ui::View> SettingsViewController::tableViewViewForHeaderInSection(ui::TableView&,
                                                                                  int section) {
    // A new header is loaded at each call; headers are not reused as the cells are. Without its
    // layout the section gets no header view.
    auto header = SettingsSectionHeaderView::loadFromNibWithOwner(shared_from_this());
    if (!header) return nullptr;
    // These headers have a title only, so the second label of the layout is hidden.
    if (header->rightLabel()) header->rightLabel()->setHidden(true);
    if (auto label = header->leftLabel()) {
        switch (section) {
        case kVoiceSection:
            label->setText(localized("Voice Feedback", "voice feedback settings"));
            break;
        case kPlanSection:
            label->setText(localized("Training plan", "settings section title"));
            break;
        case kUserSection:
            label->setText(localized("User", "settings section title"));
            break;
        default:
            label->setText("Zelvor");
            break;
        }
    }
    // The predicate accepts each label it is given, so the style reaches the header's labels
    // without naming them.
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareWhiteLabelOnOrangeAppearance, header, &ui::Label::staticClassInfo(),
        [](const std::shared_ptr<ui::View>&) { return true; });
    return header;
}

std::shared_ptr<ui::TableViewCell>
SettingsViewController::tableViewCellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    // The cast gives null both when no cell is waiting for reuse and when the waiting one is of
    // another type; either way a new cell is loaded and given the identifier under which it can be
    // found again.
    auto cell = std::dynamic_pointer_cast<SettingsCell>(
        table.dequeueReusableCellWithIdentifier(SETTINGS_CELL_IDENTIFIER));
    if (!cell) {
        cell = SettingsCell::loadFromNibWithOwner(shared_from_this());
        if (!cell) return nullptr;
        cell->setReuseIdentifier(SETTINGS_CELL_IDENTIFIER);
    }
    // The shared styling comes first, so that the values set for the single row below have the
    // last word.
    RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance()
        ->customizeCellInTableViewForRowAtIndexPath(*cell, table, ip);

    const UserEntity user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    auto left = cell->leftLabel();
    auto right = cell->rightLabel();
    // Without both labels there is nothing to fill, so the cell goes back with the shared styling
    // only.
    if (!left || !right) return cell;
    // A reused cell may still carry another row's text, switch or width. All of these are put back
    // to the common case here, a row with an arrow and no right text, so that each case below
    // states only how it differs. A new property set in one case needs its reset here too.
    right->setText("");
    right->setHidden(true);
    left->setHidden(false);
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->setExtendedWidth(0);
    // Shows the right text and sets the extra width with it. Rows that keep the arrow pass 15; the
    // log-in row, which drops it, passes 0.
    auto showRight = [&](const std::string& text, float extendedWidth) {
        right->setHidden(false);
        right->setText(text);
        cell->setExtendedWidth(extendedWidth);
    };
    // The switch belongs to the controller and not to the cell, so the same control is placed
    // again whenever its row is rebuilt, with its state taken from the settings. The accessory
    // view takes the place of the arrow.
    auto switchRow = [&](const std::shared_ptr<ui::Switch>& control, bool on) {
        if (control) control->setOn(on);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
        cell->setAccessoryView(control);
    };
    auto s = rowSettings();

    // Section and row in one number: the reminder is row 1 of section 1, hence case 11.
    switch (ip.section * 10 + ip.row) {
    case 0:
        left->setText(localized("Voice Feedback", "voice feedback settings"));
        // Missing settings show the switch as off.
        switchRow(_enableVoiceFeedbackSwitch, s && s->vfbEnabled());
        break;
    case 1:
        left->setText(localized("Language", "Language"));
        showRight(currentVoiceName(), 15);
        break;
    case 10:
        left->setText(levelAndDay(user));
        break;
    case 11:
        left->setText(localized("Reminder", "Reminder"));
        showRight(reminderTime(), 15);
        break;
    case 20: {
        // No user at all is shown in the same way as an anonymous one. A logged-in user needs both
        // a first and a last name to be shown; with just one of them the left side stays empty.
        const bool anonymous = !user || user.isAnonymousUser();
        if (anonymous)
            left->setText(localized("Not logged in", "user login state"));
        else
            left->setText(user.firstname() && user.lastname() ? user.fullName() : std::string());
        showRight(anonymous ? localized("Log in", "log in") : localized("Log out", "log out"), 0);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
        break;
    }
    case 21:
        left->setText(localized("MyFitnessPal", "MyFitnessPal"));
        showRight(user && user.isConnectedToMyFitnessPal()
                      ? localized("Connected", "Connected (to MyFitnessPal)")
                      : localized("Connect", "Connect (to MyFitnessPal)"),
                  15);
        break;
    case 30:
        left->setText(localized("Invite friends via Email", "invite friends via email"));
        break;
    case 31:
        left->setText(localized("Invite friends via Facebook", "invite friends via Facebook"));
        break;
    case 32:
        left->setText(localized("Zelvor Shop", "Zelvor shop"));
        break;
    case 33:
        left->setText(localized("Collect mPoints", "Collect mPoints"));
        switchRow(_enableSessionMSwitch, s && s->enableSessionM());
        break;
    default:
        break;
    }
    // Texts, accessory and extended width may all have changed since the cell was last laid out,
    // so a new layout is asked for.
    cell->setNeedsLayout();
    return cell;
}

void SettingsViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    // Uses the same numbers as the cell builder. The two switch rows, 0 and 33, have no case: a
    // tap on the row itself does nothing but deselect it.
    switch (ip.section * 10 + ip.row) {
    case 1:
        showLanguagePicker();
        break;
    case 10:
        showTrainingsplan();
        break;
    case 11:
        showReminderSettings();
        break;
    // One call serves both states of the row, whether it reads "Log in" or "Log out".
    case 20:
        userRowSelected();
        break;
    case 21:
        showMyFitnessPal();
        break;
    case 30:
        inviteEmail();
        break;
    case 31:
        inviteFacebook();
        break;
    case 32:
        openShop();
        break;
    default:
        break;
    }
}
