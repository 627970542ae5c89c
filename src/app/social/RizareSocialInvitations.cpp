// Inviting friends: by mail, and on the social network after a login.
#include "app/social/RizareSocial.h"

#include "app/base/ExerciseTexts.h"
#include "common/ConfiguredServices.h"
#include "common/FitnessApps.h"
#include "common/ZVLocalization.h"
#include "core/DispatchQueue.h"
#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/ZVSConstants.h"
#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerViewController.h"
#include "frameworks/me-area/libs/social/ZVSLogin.h"
#include "frameworks/me-area/libs/social/ZVSMailHelper.h"
#include "frameworks/widgets/ViewControllers/ViewControllerIOS7StyleRevert.h"
#include "frameworks/widgets/ViewControllers/ViewControllerPresentModalVCAsSoonAsPossible.h"
#include "sdk/MailComposeViewController.h"
#include "ui/ViewController.h"

namespace {

// Replaces the occurrences from left to right and resumes the search behind the inserted text, so
// a replacement that contains the searched text is not replaced again. With "\n" and "<br>",
// "a\n\nb" becomes "a<br>\nb" and then "a<br><br>b". The searched text must not be empty: an empty
// one is found at every position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

void RizareSocial::inviteFriendsFromViewControllerCompletion(
    const std::shared_ptr<ui::ViewController>& viewController, Callback completion) {
    inviteFriendFromViewControllerCompletion(std::nullopt, viewController, std::move(completion));
}

void RizareSocial::inviteFriendFromViewControllerCompletion(
    const std::optional<std::string>& recipient, const std::shared_ptr<ui::ViewController>& viewController,
    Callback) {
    // A false result ends the invitation before any text is composed.
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::Mail)) return;
    auto strings = ZVLocalization::sharedLocalization();
    const std::string link = FitnessApps::downloadUrlCampaign(false, std::string("invite_friends"));
    const std::string fullName = FitnessApps::displayName();
    const std::string shortName = FitnessApps::displayName(false);
    const std::string subject = strings->localizedFormatWithKeyComment(
        "Start doing %@ training with your smartphone!", "Fitness apps invite friends email subject",
        LocalizedExercisePlural());
    // The arguments fill the placeholders in order: the exercise, the full name, the short name,
    // then the link as the address of the anchor and the short name again as its visible text. The
    // replacement runs on the finished text, so line breaks that come from a translation are
    // converted too. HTML shows a bare line break as a space, which would lose the blank line
    // between the two paragraphs.
    const std::string body = replaceAll(
        strings->localizedFormatWithKeyComment(
            "I do a %@ training plan in the Zelvor %@ app. And that is really motivating!\n\nGive it a try, "
            "download the free Zelvor %@ app now and see if you can beat my record: <a href=\"%@\">%@</a>",
            "Fitness apps invite friends email body", LocalizedExercisePlural(), fullName, shortName, link,
            shortName),
        "\n", "<br>");
    // The cast gives null when the screen is no mail-composer delegate, and also when there is no
    // screen.
    ZVSMailHelper::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegate(
        recipient, subject, body, viewController,
        std::dynamic_pointer_cast<sdk::MailComposeViewControllerDelegate>(viewController));
}

// Works as a chain of asynchronous steps: log in, renew the credentials if the account has no
// token, hop to the main queue, then show the picker. The method returns before the login has
// finished. The completion is carried through to the last step, which ignores it.
void RizareSocial::inviteFacebookFriendsFromViewControllerCompletion(
    const std::shared_ptr<ui::ViewController>& viewController, Callback completion) {
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::Facebook)) return;
    auto login = ZVSLogin::loginToSocialCommunityWithTypeOptions(
        ZVSSocialCommunityTypeFacebook,
        ZVSLogin::defaultOptionsForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook));
    if (!login) return;
    // The login can outlast the screen. A weak reference keeps the callbacks from holding the
    // screen alive, and the invitation is dropped silently if it has gone by then.
    std::weak_ptr<ui::ViewController> presenter = viewController;
    auto continueWith = [presenter, completion](const std::shared_ptr<ZVSAccount>& account) {
        // The picker is user interface and must be made and shown on the main queue, whichever
        // queue the login reports on. The screen is locked inside the block, so it is checked when
        // the block runs and stays alive during the call.
        core::DispatchQueue::main()->async([presenter, account, completion] {
            if (auto screen = presenter.lock())
                _inviteFacebookFriendsFromViewControllerFacebookAccountCompletion(screen, account,
                                                                                  completion);
        });
    };
    // A failed or cancelled login ends here: the library's own alerts are all the user sees.
    login->loginWithCompletionHandler([continueWith](ZVSLoginStatus status,
                                                     std::shared_ptr<ZVSAccount> account,
                                                     std::optional<core::Error>) {
        if (status != ZVSLoginStatus::LoggedIn || !account) return;
        // An account that already carries a token goes straight on; one with an empty token has
        // its credentials renewed first.
        if (!account->oauthToken().empty()) {
            continueWith(account);
            return;
        }
        ZVSLogin::renewCredentialsOfAccountCompletionHandler(
            account, [continueWith](ZVSLoginStatus renewed, std::shared_ptr<ZVSAccount> fresh,
                                    std::optional<core::Error>) {
                // The renewed account is passed on in place of the one whose token was empty. A
                // failed renewal ends the invitation like a failed login.
                if (renewed == ZVSLoginStatus::LoggedIn && fresh) continueWith(fresh);
            });
    });
}

void RizareSocial::_inviteFacebookFriendsFromViewControllerFacebookAccountCompletion(
    const std::shared_ptr<ui::ViewController>& viewController, const std::shared_ptr<ZVSAccount>& account,
    Callback) {
    // The login path passes a live screen and an account, but this step is public and can be
    // called directly, so both are checked again.
    if (!viewController || !account) return;
    auto strings = ZVLocalization::sharedLocalization();
    const std::string shortName = FitnessApps::displayName(false);
    const std::string title = localized("Invite Friends", "Invite Friends");
    const std::string message = strings->localizedFormatWithKeyComment(
        "Get the Zelvor %@ app for Android and iOS and start your training!",
        "Fitness apps invite Facebook friends message", shortName);
    const std::string hint = strings->localizedFormatWithKeyComment(
        "Tell your friends about how Zelvor %@ keeps you motivated and see if they can beat your records!",
        "Fitness apps invite Facebook friens skip dialog hint", shortName);
    const std::string skipTitle = localized("Are you sure?", "Are you sure?");
    const std::string skipMessage = strings->localizedFormatWithKeyComment(
        "Your friends might not know about Zelvor %@. Press 'Continue' to show them the app.",
        "Fitness apps invite Facebook friens skip dialog message", shortName);
    auto picker = ZVSInviteFriendsPickerViewController::
        initWithTitleMessageHintSkipDialogTitleSkipDialogMessageAndSocialAccount(
            title, message, hint, skipTitle, skipMessage, account);
    // Without a picker there is nothing to show, and the next line dereferences it.
    if (!picker) return;
    ViewControllerIOS7StyleRevert::revertStyle(*picker);
    // The login's page may still be closing over the screen (or its container): the picker
    // comes once it has gone.
    ViewControllerPresentModalVCAsSoonAsPossible::presentModalViewControllerAnimatedAsSoonAsPossible(
        viewController, picker);
}
