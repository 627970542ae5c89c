#pragma once
#include "core/NotificationCenter.h"
#include "ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui {
class ActivityIndicatorView;
class Button;
class Label;
} // namespace ui

// The partner link screen of the settings: what the link is, and one button that logs in
// (without an account), links or unlinks. It asks the partner handler through notifications
// and shows the state of the current user again after every result. Main thread only.
class MyFitnessPalViewController : public ui::ViewController {
    UI_OBJECT(MyFitnessPalViewController, ui::ViewController)

public:
    enum ViewState : int32_t { NotLoggedIn = 0, NotConnected = 1, Connected = 2 };

    static std::shared_ptr<MyFitnessPalViewController> loadFromNib();
    MyFitnessPalViewController();

    // How the screen brings up the login flow for a user without an account (the application
    // shell's; nothing until it sets one).
    static void setShowLoginViewHandler(std::function<void()> handler);

    void updateUI();
    void switchToViewState(int32_t state);
    void connectToMyFitnessPal(const std::shared_ptr<ui::Object>& sender);

    int32_t viewState() const { return _viewState; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return _descriptionLabel; }
    const std::shared_ptr<ui::Button>& connectButton() const { return _connectButton; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return _activityIndicator; }

protected:
    void viewDidLoad() override;

private:
    void notifiedResult(bool disconnectFailed);

    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::Label> _descriptionLabel;
    std::shared_ptr<ui::Button> _connectButton;
    std::shared_ptr<ui::ActivityIndicatorView> _activityIndicator;
    int32_t _viewState = -1;
    std::vector<core::Observation> _observers;
};
