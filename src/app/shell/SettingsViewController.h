#pragma once
#include "app/base/RizareViewController.h"
#include "sdk/MailComposeViewController.h"
#include "ui/TableView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class Switch;
class View;
} // namespace ui

class SettingsViewController;

// Told when the settings screen is done; it dismisses the screen.
class SettingsViewControllerDelegate {
public:
    virtual ~SettingsViewControllerDelegate() = default;
    // `showLogin`: the user asked to log in (or out), so the login is to follow.
    virtual void settingsViewControllerDidFinishShouldShowLogin(SettingsViewController& controller,
                                                                bool showLogin) = 0;
};

// The application's settings: voice feedback, training plan, user, and invitations, shop and
// rewards, in a grouped table under the title, with the application's name and version and
// the way to the maker's other applications below it. Shown inside a navigation controller;
// the rows lead to the voice picker, the training plan, the reminder, the fitness-diary
// partner, the invitations and the shop. Building the rows reads the user and the settings
// and changes neither; the switches save the settings at once. Main thread only.
class SettingsViewController : public RizareViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public sdk::MailComposeViewControllerDelegate {
    UI_OBJECT(SettingsViewController, RizareViewController)

public:
    static std::shared_ptr<SettingsViewController> loadFromNib();

    std::shared_ptr<SettingsViewControllerDelegate> finishDelegate() const { return _finishDelegate.lock(); }
    void setFinishDelegate(std::weak_ptr<SettingsViewControllerDelegate> delegate) {
        _finishDelegate = std::move(delegate);
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- actions ---
    void doneClicked();
    void dismiss(const std::shared_ptr<ui::Object>& sender);
    void showCrossPromoScreen(const std::shared_ptr<ui::Object>& sender);
    void enableVoiceFeedbackValueChanged(const std::shared_ptr<ui::Object>& sender);
    void enableSessionMValueChanged(const std::shared_ptr<ui::Object>& sender);
    void showLanguagePicker();
    void showTrainingsplan();
    void showReminderSettings();
    void showMyFitnessPal();
    void inviteEmail();
    void inviteFacebook();
    void openShop();
    // The mail composer ended: it is dismissed, whatever the result.
    void mailComposeControllerDidFinishWithResultError(const std::shared_ptr<ui::ViewController>& controller,
                                                       int result, const core::Error* error) override;

    // --- outlets ---
    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<ui::View>& titleView() const { return _titleView; }
    const std::shared_ptr<ui::TableView>& tableView() const { return _tableView; }
    const std::shared_ptr<ui::View>& footerView() const { return _footerView; }
    const std::shared_ptr<ui::Button>& moreAppsButton() const { return _moreAppsButton; }
    const std::shared_ptr<ui::Label>& appVersionLabel() const { return _appVersionLabel; }
    const std::shared_ptr<ui::Switch>& enableVoiceFeedbackSwitch() const {
        return _enableVoiceFeedbackSwitch;
    }
    const std::shared_ptr<ui::Switch>& enableSessionMSwitch() const { return _enableSessionMSwitch; }

    // --- the table ---
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& ip) override;
    std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& table, int section) override;
    std::optional<int> tableViewIndentationLevelForRowAtIndexPath(ui::TableView&,
                                                                  const ui::IndexPath&) override {
        return 10;
    }
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

private:
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    // Logs the user out and asks for the login.
    void userRowSelected();

    std::weak_ptr<SettingsViewControllerDelegate> _finishDelegate;
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::View> _titleView;
    std::shared_ptr<ui::TableView> _tableView;
    std::shared_ptr<ui::View> _footerView;
    std::shared_ptr<ui::Button> _moreAppsButton;
    std::shared_ptr<ui::Label> _appVersionLabel;
    std::shared_ptr<ui::Switch> _enableVoiceFeedbackSwitch;
    std::shared_ptr<ui::Switch> _enableSessionMSwitch;
};
