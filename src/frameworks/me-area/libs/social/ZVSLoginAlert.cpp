// The library's alerts: built from its translated texts, shown on the main queue.
#include "frameworks/me-area/libs/social/ZVSLogin.h"

#include "frameworks/me-area/libs/social/common/ZVSStrings.h"

#include "core/Format.h"
#include "core/RunLoop.h"
#include "ui/AlertView.h"

namespace {

// Only builds the alert; the caller decides when to show it. The empty third argument stands for
// no listener.
std::shared_ptr<ui::AlertView> alert(const std::string& title, const std::string& message) {
    return ui::AlertView::create(title, message, {}, ZVSStrings::localized("OK"));
}

} // namespace

std::shared_ptr<ui::AlertView> ZVSLogin::alertViewWhenAuthenticationFailed() const {
    const std::string name = socialCommunityName();
    return alert(
        ZVSStrings::localizedFormat("Couldn't connect to %@", name),
        ZVSStrings::localizedFormat("Please check your %@ account in Settings of your iOS device.", name));
}

// The name is passed twice to the message because its text has two placeholders.
std::shared_ptr<ui::AlertView> ZVSLogin::alertViewWhenNoAccountIsAvailable() const {
    const std::string name = socialCommunityName();
    return alert(ZVSStrings::localizedFormat("No %@ Account", name),
                 ZVSStrings::localizedFormat(
                     "There are no %@ accounts configured. You can add or create a %@ account in Settings.",
                     name, name));
}

// The arguments follow the order of the placeholders: first the application's display name, then
// the community's name.
std::shared_ptr<ui::AlertView> ZVSLogin::alertViewWhenNotHavingAccessToAccount() const {
    return alert(ZVSStrings::localized("Access denied"),
                 ZVSStrings::localizedFormat("You must grant %@ access to your %@ account in Settings.",
                                             ZVSStrings::applicationDisplayName(), socialCommunityName()));
}

// The setting is read at the time of the call, so switching warnings off later does not stop an
// alert already queued. The captured reference keeps the login alive until the main queue has
// built the alert from it.
void ZVSLogin::warnUserAboutNoAccount() {
    if (!_displayUserWarnings) return;
    auto self = shared_from_this();
    core::RunLoop::main().async([self] { self->alertViewWhenNoAccountIsAvailable()->show(); });
}

// Follows the same steps as warnUserAboutNoAccount, with the alert for refused access.
void ZVSLogin::warnUserAboutNoAccess() {
    if (!_displayUserWarnings) return;
    auto self = shared_from_this();
    core::RunLoop::main().async([self] { self->alertViewWhenNotHavingAccessToAccount()->show(); });
}
