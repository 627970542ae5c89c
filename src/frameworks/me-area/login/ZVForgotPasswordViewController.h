#pragma once
#include "core/NotificationCenter.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>

class ZVNErrorResponse;
namespace ui {
class BarButtonItem;
class Button;
class Label;
} // namespace ui

// Asks for the e-mail address of an account and sends the web service's password reset for
// it. Shown in a navigation stack of its own over the login screen; stays open after a reset
// until the user cancels it.
class ZVForgotPasswordViewController : public ui::ViewController, public ui::TextFieldDelegate {
    UI_OBJECT(ZVForgotPasswordViewController, ui::ViewController)

public:
    static std::shared_ptr<ZVForgotPasswordViewController> create();
    ~ZVForgotPasswordViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void resetPasswordButtonPressed(const std::shared_ptr<ui::Object>& sender);
    void cancelButtonPressed(const std::shared_ptr<ui::Object>& sender);

    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range,
                                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // The alert message for a failed reset.
    static std::string messageForError(const ZVNErrorResponse& error);

    // From the layout.
    std::shared_ptr<ui::Label> headerLabel;
    std::shared_ptr<ui::Label> descriptionLabel;
    std::shared_ptr<ui::Button> resetPasswordButton;
    std::shared_ptr<ui::TextField> emailTextField;
    // The navigation bar's left item.
    std::shared_ptr<ui::BarButtonItem> cancelButton;

private:
    void sendRequest(const std::string& email);
    // Shows the answer to the reset (its number) while it is the latest and this screen is up.
    void resetAnswered(uint64_t reset, const std::string& message);

    // The latest reset sent, and the activity indicator's showing for it.
    uint64_t _reset = 0;
    uint64_t _hudShowing = 0;
    // The returns to the foreground, which take the reset's box down as the login flow's.
    core::Observation _foreground;
};
