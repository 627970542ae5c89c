// The default rows the Me screen offers a settings table of the Me area's library.
#include "frameworks/me-area/me/ZVMSettingsViewController.h"
#include "frameworks/me-area/me/ZVMSocialSettingsViewController.h"
#include "frameworks/me-area/me/ZVMTableViewCellPlaceholder.h"
#include "frameworks/me-area/me/ZVMeViewController.h"

#include "common/ZVLocalization.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace {

// The English text serves as both key and comment of the lookup, so rewording a row's title also
// changes which translation is found.
std::string localizedText(const char* key) {
    return ZVLocalization::sharedLocalization()->localizedStringWithKeyComment(key, key);
}

// The identifier selects the kind of cell: "normal_cell" for rows that lead to another screen,
// "button_cell" for the plain actions. The title is localized here, so callers pass the key.
std::shared_ptr<ZVMTableViewCellPlaceholder> row(const char* identifier, const char* title) {
    auto placeholder = std::make_shared<ZVMTableViewCellPlaceholder>(0, identifier);
    placeholder->setTitleText(localizedText(title));
    return placeholder;
}

} // namespace

void ZVMeViewController::addDefaultSettingsToSettingsViewController(
    const std::shared_ptr<ZVMSettingsViewController>& settings) {
    if (!settings) return;
    const int disclosure = static_cast<int>(ui::TableViewCellAccessoryType::DisclosureIndicator);
    auto userData = row("normal_cell", "User Data");
    userData->setAccessoryType(disclosure);
    settings->addCellPlaceholderAtIndexGroup(userData, 0);

    auto social = row("normal_cell", "Social Network Accounts");
    social->setAccessoryType(disclosure);
    // The block is stored in a row that is handed to this same controller. A strong pointer could
    // keep the controller alive through its own row.
    std::weak_ptr<ZVMSettingsViewController> weak = settings;
    social->setDidSelectBlock([weak](ui::TableView&, const ui::IndexPath&) {
        auto controller = weak.lock();
        auto navigation = controller ? controller->navigationController() : nullptr;
        // Covers both a controller that is already gone and one that is not inside a navigation
        // stack; the tap then does nothing.
        if (!navigation) return;
        if (auto screen = ZVMStoryboard::instantiate<ZVMSocialSettingsViewController>(
                ZVMSocialSettingsViewController::kStoryboardIdentifier, ZVMStoryboard::kPhoneStoryboard))
            navigation->pushViewController(screen, true);
    });
    settings->addCellPlaceholderAtIndexGroup(social, 0);

    // These rows go to group 2, apart from the account rows in group 0, and are added in the order
    // listed.
    for (const char* title :
         {"Show Tutorial", "Invite Friends", "Rate in the App Store", "Feedback", "About"})
        settings->addCellPlaceholderAtIndexGroup(row("button_cell", title), 2);
}
