#pragma once
#include "core/NotificationCenter.h"
#include "ui/ViewController.h"

#include <memory>
#include <string>

namespace sdk {
class NumberBadgeView;
}
namespace ui {
class BarButtonItem;
class Image;
} // namespace ui

// The base of the application's own screens: the logo in an opaque navigation bar, light
// status bar, portrait only, bar buttons in the accent colour, and (on screens that ask for
// it) the rewards button with a badge counting the user's unclaimed achievements, which follows
// the settings and the rewards service while the screen lives. Main thread only.
class RizareViewController : public ui::ViewController {
    UI_OBJECT(RizareViewController, ui::ViewController)

public:
    RizareViewController();
    ~RizareViewController() override;

    // The base set-up; screens call it first from their own viewDidLoad.
    void viewDidLoad() override;

    // The logo as the navigation item's title view.
    virtual void setupNavigationBar();
    // Replaces the logo by the text (only the navigation item changes).
    void setTitle(const std::string& title) override;

    // Plain bar buttons tinted in the accent colour; `action` names a method the target
    // registers with the reflection.
    std::shared_ptr<ui::BarButtonItem> setupNavBarButtonWithTitle(const std::string& title,
                                                                  const std::shared_ptr<ui::Object>& target,
                                                                  const std::string& action);
    std::shared_ptr<ui::BarButtonItem> setupNavBarButtonWithImage(const std::shared_ptr<ui::Image>& image,
                                                                  const std::shared_ptr<ui::Object>& target,
                                                                  const std::string& action);
    // Shows the icon; the two button images are not used.
    std::shared_ptr<ui::BarButtonItem>
    setupNavBarButtonWithButtonImage(const std::shared_ptr<ui::Image>& buttonImage,
                                     const std::shared_ptr<ui::Image>& pressedButtonImage,
                                     const std::shared_ptr<ui::Image>& icon,
                                     const std::shared_ptr<ui::Object>& target, const std::string& action);

    // Shows the rewards button as the left bar button when wanted, else clears the left
    // bar button.
    void setupSessionMButton();
    // The rewards button's action: opens the service's portal.
    void showSessionMView(const std::shared_ptr<ui::Object>& sender);
    void notifiedSettingsChanged(const core::Notification& notification);
    // Null: a refresh without a notification.
    void notifiedUpdateSessionMBadge(const core::Notification* notification);

    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override;
    int preferredInterfaceOrientationForPresentation() const override;

    bool showsSessionMButtonIfEnabled() const { return _showsSessionMButtonIfEnabled; }
    void setShowsSessionMButtonIfEnabled(bool shows) { _showsSessionMButtonIfEnabled = shows; }
    const std::shared_ptr<sdk::NumberBadgeView>& sessionMBadge() const { return _sessionMBadge; }

    // The accent colour of bar buttons and the badge.
    static ui::Color accentColor();

private:
    bool sessionMButtonWanted() const;

    bool _showsSessionMButtonIfEnabled = false;
    std::shared_ptr<sdk::NumberBadgeView> _sessionMBadge;
    core::Observation _settingsObservation;
    core::Observation _badgeObservation;
};
