#pragma once
#include "frameworks/me-area/libs/social/ZVSInviteDialogViewController.h"

#include "ui/AlertView.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sdk {
class SocialRequest;
}
namespace ui {
class ActionSheet;
class Button;
class Image;
class Label;
class NavigationBar;
class NavigationItem;
} // namespace ui

class ZVSAccount;
class ZVSFacebookFriend;

// Listens to the picker (the application sets none).
class ZVSInviteFriendsPickerViewControllerDelegate {
public:
    virtual ~ZVSInviteFriendsPickerViewControllerDelegate() = default;
};

// Inviting friends on the social network: the user's friends (iOS users first) to tick, up to
// 25 at a time, then the network's request dialog sends the invitation.
class ZVSInviteFriendsPickerViewController : public ui::ViewController,
                                             public ui::TableViewDataSource,
                                             public ui::TableViewDelegate,
                                             public ZVSInviteDialogViewControllerDelegate {
    UI_OBJECT(ZVSInviteFriendsPickerViewController, ui::ViewController)

public:
    static constexpr int kMaximumRecipients = 25;
    static constexpr double kRowHeight = 52;
    using FriendsHandler = std::function<void(std::vector<std::shared_ptr<ZVSFacebookFriend>> friends)>;

    static std::shared_ptr<ZVSInviteFriendsPickerViewController>
    initWithTitleMessageHintSkipDialogTitleSkipDialogMessageAndSocialAccount(
        const std::string& title, const std::string& message, const std::string& hint,
        const std::string& skipDialogTitle, const std::string& skipDialogMessage,
        const std::shared_ptr<ZVSAccount>& account);
    ZVSInviteFriendsPickerViewController();
    ~ZVSInviteFriendsPickerViewController() override;

    // Loads the friend list with the account's token (renewing an expired token once).
    void requestFacebookFriends(FriendsHandler handler);

    // ---- actions ----
    void invite();
    void skip();

    // ---- state ----
    const std::vector<std::shared_ptr<ZVSFacebookFriend>>& friends() const { return _friends; }
    const std::vector<std::shared_ptr<ZVSFacebookFriend>>& recipients() const { return _recipients; }
    const std::string& appId() const { return _appId; }
    const std::string& message() const { return _message; }
    const std::string& hint() const { return _hint; }
    const std::shared_ptr<ui::TableView>& tableView() const { return _tableView; }
    const std::shared_ptr<ui::Button>& inviteButton() const { return _inviteButton; }
    const std::shared_ptr<ui::Button>& skipButton() const { return _skipButton; }
    const std::shared_ptr<ui::Label>& invitationHintLabel() const { return _invitationHintLabel; }
    // Where the list goes, saying that it did not load (hidden otherwise).
    const std::shared_ptr<ui::Label>& failureLabel() const { return _failureLabel; }
    std::shared_ptr<ZVSInviteFriendsPickerViewControllerDelegate> delegate() const {
        return _delegate.lock();
    }
    void setDelegate(std::weak_ptr<ZVSInviteFriendsPickerViewControllerDelegate> d) {
        _delegate = std::move(d);
    }

    // ---- screen ----
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

    // ---- table ----
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                      const ui::IndexPath&) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return kRowHeight;
    }
    void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView&, ui::TableViewCell& cell,
                                                   const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;

    // ---- the dialog ----
    void inviteDialogDidFinish(ZVSInviteDialogViewController& dialog) override;
    void inviteDialogDidCancel(ZVSInviteDialogViewController& dialog) override;
    void inviteDialogDidFail(ZVSInviteDialogViewController& dialog) override;

private:
    void updateInviteButton();
    void localizeUI();
    void showDialog();
    void close();
    // Runs the answer on the picker once it is in front (now, or once a screen over it has
    // gone); an answer for a picker that was closed only takes its box away.
    static void whenShown(const std::weak_ptr<ZVSInviteFriendsPickerViewController>& weak,
                          std::function<void(ZVSInviteFriendsPickerViewController&)> answer);
    void friendsAnswered(const std::string& body, int status, FriendsHandler handler);
    // The list did not load: the box's error, and the message in the list's place.
    void friendsFailed();
    void renewTokenAndRetry(FriendsHandler handler);
    std::shared_ptr<ui::Image> pictureOf(const ZVSFacebookFriend& person, const ui::IndexPath& indexPath);

    std::weak_ptr<ZVSInviteFriendsPickerViewControllerDelegate> _delegate;
    std::shared_ptr<ui::TableView> _tableView;
    std::shared_ptr<ui::View> _statusBarBackgroundView;
    std::shared_ptr<ui::NavigationBar> _navBar;
    std::shared_ptr<ui::Button> _inviteButton;
    std::shared_ptr<ui::NavigationItem> _titleNavigationItem;
    std::shared_ptr<ui::Label> _navigationTitleLabel;
    std::shared_ptr<ui::View> _bottomBar;
    std::shared_ptr<ui::Label> _invitationHintLabel;
    std::shared_ptr<ui::Label> _failureLabel;
    std::shared_ptr<ui::Button> _skipButton;
    std::string _hint;
    std::string _message;
    std::string _skipDialogTitle;
    std::string _skipDialogMessage;
    std::vector<std::shared_ptr<ZVSFacebookFriend>> _friends;
    std::vector<std::shared_ptr<ZVSFacebookFriend>> _recipients;
    std::string _appId;
    std::string _accessToken;
    std::shared_ptr<sdk::SocialRequest> _friendRequest;
    std::shared_ptr<ui::ActionSheet> _skipActionSheet;
    // Friend requests answered "token expired" that led to a new login (at most one).
    int _tokenRenewals = 0;
    std::map<std::string, std::shared_ptr<ui::Image>> _pictures;
};
