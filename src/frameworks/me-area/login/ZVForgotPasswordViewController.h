#pragma once
#include "common/RequestOnItsWay.h"
#include "core/NotificationCenter.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>

class ZVForgotPasswordViewController;
class ZVNErrorResponse;
namespace ui {
class BarButtonItem;
class Button;
class Label;
} // namespace ui

// The password reset on its way and the form that tells its answer (the latest that pressed
// Reset Password), kept by whoever opens the forms: a form closed and opened again while the
// reset waits sends no second one.
struct ZVPasswordResetOnItsWay {
    RequestOnItsWay request;
    std::weak_ptr<ZVForgotPasswordViewController> form;
};

// Asks for the e-mail address of an account and sends the web service's password reset for
// it. Shown in a navigation stack of its own over the login screen; stays open after a reset
// until the user cancels it. Reset Password pressed while a reset is on its way sends nothing:
// the box is back until that reset's answer, which is told once.
class ZVForgotPasswordViewController : public ui::ViewController, public ui::TextFieldDelegate {
    UI_OBJECT(ZVForgotPasswordViewController, ui::ViewController)

public:
    // None: the form keeps its reset on its way to itself.
    static std::shared_ptr<ZVForgotPasswordViewController>
    create(std::shared_ptr<ZVPasswordResetOnItsWay> reset = nullptr);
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
    // Tells the answer to the reset on its way, once this screen is in front.
    void resetAnswered(const std::string& message);

    std::shared_ptr<ZVPasswordResetOnItsWay> _reset;
    // The activity indicator's showing for the reset.
    uint64_t _hudShowing = 0;
    // The returns to the foreground, which take the reset's box down as the login flow's.
    core::Observation _foreground;
};
